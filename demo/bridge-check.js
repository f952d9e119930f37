// Checks of the native bridge that every page of the demo shows.
function bridgeChecks(where) {
  function call(name) {
    var f = window[name];
    if (typeof f !== 'function') return typeof f;
    try { var r = f(); return typeof r + ' ' + String(r) + ' (' + f.name + ')'; }
    catch (e) { return 'threw ' + e; }
  }
  return [
    [where + ': say_yes', 'string say yes', typeof window.say_yes + ' ' + window.say_yes],
    [where + ': cefBrowserVersion()', 'number 101 (channel)', call('cefBrowserVersion')],
    [where + ': cefBrowserProductVersion()', 'string 2.0.0.0 (version)', call('cefBrowserProductVersion')],
    [where + ': cefBrowserCallback("demo")', 'undefined', (function () {
      if (typeof window.cefBrowserCallback !== 'function') return typeof window.cefBrowserCallback;
      return typeof window.cefBrowserCallback('demo');
    })()],
    [where + ': cefBrowserReload', 'function reload', typeof window.cefBrowserReload + ' ' +
        (window.cefBrowserReload && window.cefBrowserReload.name)]
  ];
}

function showChecks(table, rows) {
  rows.forEach(function (row) {
    var tr = document.createElement('tr');
    var pass = row[1] === row[2];
    [row[0], row[1], row[2], pass ? '✔' : '✘'].forEach(function (text, i) {
      var td = document.createElement('td');
      td.textContent = text;
      if (i === 3) td.className = pass ? 'ok' : 'bad';
      tr.appendChild(td);
    });
    table.appendChild(tr);
  });
}

function summary(rows) {
  return rows.map(function (row) {
    return (row[1] === row[2] ? 'PASS ' : 'FAIL ') + row[0] + ' = ' + row[2];
  }).join('\n');
}
