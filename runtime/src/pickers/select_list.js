// Drop-down <select> lists, shown by the runtime as native windows: the
// engine runs without a screen and draws no list of its own. This runs in
// the runtime's own script world of every frame, which the page cannot
// reach: the page cannot call the binding, read these functions or forge a
// list. A user's click (or a key that opens a list) on a drop-down select is
// taken over; the runtime shows the options and hands the choice back
// through korvacSelectList.choose().
(function () {
  'use strict';
  var post = globalThis['@BINDING@'];
  if (typeof post !== 'function' || globalThis.korvacSelectList) return;

  // Bounds on what one list carries: a hostile page may have a million
  // options with megabytes of text each, and the engine carries large
  // messages slowly. The texts share a budget: many options, short texts.
  var MAX_OPTIONS = 100000;
  var MAX_TEXT = 300;
  var TEXT_BUDGET = 800000;

  var open = null;  // {id, select, options}
  var lastId = 0;

  function dropDownSelect(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length && i < 64; ++i) {
      var node = path[i];
      if (node instanceof HTMLSelectElement) {
        // Lists drawn in the page (multiple, several rows) are the engine's.
        if (node.multiple || node.size > 1 || node.matches(':disabled')) return null;
        return node;
      }
    }
    return null;
  }

  // Texts are cut before anything else is done with them: a page's text may
  // be megabytes long.
  function clip(text, max) {
    text = String(text === null || text === undefined ? '' : text);
    if (text.length > max) text = text.slice(0, max);
    return text.replace(/\s+/g, ' ').trim();
  }

  // An option shows its label, else its text; a group only its label.
  function optionText(option) {
    var label = option.getAttribute('label');
    return label === null || label === '' ? option.textContent : label;
  }

  // One string per row: a flag digit (1 disabled, 2 a group's label, 4 in a
  // group, 8 hidden), then the text. Every option has its row, in order, so
  // the runtime counts them to know an option's index.
  function describe(select) {
    var options = select.options;
    var count = Math.min(options.length, MAX_OPTIONS);
    var max = Math.max(8, Math.min(MAX_TEXT, Math.floor(TEXT_BUDGET / Math.max(count, 1))));
    var items = [];
    var kept = [];
    var group = null;
    for (var i = 0; i < count; ++i) {
      var option = options[i];
      kept.push(option);
      var parent = option.parentNode;
      var inGroup = parent instanceof HTMLOptGroupElement ? parent : null;
      if (inGroup !== group) {
        group = inGroup;
        if (group) items.push((2 | (group.disabled ? 1 : 0)).toString(16) + clip(group.getAttribute('label'), max));
      }
      var disabled = option.disabled || (group !== null && group.disabled);
      var flags = (disabled ? 1 : 0) | (group ? 4 : 0) | (option.hidden ? 8 : 0);
      items.push(flags.toString(16) + (option.hidden ? '' : clip(optionText(option), max)));
    }
    return {items: items, options: kept};
  }

  function stop() {
    open = null;
    removeEventListener('scroll', onScroll, true);
    removeEventListener('resize', onScroll, true);
    if (observer) observer.disconnect();
  }

  // The list goes away when the page moves or drops its select under it.
  function onScroll() {
    if (!open) return;
    var id = open.id;
    stop();
    post(JSON.stringify({k: 'select-close', id: id}));
  }
  var observer = typeof MutationObserver === 'function' ? new MutationObserver(function () {
    if (open && !open.select.isConnected) onScroll();
  }) : null;

  // byUser: the user's own click or key, which focuses the select as the
  // engine's own list does; a page's showPicker() does not.
  function show(select, byUser) {
    if (open) stop();
    var described = describe(select);
    if (!described.options.length) return;
    open = {id: ++lastId, select: select, options: described.options};
    addEventListener('scroll', onScroll, true);
    addEventListener('resize', onScroll, true);
    if (observer) observer.observe(select.getRootNode(), {childList: true, subtree: true});
    if (byUser) select.focus({preventScroll: true});
    var r = select.getBoundingClientRect();
    post(JSON.stringify({
      k: 'select', id: open.id, picker: !byUser,
      x: r.left, y: r.top, w: r.width, h: r.height,
      sel: select.selectedIndex, items: described.items
    }));
  }

  // Only the user's own input opens a list; a page's made-up events do not.
  addEventListener('mousedown', function (event) {
    if (!event.isTrusted || event.button !== 0) return;
    var select = dropDownSelect(event);
    if (!select) return;
    // The engine would open its own list, which nobody could see.
    event.preventDefault();
    show(select, true);
  }, true);

  addEventListener('keydown', function (event) {
    if (!event.isTrusted) return;
    var opens = event.key === ' ' || event.key === 'F4' || event.keyCode === 115 ||
        (event.altKey && (event.key === 'ArrowDown' || event.key === 'ArrowUp'));
    if (!opens) return;
    var select = dropDownSelect(event);
    if (!select) return;
    event.preventDefault();
    show(select, true);
  }, true);

  // The page called showPicker() (see select_picker.js): taken over only
  // while the engine's own, unseen list is open, which the engine allows
  // only with the user's activation. The runtime closes that one.
  addEventListener('korvac-select-picker', function (event) {
    var select = dropDownSelect(event);
    if (select && select.matches(':open')) show(select, false);
  }, true);

  Object.defineProperty(globalThis, 'korvacSelectList', {value: Object.freeze({
    // The select of the open list, for the runtime to find on the screen.
    current: function (id) { return open && open.id === id ? open.select : null; },
    // The user chose an option: the select takes it and tells the page, as
    // the engine's own list does; choosing the current option again changes
    // nothing and tells nothing.
    choose: function (id, index) {
      if (!open || open.id !== id) return 'stale';
      var select = open.select;
      var option = open.options[index];
      stop();
      if (!option || !select.isConnected || select.options[option.index] !== option ||
          option.disabled || select.matches(':disabled'))
        return 'gone';
      if (select.selectedIndex === option.index) return 'same';
      select.selectedIndex = option.index;
      select.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
      select.dispatchEvent(new Event('change', {bubbles: true}));
      return 'changed';
    },
    close: function (id) {
      if (open && open.id === id) stop();
    }
  })});
})();
