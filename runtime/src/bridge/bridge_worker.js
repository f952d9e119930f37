// The bridge's worker, started with the names of the protocol binding it
// calls the runtime through and of the function the runtime answers it
// with. Word 0 of the shared memory is the state (1 asked, 2 answered),
// word 1 the length of the piece in the data, word 2 whether more follows,
// word 3 set once the worker can reach the runtime.
function workerMain(bindingName, replyName) {
  var call = null, ctl = null, data = null, enc = new TextEncoder(), tries = 0;
  // The binding may arrive a little after the worker's first script.
  function connect() {
    if (typeof self[bindingName] === 'function') {
      call = self[bindingName];
      Atomics.store(ctl, 3, 1);
    } else if (++tries < 500) {
      setTimeout(connect, 1);
    }
  }
  self.onmessage = function (e) {
    if (!ctl) {
      ctl = new Int32Array(e.data, 0, 4);
      data = new Uint8Array(e.data, 16);
      connect();
      return;
    }
    call(e.data);
  };
  self[replyName] = function (text) {
    var bytes = enc.encode(text), off = 0;
    for (;;) {
      var n = Math.min(data.length, bytes.length - off);
      data.set(bytes.subarray(off, off + n));
      off += n;
      Atomics.store(ctl, 1, n);
      Atomics.store(ctl, 2, off < bytes.length ? 1 : 0);
      Atomics.store(ctl, 0, 2);
      if (off >= bytes.length) return;
      Atomics.wait(ctl, 0, 2);
    }
  };
}
