// Runs in the runtime's own script world of every frame, before the page's
// script: the page cannot see it, call its binding, read or forge its
// messages. It tells the runtime what only the page knows -- the cursor and
// the title under the mouse, the text a copy or cut puts on the clipboard,
// whether a context menu is wanted and for what, where the focused field
// is -- and delivers a paste the user asked the runtime for. Every message is
// one JSON text through the binding; the runtime checks and bounds each one.
(function () {
  'use strict';
  var binding = globalThis['@BINDING@'];
  if (typeof binding !== 'function' || self.korvacPaste) return;
  var MAX_TEXT = 1 << 20;     // characters of copied text
  var MAX_TITLE = 4096;       // characters of a title (the runtime shows fewer)
  var isTop = window === window.top;

  function send(message) {
    try { binding(JSON.stringify(message)); } catch (e) { /* frame going away */ }
  }

  var TEXT_INPUTS = {text: 1, search: 1, url: 1, tel: 1, email: 1, password: 1, number: 1};

  function elementOf(node) {
    if (!node) return null;
    return node.nodeType === 1 ? node : node.parentElement;
  }

  function isTextField(el) {
    if (!el) return false;
    if (el.localName === 'textarea') return true;
    return el.localName === 'input' && TEXT_INPUTS.hasOwnProperty((el.type || 'text').toLowerCase());
  }

  function isEditable(el) {
    return !!el && (isTextField(el) ? !el.disabled : el.isContentEditable === true);
  }

  function isReadOnly(el) {
    return isTextField(el) ? (el.readOnly || el.disabled) : !isEditable(el);
  }

  // What a copy of the current selection puts on the clipboard: nothing from
  // a password field, as the engine copies none.
  function selectedText() {
    var el = document.activeElement;
    if (isTextField(el)) {
      if ((el.type || '').toLowerCase() === 'password') return '';
      var start = null, end = null;
      try { start = el.selectionStart; end = el.selectionEnd; } catch (e) {}
      if (start === null || end === null) return '';
      return String(el.value).slice(start, end);
    }
    var selection = window.getSelection();
    return selection ? selection.toString() : '';
  }

  // ---- cursor and title under the mouse ----
  function overText(x, y) {
    var range = document.caretRangeFromPoint && document.caretRangeFromPoint(x, y);
    if (!range || !range.startContainer || range.startContainer.nodeType !== 3) return false;
    var node = range.startContainer, length = node.length, offset = range.startOffset;
    if (!length) return false;
    var around = document.createRange();
    around.setStart(node, Math.max(0, offset - 1));
    around.setEnd(node, Math.min(length, offset + 1));
    var rects = around.getClientRects();
    for (var i = 0; i < rects.length; ++i) {
      var r = rects[i];
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
    }
    return false;
  }

  function cursorAt(el, x, y) {
    if (!el) return 'default';
    var cursor = String(getComputedStyle(el).cursor || 'auto');
    // Pictures come first, the keyword to fall back on last.
    var comma = cursor.lastIndexOf(',');
    if (comma >= 0) cursor = cursor.slice(comma + 1).trim();
    if (cursor !== 'auto') return cursor.slice(0, 32);
    if (isEditable(el)) return 'text';
    if (el.closest('a[href],area[href]')) return 'pointer';
    return overText(x, y) ? 'text' : 'default';
  }

  function titleOf(el) {
    var holder = el && el.closest('[title]');
    if (!holder) return '';
    return String(holder.getAttribute('title') || '').slice(0, MAX_TITLE);
  }

  var shownCursor = null, shownTitle = null;
  function hover(cursor, title) {
    if (cursor === shownCursor && title === shownTitle) return;
    shownCursor = cursor;
    shownTitle = title;
    send({k: 'hover', cursor: cursor, title: title});
  }

  addEventListener('mousemove', function (e) {
    if (!e.isTrusted) return;
    var el = elementOf(e.target);
    hover(cursorAt(el, e.clientX, e.clientY), titleOf(el));
  }, {capture: true, passive: true});

  // ---- copy and cut ----
  // Seen last among the window's listeners that bubble (ours came first, the
  // page's own come later); a page that stops the event is still seen by
  // the capturing listener, which then reports after the event is done.
  var pendingCopy = null;
  function reportCopy(e, fallback) {
    var text;
    if (e.defaultPrevented) {
      text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
      if (!text && fallback === null) return;
    } else {
      text = fallback === null ? selectedText() : fallback;
    }
    if (!text) return;
    send({k: 'copy', text: String(text).slice(0, MAX_TEXT)});
  }
  function copyStarted(e) {
    if (!e.isTrusted) return;
    var event = e, selection = selectedText();
    pendingCopy = event;
    setTimeout(function () {
      if (pendingCopy !== event) return;
      pendingCopy = null;
      // Stopped by the page: what it put there can no longer be read, so
      // only the engine's own copy of the selection is known.
      if (!event.defaultPrevented) reportCopy(event, selection);
    }, 0);
  }
  function copyEnded(e) {
    if (!e.isTrusted || pendingCopy !== e) return;
    pendingCopy = null;
    reportCopy(e, null);
  }
  ['copy', 'cut'].forEach(function (type) {
    addEventListener(type, copyStarted, true);
    addEventListener(type, copyEnded, false);
  });

  // ---- context menu ----
  function canDo(command) {
    try { return document.queryCommandEnabled(command); } catch (e) { return false; }
  }
  addEventListener('contextmenu', function (e) {
    if (!e.isTrusted) return;
    var el = elementOf(e.target);
    // Decided once every listener of the page has had it.
    setTimeout(function () {
      if (e.defaultPrevented) return;
      var editable = isEditable(el);
      var password = isTextField(el) && (el.type || '').toLowerCase() === 'password';
      var selection = selectedText() !== '';
      send({k: 'menu', top: isTop, x: e.clientX, y: e.clientY,
            editable: editable && !isReadOnly(el), selection: selection && !password,
            undo: editable && canDo('undo'), redo: editable && canDo('redo')});
    }, 0);
  }, true);

  // ---- where the focused field is, for an input method's windows ----
  var shownCaret = '';
  function caret() {
    if (!isTop) return;
    var el = document.activeElement;
    var rect = null;
    if (isEditable(el)) {
      if (!isTextField(el)) {
        var selection = window.getSelection();
        if (selection && selection.rangeCount) {
          var rects = selection.getRangeAt(0).getClientRects();
          if (rects.length) rect = rects[rects.length - 1];
        }
      }
      if (!rect) rect = el.getBoundingClientRect();
    }
    var value = rect ? [Math.round(rect.left), Math.round(rect.top), Math.round(rect.width),
                        Math.round(rect.height)] : null;
    var key = JSON.stringify(value);
    if (key === shownCaret) return;
    shownCaret = key;
    send(value ? {k: 'caret', x: value[0], y: value[1], w: value[2], h: value[3]}
               : {k: 'caret'});
  }
  ['focusin', 'focusout', 'input', 'keyup', 'scroll', 'resize'].forEach(function (type) {
    addEventListener(type, function () { setTimeout(caret, 0); }, true);
  });
  document.addEventListener('selectionchange', function () { setTimeout(caret, 0); }, true);

  // ---- paste, on the runtime's call ----
  // The page's paste event gets the text; unless the page cancels it, the
  // runtime then inserts the text into the focused field.
  self.korvacPaste = function (text) {
    var doc = document, target = doc.activeElement;
    for (;;) {
      var inner = null;
      try { inner = target && target.contentDocument; } catch (e) {}
      if (!inner || !inner.activeElement) break;
      doc = inner;
      target = inner.activeElement;
    }
    target = target || doc.body || doc.documentElement;
    if (!target) return 'insert';
    var data = new DataTransfer();
    data.setData('text/plain', String(text));
    var event = new ClipboardEvent('paste', {bubbles: true, cancelable: true, composed: true,
                                             clipboardData: data});
    return target.dispatchEvent(event) ? 'insert' : 'cancelled';
  };
})();
