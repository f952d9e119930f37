// The bridge's bootstrap, added to every document of a browser's page.
// Runs before any script of the document. It keeps its own references to
// the platform functions it needs, so page script that replaces them later
// cannot break the bridge. Definitions follow the runtime's property
// attributes: read-only, not enumerable, not deletable.
// The runtime fills in the @NAME@ placeholders before handing it over.
(function () {
  'use strict';
  var W = window, X = W.XMLHttpRequest, P = X && X.prototype;
  if (!P) return;
  var apply = Reflect.apply, open = P.open, send = P.send, dp = Object.defineProperty;
  // The worker channel's parts. Shared memory is enabled in the engine for
  // the bridge's sake; the name is taken from a document that is not
  // cross-origin isolated, as other browsers do, but that is tidiness, not a
  // protection: shared WebAssembly memory and workers still give it (see the
  // engine's feature list in the runtime).
  var SAB = W.SharedArrayBuffer, A = W.Atomics, Wk = W.Worker, Bl = W.Blob, U = W.URL;
  var TD = W.TextDecoder, I32 = W.Int32Array, U8 = W.Uint8Array;
  if (SAB && !W.crossOriginIsolated) try { delete W.SharedArrayBuffer; } catch (e) {}
  var load = A && A.load, store = A && A.store, notify = A && A.notify;
  var postTo = Wk && Wk.prototype.postMessage, makeUrl = U && U.createObjectURL;
  var decode = TD && TD.prototype.decode, slice = U8.prototype.slice;
  var parse = JSON.parse, json = JSON.stringify, isInt = Number.isInteger, Err = Error;
  var clock = Date.now, stop = Wk && Wk.prototype.terminate;
  // A call's text, in UTF-16 units, and how long the page waits on the
  // bridge worker for an answer before the call fails (the runtime caps an
  // answer and answers every call, so only a lost message waits that long).
  // A call of many megabytes takes the engine far longer through the worker
  // (a protocol binding) than as a request, so such calls stay requests.
  var MAX_CALL = @MAX_CALL@, WAIT_MS = @WAIT_MS@, MAX_WORKER_CALL = @MAX_WORKER_CALL@;
  var SPIN_MS = @SPIN_MS@;
  var getText = Object.getOwnPropertyDescriptor(P, 'responseText').get;
  var getStatus = Object.getOwnPropertyDescriptor(P, 'status').get;
  var base = '@OPAQUE_ORIGIN@';
  try { if (/^https?:/.test(location.origin)) base = location.origin; } catch (e) {}
  var url = base + '@PATH@@TOKEN@';
  function post(text, sync, to) {
    var x = new X();
    apply(open, x, ['POST', to || url, !sync]);
    try { apply(send, x, [text]); } catch (e) { return null; }
    if (!sync || apply(getStatus, x, []) !== 200) return null;
    try { return parse(apply(getText, x, [])); } catch (e) { return null; }
  }
  var top = false;
  try { top = W === W.top; } catch (e) {}
  var answer = post(json({op: 'ctx', main: top}), true);
  if (!answer) return;
  var C = answer.ctx, made = {}, WAIT = json({op: 'wait', ctx: C});
  function dec(d) {
    if (!d) return undefined;
    switch (d.t) {
      case 'n': return null;
      case 'b': case 'i': case 'd': case 's': return d.v;
      case 'x': return d.v === 'NaN' ? NaN : (d.v === 'Infinity' ? Infinity : -Infinity);
      case 'f': return fn(d);
      case 'o': var o = {}; define(o, d.p); return o;
      case 'a': var a = []; for (var i = 0; i < d.e.length; i++) a.push(dec(d.e[i])); return a;
    }
    return undefined;
  }
  function enc(v) {
    switch (typeof v) {
      case 'string': return {t: 's', v: v};
      case 'boolean': return {t: 'b', v: v};
      case 'number':
        if (isInt(v) && v >= -2147483648 && v <= 2147483647) return {t: 'i', v: v};
        return isFinite(v) ? {t: 'd', v: v} : {t: 'u'};
      case 'function': return {t: 'F'};
      case 'object': return v === null ? {t: 'n'} : {t: Array.isArray(v) ? 'a' : 'o'};
    }
    return {t: 'u'};
  }
  function define(target, defs) {
    if (!defs) return;
    for (var i = 0; i < defs.length; i++) {
      var d = defs[i];
      try {
        if (d.del) { delete target[d.k]; continue; }
        dp(target, d.k, {value: dec(d.v), writable: !(d.a & 1), enumerable: !(d.a & 2),
                         configurable: !(d.a & 4)});
      } catch (e) {}
    }
  }
  function fn(d) {
    if (made[d.id]) return made[d.id];
    var id = d.id;
    var f = function () {
      var args = [];
      for (var i = 0; i < arguments.length; i++) args.push(enc(arguments[i]));
      var r = request({op: 'call', ctx: C, fn: id, args: args, self: this === W});
      if (!r) return undefined;
      define(W, r.defs);
      if (typeof r.ex === 'string') throw new Err(r.ex);
      return dec(r.r);
    };
    dp(f, 'name', {value: d.name});
    made[id] = f;
    return f;
  }
  // Calls go through a worker of the document's own once it is running: the
  // page posts the call to it and waits on shared memory; the worker hands
  // the call to the runtime through a protocol binding, and the runtime's
  // answer is written back into the shared memory, in pieces if it is long.
  // Until then, and wherever a worker cannot run, calls are requests.
  var fast = null, fastTried = false;
  function startWorker() {
    fastTried = true;
    if (!SAB || !load || !postTo || !makeUrl || !Bl || !decode) return;
    try {
      var memory = new SAB(16 + 65536), worker;
      // The worker's script comes from the bridge's address on the page's
      // own origin, which the page's content security policy lets through;
      // a document of an opaque origin, which cannot start a worker from
      // there, makes one of its own.
      try {
        worker = new Wk(url + '/worker', {name: '@WORKER@'});
      } catch (e) {
        var own = apply(makeUrl, U, [new Bl([@WORKER_SOURCE@], {type: 'text/javascript'})]);
        worker = new Wk(own, {name: '@WORKER@'});
      }
      apply(postTo, worker, [memory]);
      fast = {w: worker, ctl: new I32(memory, 0, 4), data: new U8(memory, 16), td: new TD()};
    } catch (e) { fast = null; }
  }
  // The page's thread may not block on shared memory, so it watches it, but
  // only briefly: a call still unanswered after SPIN_MS waits in a request
  // the runtime holds until the answer is on its way (or a little while, so
  // the page keeps to its deadline), which costs no processor time; after
  // such a wait the answer is watched for only 1 ms before the next. The
  // pieces of a long answer after the first are on their way already.
  function answered(ctl, deadline, first) {
    var until = apply(clock, Date, []) + SPIN_MS;
    for (;;) {
      for (var n = 1; load(ctl, 0) !== 2; n++) {
        if ((n & 1023) !== 0) continue;
        var now = apply(clock, Date, []);
        if (now > deadline) return false;
        if (first && now > until) break;
      }
      if (load(ctl, 0) === 2) return true;
      post(WAIT, true, url + '@WAIT_SUFFIX@');
      until = apply(clock, Date, []) + 1;
    }
  }
  function viaWorker(call) {
    var ctl = fast.ctl, text = '', deadline = apply(clock, Date, []) + WAIT_MS, first = true;
    store(ctl, 0, 1);
    apply(postTo, fast.w, [call]);
    for (;;) {
      if (!answered(ctl, deadline, first)) {
        // An answer that comes after all would land in memory nobody
        // reads: the worker goes, and later calls are requests.
        try { apply(stop, fast.w, []); } catch (e) {}
        fast = null;
        throw new Err('Korvac bridge: no answer within ' + WAIT_MS / 1000 + ' seconds');
      }
      var more = load(ctl, 2) === 1;
      first = false;
      text += apply(decode, fast.td, [apply(slice, fast.data, [0, load(ctl, 1)]), {stream: more}]);
      if (!more) break;
      store(ctl, 0, 1);
      notify(ctl, 0);
    }
    store(ctl, 0, 0);
    try { return parse(text); } catch (e) { return null; }
  }
  function request(message) {
    var text = json(message);
    if (text.length > MAX_CALL)
      throw new Err('Korvac bridge: a call may carry at most ' + MAX_CALL + ' characters');
    if (!fastTried) startWorker();
    if (fast && load(fast.ctl, 3) === 1 && text.length <= MAX_WORKER_CALL) return viaWorker(text);
    return post(text, true);
  }
  define(W, answer.defs);
  // A worker starts only while the page's script lets go of the thread, in
  // some tens of milliseconds (the first one of the engine in more). The
  // main frame's is started at once, so it runs by the time the page gets
  // to calling; a sub-frame's on its first call, so frames that never call
  // cost nothing.
  if (top && answer.defs && answer.defs.length) startWorker();
  if (top) {
    var last = null;
    var report = function () {
      var t = document.title || location.href;
      if (t === last) return;
      last = t;
      post(json({op: 'title', ctx: C, title: t}), false);
    };
    try {
      new MutationObserver(report).observe(document, {subtree: true, childList: true, characterData: true});
      document.addEventListener('DOMContentLoaded', report);
    } catch (e) {}
  }
})();
