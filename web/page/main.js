// velk web playground: the page's entry point. It wires the editor, the
// runner and the outputs to the buttons, the examples menu, the Results and
// Help tabs and links, keeps the script across reloads, sets <body
// data-state> (loading, idle, running, done; formatting, formatted) and
// offers window.velkPlayground = { setCode, getCode, run, format, stop,
// cursor } to scripts.
import examples from 'velk-examples';
import { createEditor } from './editor.js';
import { createKeeper, keptScript } from './kept_script.js';
import { createOutput } from './output.js';
import { createRunner } from './runner.js';
import { copyLink, linkFor, scriptFromFragment } from './share.js';
import { createTabs } from './tabs.js';

const TIME_LIMIT_SECONDS = 5;
const FIRST_EXAMPLE = 'hello';
// Chromium opens links of up to 2 MiB.
const LONGEST_LINK = 2_000_000;

const element = (id) => document.getElementById(id);
const body = document.body;
const runButton = element('run');
const stopButton = element('stop');
const formatButton = element('format');
const shareButton = element('share');
const examplesMenu = element('examples');
const timeText = element('time');
const statusText = element('status');
const note = element('note');
const shareBox = element('share-box');
const shareField = element('share-link');
const replacedBox = element('replaced');
const tabs = createTabs({ results: element('tab-results'), help: element('tab-help') });

element('time-limit').textContent = `time limit ${TIME_LIMIT_SECONDS} s`;

for (const example of examples) examplesMenu.add(new Option(example.name, example.name));
const exampleNamed = (name) => examples.find((example) => example.name === name);
const firstExample = exampleNamed(FIRST_EXAMPLE) || examples[0];

// A link's script comes first, then the one kept from the last visit, then
// the first example.
const opened = scriptFromFragment(location.hash);
const kept = opened ? null : keptScript();
const firstCode = opened ? opened.code : kept !== null ? kept : firstExample ? firstExample.code : '';
let sharedCode = null; // the script the Share box holds the link of
let undo = null; // { previous, loaded }: the script an example replaced

const editor = createEditor(element('editor'), {
  doc: firstCode,
  onRun: () => run(),
  onFormat: () => format(),
  onChange() {
    const code = editor.getCode();
    // The menu names the example only while the editor holds it unchanged.
    const shown = exampleNamed(examplesMenu.value);
    if (shown && shown.code !== code) examplesMenu.value = '';
    // A link stays on screen, and in the address bar, only while it holds
    // the script the editor holds. A script that came in a link is kept for
    // the next visit only once edited, so that following a link never loses
    // the visitor's own script.
    if (sharedCode !== null && sharedCode !== code) hideShareBox();
    if (undo && undo.loaded !== code) hideUndo();
    if (statusText.dataset.kind === 'format') setStatus('');
    const linked = scriptFromFragment(location.hash);
    if (linked && linked.code === code) return;
    if (linked) history.replaceState(null, '', location.pathname + location.search);
    keeper.changed();
  },
});
const keeper = createKeeper(() => editor.getCode(), {
  onFailure: () => setStatus('The browser would not keep this script for the next visit (its storage is full or turned off).', 'failure'),
});
examplesMenu.value = opened ? '' : examples.find((example) => example.code === firstCode)?.name || '';

const output = createOutput(
  { stdout: element('stdout'), stderr: element('stderr'), value: element('value') },
  { onDiagnostics: (batch) => editor.mark(batch.filter((d) => d.line != null)) },
);

let current = null; // { promise, resolve, code } of the run or format going on

function formatMillis(millis) {
  return millis < 1000 ? `${millis.toFixed(1)} ms` : `${(millis / 1000).toFixed(2)} s`;
}

function setRunning(running) {
  runButton.disabled = running;
  formatButton.disabled = running;
  stopButton.disabled = !running;
}

// Ends the run or format going on with RESULT.
function settle(result) {
  const job = current;
  current = null;
  job.resolve(result);
}

const runner = createRunner({
  timeLimitMs: TIME_LIMIT_SECONDS * 1000,
  onReady() {
    body.dataset.ready = 'true';
    if (body.dataset.state === 'loading') body.dataset.state = 'idle';
    if (statusText.dataset.kind === 'loading') setStatus('');
    if (runner.running) timeText.textContent = 'running…';
  },
  onStdout: (text) => output.appendStdout(text),
  onDiagnostic: (diagnostic) => output.appendDiagnostic(diagnostic),
  onTrace: (text) => output.appendTrace(text),
  onFailure(message) {
    setStatus(`The interpreter could not be started: ${message}`, 'failure');
    if (body.dataset.state === 'loading') body.dataset.state = 'idle';
  },
  onDone(result) {
    output.finish(result.value);
    timeText.textContent = formatMillis(result.millis || 0);
    const cuts = [];
    if (result.truncated) cuts.push('Output cut at 4 MB: what the script printed after that was dropped.');
    if (result.diagnosticsTruncated) cuts.push('Diagnostics cut at 10,000 lines: the lines after that were dropped.');
    note.textContent = cuts.join(' ');
    setRunning(false);
    body.dataset.state = 'done';
    settle({
      stdout: element('stdout').textContent,
      stderr: element('stderr').textContent,
      value: element('value').textContent,
      stopped: result.stopped,
      millis: result.millis,
      // The run left its worker unusable (the engine's own stack ran out),
      // so the page replaced it.
      restarted: Boolean(result.restart),
    });
  },
  onFormatted(result) {
    output.finish(null);
    note.textContent = result.diagnosticsTruncated ? 'Diagnostics cut at 10,000 lines: the lines after that were dropped.' : '';
    // Text typed while the worker formatted is not overwritten.
    const edited = editor.getCode() !== current.code;
    const formatted = result.text != null && !edited;
    if (formatted) {
      const changed = result.text !== current.code;
      editor.replaceWith(result.text);
      setStatus(changed ? 'Formatted.' : 'Already formatted.', 'format');
    } else if (edited) {
      setStatus('Not formatted: the script changed while it was being formatted.', 'format');
    } else {
      setStatus('Not formatted: see Diagnostics.', 'format');
    }
    timeText.textContent = '';
    setRunning(false);
    body.dataset.state = 'formatted';
    settle({ formatted, stderr: element('stderr').textContent, restarted: Boolean(result.restart) });
    editor.focus();
  },
});

function setStatus(text, kind = '') {
  statusText.textContent = text;
  statusText.dataset.kind = kind;
}

if (!runner.ready) setStatus('Loading the interpreter…', 'loading');

// Resolves to { stdout, stderr, value, stopped, millis, restarted } when the run ends.
function run() {
  if (current) return current.promise;
  tabs.show('results');
  let resolve;
  const promise = new Promise((done) => {
    resolve = done;
  });
  current = { promise, resolve };
  output.clear();
  note.textContent = '';
  editor.beginRun();
  setRunning(true);
  body.dataset.state = 'running';
  timeText.textContent = runner.ready ? 'running…' : 'waiting for the interpreter…';
  runner.run(editor.getCode());
  return promise;
}

// Resolves to { formatted, stderr, restarted } when the format ends: the
// editor holds the formatted text, or the script is left as it was and
// #stderr holds its syntax errors.
function format() {
  if (current) return current.promise;
  tabs.show('results');
  let resolve;
  const promise = new Promise((done) => {
    resolve = done;
  });
  const code = editor.getCode();
  current = { promise, resolve, code };
  output.clear();
  note.textContent = '';
  if (statusText.dataset.kind === 'format') setStatus('');
  // The diagnostics' places are in the text formatted, as a run's are.
  editor.beginRun();
  setRunning(true);
  body.dataset.state = 'formatting';
  runner.format(code);
  return promise;
}

runButton.addEventListener('click', () => run());
formatButton.addEventListener('click', () => format());
stopButton.addEventListener('click', () => runner.stop());

document.addEventListener('keydown', (event) => {
  // The editor handles its own Ctrl-Enter; this one is for the rest of the page.
  if (event.defaultPrevented) return;
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    run();
  } else if (event.code === 'KeyF' && event.shiftKey && event.altKey && !event.ctrlKey && !event.metaKey) {
    event.preventDefault();
    format();
  }
});

// Picking an example over a script of the user's own offers to undo that.
examplesMenu.addEventListener('change', () => {
  const example = exampleNamed(examplesMenu.value);
  if (!example) return;
  const previous = editor.getCode();
  const edited = previous.trim() !== '' && !examples.some((other) => other.code === previous);
  editor.setCode(example.code);
  examplesMenu.value = example.name;
  if (edited) {
    undo = { previous, loaded: example.code };
    element('replaced-text').textContent = `The example ${example.name} replaced your script.`;
    replacedBox.hidden = false;
  }
  editor.focus();
});

function hideUndo() {
  undo = null;
  replacedBox.hidden = true;
}

element('undo').addEventListener('click', () => {
  if (!undo) return;
  editor.setCode(undo.previous);
  hideUndo();
  editor.focus();
});

element('stderr').addEventListener('click', (event) => {
  const line = event.target.closest('.diagnostic[data-line]');
  if (line) editor.goTo(Number(line.dataset.line), Number(line.dataset.column || 1));
});

shareButton.addEventListener('click', async () => {
  let link;
  try {
    link = linkFor(editor.getCode());
  } catch {
    setStatus('This script holds text that a link cannot carry.', 'failure');
    return;
  }
  if (link.length > LONGEST_LINK) {
    setStatus(`This script is too long for a link (${link.length.toLocaleString('en')} characters; browsers open links of up to about 2 million).`, 'failure');
    return;
  }
  history.replaceState(null, '', link);
  sharedCode = editor.getCode();
  shareField.value = link;
  shareBox.hidden = false;
  const copied = await copyLink(link);
  setStatus(copied ? 'Link copied to the clipboard.' : 'Copy the link from the field below.', 'share');
  if (!copied) shareField.select();
});

function hideShareBox() {
  sharedCode = null;
  shareField.value = '';
  shareBox.hidden = true;
  if (statusText.dataset.kind === 'share') setStatus('');
}

// A link to a script opened on this page already (only its fragment differs).
window.addEventListener('hashchange', () => {
  const script = scriptFromFragment(location.hash);
  if (!script) return;
  editor.setCode(script.code);
  examplesMenu.value = '';
  // A run going on ends first; the new script runs after it.
  if (script.run) (current ? current.promise : Promise.resolve()).then(() => run());
});

window.velkPlayground = {
  setCode: (text) => editor.setCode(String(text)),
  getCode: () => editor.getCode(),
  run,
  format,
  stop: () => runner.stop(),
  cursor: () => editor.cursor(),
};

if (opened && opened.run) run();
