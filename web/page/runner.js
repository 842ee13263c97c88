// velk web playground: runs and formats scripts in the interpreter's Web
// Worker, one job at a time. A job asked for while the worker loads waits
// for it. Stop and the time limit end a job by ending its worker, which is
// then replaced, as is a worker that says it must not be used again.
const WORKER_URL = 'velk_worker.js';

// handlers: onReady(), onStdout(text), onDiagnostic(diagnostic),
// onDone(result), onFormatted(result), onFailure(message). A run's result is
// the worker's last message: { value, stopped, millis, truncated,
// diagnosticsTruncated, restart }; the two cut flags are also kept from the
// worker's 'truncated' messages, for a run the page ends. A format's result
// is { text, diagnosticsTruncated, restart }, text null when the script was
// not formatted (its diagnostics came through onDiagnostic).
export function createRunner({ timeLimitMs, ...handlers }) {
  let worker = null;
  let ready = false;
  let running = false;
  let job = 'run'; // what is running: 'run' or 'format'
  let waiting = null; // the code of a job waiting for the worker
  let startedAt = 0;
  let timer = 0;
  let cuts = { truncated: false, diagnosticsTruncated: false };

  function startWorker() {
    ready = false;
    const current = new Worker(WORKER_URL);
    worker = current;
    // Messages of a worker that was replaced are not for this page any more.
    current.onmessage = (event) => {
      if (current === worker) receive(event.data || {});
    };
    current.onerror = (event) => {
      if (current !== worker) return;
      event.preventDefault();
      fail(event.message || `${WORKER_URL} could not be loaded`);
    };
  }

  function replaceWorker() {
    if (worker) worker.terminate();
    startWorker();
  }

  function post(code) {
    cuts = { truncated: false, diagnosticsTruncated: false };
    startedAt = performance.now();
    timer = setTimeout(() => abort('time_limit'), timeLimitMs);
    worker.postMessage({ type: job, code });
  }

  function finish(result) {
    clearTimeout(timer);
    running = false;
    waiting = null;
    if (job === 'format') handlers.onFormatted({ text: null, diagnosticsTruncated: false, restart: false, ...result });
    else handlers.onDone(result);
  }

  function receive(message) {
    switch (message.type) {
      case 'ready':
        ready = true;
        handlers.onReady();
        if (waiting !== null) {
          const code = waiting;
          waiting = null;
          post(code);
        }
        break;
      case 'stdout':
        if (running) handlers.onStdout(String(message.text));
        break;
      case 'diagnostic':
        if (running) handlers.onDiagnostic(message);
        break;
      case 'trace':
        if (running) handlers.onTrace(String(message.text));
        break;
      case 'truncated':
        if (message.what === 'output') cuts.truncated = true;
        if (message.what === 'diagnostics') cuts.diagnosticsTruncated = true;
        break;
      case 'formatted':
      case 'done':
        if (!running || (message.type === 'formatted') !== (job === 'format')) break;
        if (message.restart) replaceWorker();
        finish(message);
        break;
      case 'failed':
        fail(String(message.message));
        break;
      default:
        break;
    }
  }

  // The worker cannot run scripts: say why, end a run waiting for it, and
  // try a fresh one for the next run.
  function fail(message) {
    worker.terminate();
    worker = null;
    ready = false;
    handlers.onFailure(message);
    if (running) finish({ value: null, stopped: 'failed', millis: 0, truncated: false });
  }

  function abort(reason) {
    if (!running) return;
    const millis = waiting === null ? performance.now() - startedAt : 0;
    replaceWorker();
    handlers.onDiagnostic({
      text: reason === 'time_limit' ? 'Fatal error: time limit exceeded\n' : 'Fatal error: interrupted\n',
      line: null,
      column: null,
      severity: 'error',
    });
    finish({ value: null, stopped: reason, millis, ...cuts });
  }

  function start(kind, code) {
    if (running) return false;
    running = true;
    job = kind;
    if (!worker) startWorker();
    if (ready) post(code);
    else waiting = code;
    return true;
  }

  startWorker();

  return {
    get running() {
      return running;
    },
    get ready() {
      return ready;
    },
    // Each returns false when a job is already going on.
    run: (code) => start('run', code),
    format: (code) => start('format', code),
    stop: () => abort('interrupted'),
  };
}
