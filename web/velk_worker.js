// velk web playground: the Web Worker that runs scripts. It loads the
// WebAssembly module, runs one script per request and posts what the run
// writes as it goes: printed text in chunks, diagnostics one line at a time
// with their places taken off, then the value line. A run is one call into
// the module, which holds this thread until it ends; the module calls back
// now and then (velkHeartbeat) so that output gathered during a flood is
// posted meanwhile. It also formats scripts, as `velk --format` does: the
// formatted text, or the syntax errors posted as a run's diagnostics are.
'use strict';

// The module's script declares globals of its own (run, among others), so
// everything here but Module is scoped to this block.
var Module;
{
  const OUTPUT = 1;
  const DIAGNOSTICS = 2;
  // Printed text kept for the page; a runaway printer is cut there.
  const OUTPUT_CAP = 4 * 1024 * 1024;
  const FLUSH_BYTES = 64 * 1024;
  // Printed text is posted as it is written, so that a run the page ends
  // keeps what it printed; past this many posts in a window, a flood is
  // gathered into chunks instead.
  const POSTS_PER_WINDOW = 50;
  const WINDOW_MS = 100;
  // Diagnostic lines kept for the page; a flood of errors is cut there.
  const DIAGNOSTIC_CAP = 10000;
  const STOP_REASONS = ['none', 'stack_overflow', 'interrupted', 'out_of_memory', 'time_limit'];
  const PLACE = /^script:(\d+):(\d+): /;
  // A line of a backtrace: two spaces in, a call's place, if any, at its end.
  const TRACE = /^  /;
  const TRACE_PLACE = /\(script:(\d+:\d+)\)\n$/;

  let instance = null;
  let busy = false;
  // While the worker warms the module up, what the run writes is dropped.
  let warming = false;

  let outputDecoder = new TextDecoder();
  let diagnosticDecoder = new TextDecoder();
  let pendingOutput = '';
  let pendingDiagnostic = '';
  let outputBytes = 0;
  let windowStart = 0;
  let postsInWindow = 0;
  let truncated = false;
  let diagnosticLines = 0;
  let diagnosticsTruncated = false;
  let lastDiagnosticPosted = false;

  function flushOutput() {
    if (pendingOutput) postMessage({ type: 'stdout', text: pendingOutput });
    pendingOutput = '';
  }

  function postDiagnostic(line) {
    // The backtrace of a diagnostic goes with it, and is cut with it; its
    // places are shown as LINE:COLUMN, as the diagnostics' are.
    if (TRACE.test(line)) {
      if (lastDiagnosticPosted) postMessage({ type: 'trace', text: line.replace(TRACE_PLACE, '($1)\n') });
      return;
    }
    lastDiagnosticPosted = false;
    if (diagnosticLines >= DIAGNOSTIC_CAP && !line.startsWith('Fatal error')) {
      if (!diagnosticsTruncated) noteCut('diagnostics');
      diagnosticsTruncated = true;
      return;
    }
    lastDiagnosticPosted = true;
    ++diagnosticLines;
    const place = PLACE.exec(line);
    const text = place ? line.slice(place[0].length) : line;
    postMessage({
      type: 'diagnostic',
      text,
      line: place ? Number(place[1]) : null,
      column: place ? Number(place[2]) : null,
      severity: text.startsWith('Runtime warning') ? 'warning' : 'error',
    });
  }

  // Says once per run, as soon as it happens, that a cap cut something, so
  // that a run the page ends still shows it.
  function noteCut(what) {
    flushOutput();
    postMessage({ type: 'truncated', what });
  }

  // The length of the longest start of `bytes` of at most `room` bytes that
  // ends between two UTF-8 characters.
  function characterBoundary(bytes, room) {
    let end = room;
    while (end > 0 && (bytes[end] & 0xc0) === 0x80) --end;
    return end;
  }

  function writeOutput(bytes) {
    if (truncated) return;
    const room = OUTPUT_CAP - outputBytes;
    const cut = bytes.length > room;
    if (cut) bytes = bytes.subarray(0, characterBoundary(bytes, room));
    outputBytes += bytes.length;
    pendingOutput += outputDecoder.decode(bytes, { stream: true });
    if (cut) {
      truncated = true;
      noteCut('output');
      return;
    }
    const now = performance.now();
    if (now - windowStart >= WINDOW_MS) {
      windowStart = now;
      postsInWindow = 0;
    }
    if (postsInWindow < POSTS_PER_WINDOW || pendingOutput.length >= FLUSH_BYTES) {
      flushOutput();
      ++postsInWindow;
    }
  }

  // During a run: posts what a flood left gathered once its window is over,
  // so that a burst of output followed by a long computation shows, and
  // stays if the page ends the run.
  function heartbeat() {
    if (pendingOutput && performance.now() - windowStart >= WINDOW_MS) flushOutput();
  }

  function writeDiagnostics(bytes) {
    pendingDiagnostic += diagnosticDecoder.decode(bytes, { stream: true });
    let end;
    while ((end = pendingDiagnostic.indexOf('\n')) >= 0) {
      // Printed text comes first, as on a terminal.
      flushOutput();
      postDiagnostic(pendingDiagnostic.slice(0, end + 1));
      pendingDiagnostic = pendingDiagnostic.slice(end + 1);
    }
  }

  Module = {
    velkWrite(stream, bytes) {
      if (warming) return;
      if (stream === OUTPUT) writeOutput(bytes);
      else if (stream === DIAGNOSTICS) writeDiagnostics(bytes);
    },
    velkHeartbeat() {
      if (!warming) heartbeat();
    },
    // The worker calls the module's exports itself, so it keeps the instance.
    instantiateWasm(imports, receive) {
      WebAssembly.instantiateStreaming(fetch('velk.wasm'), imports)
        .then((result) => {
          instance = result.instance;
          receive(instance);
        })
        .catch((error) => postMessage({ type: 'failed', message: String(error) }));
      return {};
    },
    onRuntimeInitialized() {
      const failure = warmUp();
      postMessage(failure === null ? { type: 'ready' } : { type: 'failed', message: failure });
    },
  };

  // A script's text in UTF-8, copied into the module's memory (at least a
  // byte is taken, so that an empty script has an address too); the caller
  // frees `address`.
  function copyIn(code) {
    const source = new TextEncoder().encode(code);
    const exports = instance.exports;
    const address = exports.malloc(Math.max(source.length, 1));
    new Uint8Array(exports.memory.buffer).set(source, address);
    return { address, length: source.length };
  }

  // The engine compiles the module quickly at first, and better only once a
  // function has run a while; a run is one call of the evaluator's loop,
  // which keeps the code it was entered with. So a short recursion is run
  // before the worker says it is ready, and the user's first run gets the
  // better code, as the later ones do.
  // About 20,000 calls: about 10 ms as the page loads.
  // Returns null, or what went wrong: a module that fails to run this is
  // not used.
  const WARM_UP = 'w = [n]{ if(mathsub(n, 1), { if(mathsub(n, 2), { mathadd(w(mathsub(n, 1)), w(mathsub(n, 2))) }, { 1 }) }, { 1 }) }\n'
    + 'puts("warm ", w(20))\n';
  function warmUp() {
    const exports = instance.exports;
    const { address, length } = copyIn(WARM_UP);
    warming = true;
    let failure = null;
    try {
      if (exports.velk_web_run(address, length) !== 0) failure = 'the warm-up run stopped';
      exports.free(address);
    } catch (error) {
      failure = String(error && error.message || error);
    }
    warming = false;
    return failure;
  }

  // Chromium and Safari say "Maximum call stack size exceeded", Firefox
  // "too much recursion".
  function isStackExhaustion(error) {
    return /call stack size|too much recursion/i.test(String(error && error.message));
  }

  function runScript(code) {
    busy = true;
    outputDecoder = new TextDecoder();
    diagnosticDecoder = new TextDecoder();
    pendingOutput = '';
    pendingDiagnostic = '';
    outputBytes = 0;
    windowStart = 0;
    postsInWindow = 0;
    truncated = false;
    diagnosticLines = 0;
    diagnosticsTruncated = false;
    lastDiagnosticPosted = false;
    const exports = instance.exports;
    const { address, length } = copyIn(code);
    const started = performance.now();
    let stopped = 'none';
    let value = null;
    let restart = false;
    try {
      const reason = exports.velk_web_run(address, length);
      stopped = STOP_REASONS[reason] || 'none';
      if (stopped === 'none') {
        const text = exports.velk_web_value();
        const size = exports.velk_web_value_size();
        value = new TextDecoder().decode(new Uint8Array(exports.memory.buffer, text, size));
      }
      exports.free(address);
    } catch (error) {
      // The engine's own stack ran out (nothing of a run nests on it, so
      // only a fault could do that) or the module failed: what the run held
      // cannot be given back, so this worker is not used again.
      restart = true;
      stopped = isStackExhaustion(error) ? 'stack_overflow' : 'failed';
      flushOutput();
      writeDiagnostics(new TextEncoder().encode(stopped === 'stack_overflow'
        ? 'Fatal error: stack overflow\n'
        : 'Fatal error: ' + String(error && error.message || error).replace(/\n/g, ' ') + '\n'));
    }
    const millis = performance.now() - started;
    // After a cut, a character the cut left half done is not shown.
    if (!truncated) pendingOutput += outputDecoder.decode();
    flushOutput();
    pendingDiagnostic += diagnosticDecoder.decode();
    if (pendingDiagnostic) postDiagnostic(pendingDiagnostic);
    postMessage({ type: 'done', value, stopped, millis, truncated, diagnosticsTruncated, restart });
    busy = false;
  }

  // Formatting runs nothing; it throws only as a run can, on a fault.
  function formatScript(code) {
    busy = true;
    diagnosticDecoder = new TextDecoder();
    pendingDiagnostic = '';
    diagnosticLines = 0;
    diagnosticsTruncated = false;
    lastDiagnosticPosted = false;
    const exports = instance.exports;
    const { address, length } = copyIn(code);
    let text = null;
    let restart = false;
    try {
      if (exports.velk_web_format(address, length)) {
        const formatted = exports.velk_web_formatted();
        const size = exports.velk_web_formatted_size();
        text = new TextDecoder().decode(new Uint8Array(exports.memory.buffer, formatted, size));
      }
      exports.free(address);
    } catch (error) {
      restart = true;
      writeDiagnostics(new TextEncoder().encode(isStackExhaustion(error)
        ? 'Fatal error: stack overflow\n'
        : 'Fatal error: ' + String(error && error.message || error).replace(/\n/g, ' ') + '\n'));
    }
    pendingDiagnostic += diagnosticDecoder.decode();
    if (pendingDiagnostic) postDiagnostic(pendingDiagnostic);
    postMessage({ type: 'formatted', text, diagnosticsTruncated, restart });
    busy = false;
  }

  self.onmessage = (event) => {
    const message = event.data;
    if (!message || !instance || busy) return;
    if (message.type === 'run') runScript(String(message.code));
    else if (message.type === 'format') formatScript(String(message.code));
  };
}

importScripts('velk.js');
