// Shared by the test pages: reports to the test server, describes the native
// bridge as this context sees it, and (in the page that asks for it) runs the
// scripts the test hands over through GET /command.
(function () {
  function post(path, text) {
    var request = new XMLHttpRequest();
    request.open('POST', path, false);
    request.send(String(text));
  }
  window.report = function (text) { post('/report', text); };

  function describeFunction(property) {
    var f = window[property];
    if (typeof f !== 'function') return property + '=' + typeof f;
    var result;
    try { result = f('from-' + property); } catch (e) { return property + '=threw:' + e; }
    return property + '=' + typeof result + ':' + String(result) + ':' + f.name;
  }

  // One line per context: the marker, then each function's result type,
  // value and JavaScript name. cefBrowserReload is only named, not called.
  window.describeBridge = function () {
    return [
      'say_yes=' + typeof window.say_yes + ':' + window.say_yes,
      describeFunction('cefBrowserVersion'),
      describeFunction('cefBrowserProductVersion'),
      describeFunction('cefBrowserCallback'),
      'cefBrowserReload=' + typeof window.cefBrowserReload + ':' +
          (window.cefBrowserReload && window.cefBrowserReload.name)
    ].join('|');
  };

  // Popups need a user gesture: the test arms this button with an address
  // and clicks it through the client's window.
  window.armPopup = function (url) {
    var button = document.getElementById('popup-button');
    if (!button) {
      button = document.createElement('button');
      button.id = 'popup-button';
      button.style.cssText = 'position:fixed;left:0;top:0;width:240px;height:120px;z-index:99999';
      button.onclick = function () {
        var opened = window.open(button.getAttribute('data-url'));
        report('popup-click|' + button.getAttribute('data-url') + '|' + (opened ? 'opened' : 'null'));
      };
      document.body.appendChild(button);
    }
    button.setAttribute('data-url', url);
    button.textContent = url;
    return 'armed';
  };

  window.startAgent = function () {
    function poll() {
      var request = new XMLHttpRequest();
      request.open('GET', '/command', true);
      request.onload = function () {
        if (request.status === 200) {
          var text = request.responseText;
          var newline = text.indexOf('\n');
          var id = text.slice(0, newline);
          var out;
          try { out = 'ok:' + String((0, eval)(text.slice(newline + 1))); }
          catch (e) { out = 'exception:' + e; }
          post('/result?id=' + id, out);
        }
        setTimeout(poll, 0);
      };
      request.onerror = function () { setTimeout(poll, 300); };
      request.send();
    }
    poll();
  };
})();
