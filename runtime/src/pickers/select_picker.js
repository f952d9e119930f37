// select.showPicker() from page script: the engine checks it as usual (a
// page without the user's activation gets its NotAllowedError, a disabled
// or unrendered select its own errors) and opens its own list, which
// nobody can see as the engine runs without a screen. Then the select is
// told of it with an event the runtime's page world listens for; the world
// takes the list over only while the engine's list is really open, so a
// page that sends the event itself gets nothing it could not get from
// showPicker(). Runs in the page's own world before any of its scripts.
(function () {
  'use strict';
  var proto = HTMLSelectElement.prototype;
  var show = proto.showPicker;
  if (typeof show !== 'function') return;
  var apply = Reflect.apply;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var PageEvent = Event;
  // A method, like the engine's own: not a constructor.
  var wrapped = {
    showPicker() {
      apply(show, this, []);
      apply(dispatch, this, [new PageEvent('korvac-select-picker', {composed: true})]);
    }
  }.showPicker;
  Object.defineProperty(proto, 'showPicker',
                        {value: wrapped, writable: true, enumerable: true, configurable: true});
})();
