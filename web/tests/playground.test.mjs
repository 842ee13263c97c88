// velk web playground: browser tests. Serves a built playground folder on
// 127.0.0.1, drives it in headless Chromium through playwright-core and
// checks the page against the native velk binary on the same scripts: its
// outputs, diagnostics and editor marks, deep recursion (and the worker
// without stack switching), Stop and the time limit, links and Share, a
// narrow screen, and that it asks for nothing but its own files. Saves a
// picture of the page after a run.
//
//   bash web/tests/run.sh [BUILD_WEB_DIR] [NATIVE_VELK]
// or, with node's test runner directly:
//   VELK_PLAYGROUND_DIR=build-web/playground VELK_NATIVE=build/velk \
//     node --test web/tests/playground.test.mjs
// Settings (all optional): VELK_PLAYGROUND_DIR (default build-web/playground),
// VELK_NATIVE (default build/velk), VELK_CHROMIUM (default: chromium on PATH),
// VELK_SCREENSHOT (default build-web/playground.png).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, delimiter, dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const playgroundDir = resolve(process.env.VELK_PLAYGROUND_DIR || join(root, 'build-web/playground'));
const nativeVelk = resolve(process.env.VELK_NATIVE || join(root, 'build/velk'));
const screenshotPath = resolve(process.env.VELK_SCREENSHOT || join(playgroundDir, '..', 'playground.png'));
const examplesDir = join(root, 'examples');
const TIME_LIMIT_MS = 5000;

// A computation far longer than the time limit: naive fib(40) makes about
// 300 million calls.
// A burst of output (more lines than the worker posts one by one), then a
// computation far longer than the time limit: naive fib(40) makes about 300
// million calls. The page shows the burst while the run goes on, and keeps
// it when the run is stopped.
const SLOW_FIB = `fib = [n]{
    if(mathsub(n, 1), {
        if(mathsub(n, 2), { mathadd(fib(mathsub(n, 1)), fib(mathsub(n, 2))) }, { 1 })
    }, { 1 })
}
fib(40)
`;
const SLOW_SCRIPT = `count = [n]{ puts("line ", n) if(n, { count(mathsub(n, 1)) }, { 0 }) }
count(199)
${SLOW_FIB}`;
const SLOW_OUTPUT = Array.from({ length: 200 }, (_, index) => `line ${199 - index}\n`).join('');
const RUNAWAY_SCRIPT = 'f = [n]{ f(mathadd(n, 1)) } f(0)';
const AGAIN_SCRIPT = 'puts("again")';
const AGAIN = { stdout: 'again\n', stderr: '', value: '1' };

function findChromium() {
  if (process.env.VELK_CHROMIUM) return process.env.VELK_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    for (const folder of (process.env.PATH || '').split(delimiter)) {
      const candidate = join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('no chromium found on PATH; set VELK_CHROMIUM to the browser to use');
}

// ---- the native binary: what `velk FILE` writes ----

const scratch = mkdtempSync(join(tmpdir(), 'velk-playground-test-'));
let scratchCount = 0;

// { stdout, stderr, value } as the page shows them: stdout without the value
// line, the value line without its line feed. A run that stopped on a fatal
// error prints no value line.
function native(code) {
  const file = join(scratch, `script${scratchCount++}.vlk`);
  writeFileSync(file, code);
  const run = spawnSync(nativeVelk, [file], { encoding: 'utf8', timeout: 60000, maxBuffer: 256 * 1024 * 1024 });
  if (run.error) throw run.error;
  let stdout = run.stdout;
  let value = '';
  if (!/^Fatal error: /m.test(run.stderr) && stdout !== '') {
    const body = stdout.endsWith('\n') ? stdout.slice(0, -1) : stdout;
    const start = body.lastIndexOf('\n') + 1;
    value = body.slice(start);
    stdout = stdout.slice(0, start);
  }
  return { stdout, stderr: run.stderr, value };
}

// ---- the static server ----

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const served = []; // paths asked for
const missing = []; // paths asked for that the folder does not have

function startServer() {
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      path = null;
    }
    served.push(path);
    const file = path === null ? null : resolve(playgroundDir, `.${path.endsWith('/') ? `${path}index.html` : path}`);
    let body = null;
    if (file && (file === playgroundDir || file.startsWith(playgroundDir + sep))) {
      try {
        if (statSync(file).isFile()) body = readFileSync(file);
      } catch {
        body = null;
      }
    }
    if (body === null) {
      missing.push(path);
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    response.writeHead(200, {
      'content-type': CONTENT_TYPES[extname(file)] || 'application/octet-stream',
      'cache-control': 'no-store',
    });
    response.end(body);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => done(server));
  });
}

// ---- the browser ----

let server;
let base; // http://127.0.0.1:PORT/
let browser;
let context;
const foreign = []; // requests for anything but the local server
const pageErrors = [];

before(async () => {
  for (const file of ['index.html', 'page.js', 'style.css', 'velk_worker.js', 'velk.js', 'velk.wasm']) {
    assert.ok(statSync(join(playgroundDir, file)).isFile(), `${playgroundDir} has no ${file}: build the playground first`);
  }
  accessSync(nativeVelk, constants.X_OK);
  server = await startServer();
  base = `http://127.0.0.1:${server.address().port}/`;
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
    // No name but the local server's resolves: the page must do without a network.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({ executablePath: findChromium(), args });
  context = await browser.newContext({ viewport: { width: 1100, height: 700 }, colorScheme: 'light' });
  context.setDefaultTimeout(20000);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base.slice(0, -1) });
  // Every request, the worker's too, passes here; what is not local fails.
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(base)) return route.continue();
    foreign.push(url);
    return route.abort();
  });
  context.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(base) && !url.startsWith('data:') && !foreign.includes(url)) foreign.push(url);
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh page at base + hash, its interpreter ready; with watch, its first
// run's outputs come as window.velkTestDone (see watchDone).
async function open(hash = '', { watch = false } = {}) {
  const page = await context.newPage();
  if (watch) await page.addInitScript(watchDone);
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') pageErrors.push(message.text());
  });
  await page.goto(base + hash);
  await page.waitForSelector('body[data-jspi]', { state: 'attached' });
  return page;
}

let shared = null;
async function sharedPage() {
  if (!shared) shared = await open();
  return shared;
}

function outputs(page) {
  return page.evaluate(() => ({
    stdout: document.getElementById('stdout').textContent,
    stderr: document.getElementById('stderr').textContent,
    value: document.getElementById('value').textContent,
  }));
}

// Runs CODE through window.velkPlayground; resolves to run()'s result.
function run(page, code) {
  return page.evaluate((text) => {
    window.velkPlayground.setCode(text);
    return window.velkPlayground.run();
  }, code);
}

// Run in the page: window.velkTestDone becomes a promise of the outputs as
// they are the moment <body data-state> next turns "done" (they must be
// complete by then). Works from before the page's body exists too.
function watchDone() {
  window.velkTestDone = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (document.body?.dataset.state !== 'done') return;
      observer.disconnect();
      resolve({
        stdout: document.getElementById('stdout').textContent,
        stderr: document.getElementById('stderr').textContent,
        value: document.getElementById('value').textContent,
      });
    });
    observer.observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  });
}

// Does ACTION (a click, a key) that starts a run; resolves to the outputs
// the run ended with.
async function runBy(page, action) {
  await page.evaluate(watchDone);
  await action();
  return page.evaluate(() => window.velkTestDone);
}

const state = (page) => page.evaluate(() => document.body.dataset.state);

// #stderr's children, and the editor's marked lines (1-based) by severity,
// from the line decorations and from the gutter markers' places.
function diagnosticView(page) {
  return page.evaluate(() => {
    const kindOf = (element, prefix) => ['error', 'warning'].find((kind) => element.classList.contains(prefix + kind)) || 'none';
    const lines = [...document.querySelectorAll('.cm-content > .cm-line')];
    const entries = [...document.getElementById('stderr').childNodes].map((node) => ({
      text: node.textContent,
      diagnostic: node.nodeType === 1 && node.classList.contains('diagnostic'),
      kind: node.nodeType === 1 ? kindOf(node, '') : 'text',
    }));
    const marked = {};
    lines.forEach((line, index) => {
      if (line.classList.contains('cm-diagnostic-line')) marked[index + 1] = kindOf(line, 'cm-diagnostic-line-');
    });
    const markers = {};
    for (const marker of document.querySelectorAll('.cm-diagnostic-marker')) {
      const box = marker.getBoundingClientRect();
      const middle = box.top + box.height / 2;
      const index = lines.findIndex((line) => {
        const place = line.getBoundingClientRect();
        return middle >= place.top && middle < place.bottom;
      });
      markers[index + 1] = kindOf(marker, 'cm-diagnostic-marker-');
    }
    return { entries, marked, markers };
  });
}

// ---- the tests ----

// Each case gets a bound, so that a run that never ends fails rather than hangs.
const check = (name, body, timeout = 60000) => test(name, { timeout }, body);

const exampleNames = readdirSync(examplesDir).filter((name) => name.endsWith('.vlk')).map((name) => basename(name, '.vlk')).sort();

check('the examples menu lists every example', async () => {
  const page = await sharedPage();
  assert.equal(await state(page), 'idle');
  assert.match(await page.locator('#time-limit').textContent(), /\b5 s\b/);
  const listed = await page.$$eval('#examples option', (options) => options.map((option) => option.value).filter(Boolean));
  assert.deepEqual(listed, exampleNames);
});

for (const name of exampleNames) {
  check(`example ${name}: the Run button gives what velk gives`, async () => {
    const page = await sharedPage();
    const code = readFileSync(join(examplesDir, `${name}.vlk`), 'utf8');
    await page.selectOption('#examples', name);
    assert.equal(await page.evaluate(() => window.velkPlayground.getCode()), code);
    assert.ok(await page.locator('#stop').isDisabled(), 'Stop is disabled between runs');
    assert.deepEqual(await runBy(page, () => page.click('#run')), native(code));
    assert.ok(await page.locator('#stop').isDisabled());
    assert.match(await page.locator('#time').textContent(), /^\d+(\.\d+)? m?s$/);
  });
}

// The golden corpus's scripts of the language itself (not of the command
// line, the interactive mode or the limits) give in the page what velk
// gives. Only text an editor holds as it is can be compared: scripts that
// are not UTF-8, or hold a carriage return or a NUL byte, are left to the
// native tests.
const goldenThemes = ['builtins', 'calls', 'lifetimes', 'parsing', 'resolution', 'scopes', 'text_forms', 'truth'];
const goldenDir = join(root, 'tests/golden');

function editorText(file) {
  const bytes = readFileSync(file);
  const text = new TextDecoder('utf-8', { fatal: false }).decode(bytes);
  if (Buffer.from(text, 'utf8').compare(bytes) !== 0 || /[\r\0]/.test(text)) return null;
  return text;
}

for (const theme of goldenThemes) {
  check(`golden cases of ${theme}: the page gives what velk gives`, async () => {
    const page = await sharedPage();
    const scripts = readdirSync(join(goldenDir, theme)).filter((name) => name.endsWith('.vlk')).sort();
    const differing = [];
    let compared = 0;
    for (const name of scripts) {
      const code = editorText(join(goldenDir, theme, name));
      if (code === null) continue;
      await run(page, code);
      if (JSON.stringify(await outputs(page)) !== JSON.stringify(native(code))) differing.push(name);
      ++compared;
    }
    assert.ok(compared > 0, `no script of ${theme} could be compared`);
    assert.deepEqual(differing, []);
  });
}

// Diagnostics: the class of each line of #stderr, and the editor's marks
// (a line with an error and a warning is marked as an error).
const diagnosticCases = [
  {
    name: 'an unterminated call',
    code: 'puts("before")\nx = 1\nputs("a", mathadd(1, 2)\n',
    kinds: ['error', 'error'],
    marks: { 3: 'error' },
  },
  {
    name: 'an unterminated string',
    code: 'puts("one")\nputs("two\n',
    kinds: ['error', 'error', 'error'],
    marks: { 2: 'error' },
  },
  {
    name: 'an unknown variable and an unknown function',
    code: 'puts("x")\n  puts(missing)\nfoo(1)\n',
    kinds: ['error', 'error'],
    marks: { 2: 'error', 3: 'error' },
  },
  {
    name: 'a warning',
    code: 'puts("sum: ", mathadd("a", 1))\n',
    kinds: ['warning'],
    marks: { 1: 'warning' },
  },
  {
    name: 'output, warnings and errors mixed',
    code: 'puts("start")\nx = 1\nputs(mathadd("a", 1))\nputs(nope)\n\nputs(mathadd("b", 2), gone)\nputs("end")\n"tail"\n',
    kinds: ['warning', 'error', 'warning', 'error'],
    marks: { 3: 'warning', 4: 'error', 6: 'error' },
  },
];

for (const { name, code, kinds, marks } of diagnosticCases) {
  check(`diagnostics, ${name}: outputs as velk's, lines classed, editor marked`, async () => {
    const page = await sharedPage();
    const result = await run(page, code);
    const shown = await outputs(page);
    assert.deepEqual(shown, native(code));
    assert.deepEqual({ stdout: result.stdout, stderr: result.stderr, value: result.value }, shown);
    assert.equal(result.stopped, 'none');
    const view = await diagnosticView(page);
    for (const entry of view.entries) {
      assert.ok(entry.diagnostic, `#stderr holds only diagnostic lines, not ${JSON.stringify(entry.text)}`);
      assert.match(entry.text, /^[^\n]*\n$/, 'one line per element');
    }
    assert.deepEqual(view.entries.map((entry) => entry.kind), kinds);
    assert.deepEqual(view.marked, marks);
    assert.deepEqual(view.markers, marks);
  });
}

check('diagnostic marks follow edits, and a diagnostic line leads to its place', async () => {
  const page = await sharedPage();
  await run(page, 'puts("a")\nputs(nope)\n');
  assert.deepEqual((await diagnosticView(page)).marked, { 2: 'error' });
  // A line put above moves the mark down with its text.
  await page.click('.cm-content');
  await page.keyboard.press('Control+Home');
  await page.keyboard.type('puts("new")\n');
  const view = await diagnosticView(page);
  assert.deepEqual(view.marked, { 3: 'error' });
  assert.deepEqual(view.markers, { 3: 'error' });
  // Clicking the diagnostic puts the cursor on the line it is about now.
  await page.click('#stderr .diagnostic');
  const active = await page.evaluate(() =>
    [...document.querySelectorAll('.cm-content > .cm-line')].findIndex((line) => line.classList.contains('cm-activeLine')) + 1);
  assert.equal(active, 3);
  // A new run starts with no marks.
  await run(page, AGAIN_SCRIPT);
  assert.deepEqual(await diagnosticView(page), { entries: [], marked: {}, markers: {} });
});

check('a diagnostic leads to its column, counted in bytes as velk counts them', async () => {
  const page = await sharedPage();
  await run(page, 'puts("é✓😀", nope)\n');
  await page.click('#stderr .diagnostic');
  await page.keyboard.type('#');
  assert.equal(await page.evaluate(() => window.velkPlayground.getCode()), 'puts("é✓😀", #nope)\n');
});

// More scripts compared with velk: deep recursion (Chromium switches
// stacks, so it goes far deeper than its engine's own stack would let it),
// and a lot of output, beyond ASCII, that reaches the page in many chunks.
const down = (depth) => `down = [n]{ if(n, { mathadd(1, down(mathsub(n, 1))) }, { 0 }) } down(${depth})`;
const deepCases = [
  { name: 'a 100,000-deep recursion', code: down(100000), value: '100000' },
  { name: 'a 300,000-deep recursion', code: down(300000), value: '300000' },
  {
    name: '60,000 lines of output',
    code: 'count = [n]{\n    puts("é ✓ line ", n)\n    if(n, { count(mathsub(n, 1)) }, { "done" })\n}\ncount(60000)\n',
    value: '"done"',
  },
];

for (const { name, code, value } of deepCases) {
  check(`${name}: outputs as velk's`, async () => {
    const page = await sharedPage();
    assert.equal(await page.evaluate(() => document.body.dataset.jspi), 'true', 'Chromium can switch stacks');
    const expected = native(code);
    assert.equal(expected.value, value);
    const result = await run(page, code);
    assert.equal(result.stopped, 'none');
    // Compared apart, so that a difference in 700 KB of text is shown short.
    const shown = await outputs(page);
    assert.equal(shown.value, expected.value);
    assert.equal(shown.stderr, expected.stderr);
    assert.equal(shown.stdout.length, expected.stdout.length, 'as much output');
    assert.ok(shown.stdout === expected.stdout, 'the same output');
  });
}

// A flood of diagnostics is cut at 10,000 lines, said in the note (not in
// the outputs); a fatal line after the cut still shows.
const floodCases = [
  {
    name: 'errors of a recursion that ends',
    code: 'f = [n]{ nope if(n, { f(mathsub(n, 1)) }, { 0 }) } f(12000)',
    fatal: '',
  },
  {
    name: 'errors of a runaway recursion',
    code: 'f = [n]{ nope f(n) } f(0)',
    fatal: 'Fatal error: stack overflow\n',
  },
];

for (const { name, code, fatal } of floodCases) {
  check(`a flood of diagnostics, ${name}: cut at 10,000 lines`, async () => {
    const page = await sharedPage();
    const expected = native(code);
    const result = await run(page, code);
    const shown = await outputs(page);
    assert.equal(shown.stdout, expected.stdout);
    assert.equal(shown.value, expected.value);
    const kept = expected.stderr.split('\n').slice(0, 10000).join('\n') + '\n';
    assert.ok(shown.stderr === kept + fatal, 'the first 10,000 lines, then the fatal line if any');
    assert.equal(await page.locator('#stderr .diagnostic').count(), fatal ? 10001 : 10000);
    assert.match(await page.locator('#note').textContent(), /Diagnostics cut at 10,000 lines/);
    assert.equal(result.stopped, fatal ? 'stack_overflow' : 'none');
    await run(page, AGAIN_SCRIPT);
    assert.deepEqual(await outputs(page), AGAIN);
    assert.equal(await page.locator('#note').textContent(), '');
  });
}

// The 4 MiB cap on printed text: the page keeps exactly the first 4 MiB (cut
// between two characters), says so outside the outputs, and keeps both when
// the run is then stopped; the same for the 10,000-line cap on diagnostics.
const CAP = 4 * 1024 * 1024;
// The longest start of `text` whose UTF-8 takes at most `size` bytes.
function utf8Prefix(text, size) {
  const bytes = Buffer.from(text, 'utf8');
  let end = Math.min(size, bytes.length);
  while (end > 0 && end < bytes.length && (bytes[end] & 0xc0) === 0x80) --end;
  return bytes.subarray(0, end).toString('utf8');
}
const manyLines = 'y'.repeat(100);
const wideText = 'x' + 'é'.repeat(500000);
const capCases = [
  {
    name: 'printed text, then a long computation stopped',
    code: `s = "${manyLines}"\nf = [n]{ if(n, { puts(s) f(mathsub(n, 1)) }, { 0 }) }\nf(45000)\n${SLOW_FIB}`,
    stop: true,
    stdout: utf8Prefix(`${manyLines}\n`.repeat(45000), CAP),
    note: /Output cut at 4 MB/,
  },
  {
    name: 'two-byte characters across the cut',
    code: `s = "${wideText}"\nputs(s) puts(s) puts(s) puts(s) puts(s)\n1\n`,
    stdout: utf8Prefix(`${wideText}\n`.repeat(5), CAP),
    note: /Output cut at 4 MB/,
  },
  {
    name: 'diagnostics, then a long computation stopped',
    code: 'f = [n]{ nope if(n, { f(mathsub(n, 1)) f(mathsub(n, 1)) }, { 0 }) }\nf(40)\n',
    stop: true,
    stderr: 'Runtime error: Unknown variable\n'.repeat(10000) + 'Fatal error: interrupted\n',
    note: /Diagnostics cut at 10,000 lines/,
  },
];

for (const { name, code, stop, stdout, stderr, note } of capCases) {
  check(`the output caps, ${name}`, async () => {
    const page = await sharedPage();
    let shown;
    if (stop) {
      await page.evaluate((text) => {
        window.velkPlayground.setCode(text);
        window.velkPlayground.run();
      }, code);
      await page.waitForFunction(
        ([what, size]) => document.getElementById(what).textContent.length >= size || document.body.dataset.state === 'done',
        stdout ? ['stdout', stdout.length] : ['stderr', stderr.length - 'Fatal error: interrupted\n'.length],
        { polling: 200 });
      shown = await runBy(page, () => page.click('#stop'));
    } else {
      await run(page, code);
      shown = await outputs(page);
    }
    if (stdout !== undefined) {
      assert.equal(shown.stdout.length, stdout.length, 'as much printed text');
      assert.ok(shown.stdout === stdout, 'the first 4 MiB, cut between two characters');
      assert.ok(!shown.stdout.includes('\uFFFD'));
    }
    if (stderr !== undefined) assert.ok(shown.stderr === stderr, 'the first 10,000 lines and the fatal line');
    assert.match(await page.locator('#note').textContent(), note);
    await run(page, AGAIN_SCRIPT);
    assert.deepEqual(await outputs(page), AGAIN);
  }, 90000);
}

// Runaway recursions of several shapes stop on the interpreter's own guard,
// not on the engine's stack (which would cost the worker).
const runawayCases = [
  { name: 'counting up', code: RUNAWAY_SCRIPT },
  { name: 'a function passing itself on', code: 'f = [p]{ p(p) } f(f)' },
  { name: 'two calls a level', code: 'f = [ ]{ f() f() }\nf()' },
  { name: 'in an argument', code: 'f = [n]{ puts(f(n)) } f(0)' },
];

for (const { name, code } of runawayCases) {
  check(`a runaway recursion, ${name}, stops with a stack overflow, and the next run works`, async () => {
    const page = await sharedPage();
    const result = await run(page, code);
    assert.equal(result.stopped, 'stack_overflow');
    assert.equal(result.restarted, false, 'stopped by the interpreter, the worker kept');
    assert.deepEqual(await outputs(page), { stdout: '', stderr: 'Fatal error: stack overflow\n', value: '' });
    // The fatal line has no place: nothing in the editor is marked.
    assert.deepEqual(await diagnosticView(page), {
      entries: [{ text: 'Fatal error: stack overflow\n', diagnostic: true, kind: 'error' }],
      marked: {},
      markers: {},
    });
    assert.equal(await state(page), 'done');
    await run(page, AGAIN_SCRIPT);
    assert.deepEqual(await outputs(page), AGAIN);
  });
}

check('Stop ends a long run at once; Ctrl-Enter then runs the next script', async () => {
  const page = await sharedPage();
  await page.evaluate((code) => {
    window.velkPlayground.setCode(code);
    window.stopTestRun = window.velkPlayground.run();
  }, SLOW_SCRIPT);
  assert.equal(await state(page), 'running');
  await page.waitForSelector('#stop:enabled');
  assert.ok(await page.locator('#run').isDisabled(), 'Run is disabled while running');
  await page.waitForFunction((text) => document.getElementById('stdout').textContent === text, SLOW_OUTPUT);
  const clicked = Date.now();
  const shown = await runBy(page, () => page.click('#stop'));
  const result = await page.evaluate(() => window.stopTestRun);
  assert.ok(Date.now() - clicked < 2000, `stopped after ${Date.now() - clicked} ms`);
  assert.equal(result.stopped, 'interrupted');
  assert.ok(shown.stderr.endsWith('Fatal error: interrupted\n'), JSON.stringify(shown.stderr));
  assert.equal(shown.stdout, SLOW_OUTPUT);
  assert.equal(shown.value, '');
  assert.ok(await page.locator('#stop').isDisabled());
  // The stopped worker was replaced: the next run works.
  await page.evaluate((code) => window.velkPlayground.setCode(code), AGAIN_SCRIPT);
  await page.click('.cm-content');
  assert.deepEqual(await runBy(page, () => page.keyboard.press('Control+Enter')), AGAIN);
  assert.equal(await page.evaluate(() => window.velkPlayground.getCode()), AGAIN_SCRIPT, 'Ctrl-Enter does not edit');
});

check('the time limit ends a long run after 5 s, and the next run works', async () => {
  const page = await sharedPage();
  const result = await run(page, SLOW_SCRIPT);
  assert.equal(result.stopped, 'time_limit');
  assert.ok(result.millis >= TIME_LIMIT_MS - 100 && result.millis < TIME_LIMIT_MS + 1500, `${result.millis} ms`);
  const shown = await outputs(page);
  assert.ok(shown.stderr.endsWith('Fatal error: time limit exceeded\n'), JSON.stringify(shown.stderr));
  assert.equal(shown.stdout, SLOW_OUTPUT);
  assert.equal(shown.value, '');
  assert.equal(await state(page), 'done');
  await run(page, AGAIN_SCRIPT);
  assert.deepEqual(await outputs(page), AGAIN);
});

// Browsers without JavaScript Promise Integration: the worker is served
// with WebAssembly.Suspending taken away, as such a browser would run it.
check('without stack switching, scripts run, and an overflow is caught and recovered from', async () => {
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.route('**/velk_worker.js', async (route) => {
    const response = await route.fetch();
    await route.fulfill({ response, body: `delete WebAssembly.Suspending;\n${await response.text()}` });
  });
  await page.goto(base);
  await page.waitForSelector('body[data-jspi]', { state: 'attached' });
  assert.equal(await page.evaluate(() => document.body.dataset.jspi), 'false');
  for (const name of exampleNames) {
    const code = readFileSync(join(examplesDir, `${name}.vlk`), 'utf8');
    await run(page, code);
    assert.deepEqual(await outputs(page), native(code), name);
  }
  for (let time = 0; time < 2; time++) {
    const result = await run(page, RUNAWAY_SCRIPT);
    assert.equal(result.stopped, 'stack_overflow');
    assert.deepEqual(await outputs(page), { stdout: '', stderr: 'Fatal error: stack overflow\n', value: '' });
    await run(page, AGAIN_SCRIPT);
    assert.deepEqual(await outputs(page), AGAIN);
  }
  await page.close();
});

// Text that a link has to carry: spaces, line feeds, &, #, %, +, = and
// letters beyond ASCII.
const LINKED_SCRIPT = 'puts("a & b # c = 100% + ", "naïve — ✓")\nputs(mathmul(6, 7))\n"x&run"\n';

check('a #code=...&run link opens the script and runs it', async () => {
  const page = await open(`#code=${encodeURIComponent(LINKED_SCRIPT)}&run`, { watch: true });
  assert.deepEqual(await page.evaluate(() => window.velkTestDone), native(LINKED_SCRIPT));
  assert.equal(await page.evaluate(() => window.velkPlayground.getCode()), LINKED_SCRIPT);
  await page.close();
});

check('a #code=... link without &run opens the script only', async () => {
  const page = await open(`#code=${encodeURIComponent(LINKED_SCRIPT)}`);
  assert.equal(await page.evaluate(() => window.velkPlayground.getCode()), LINKED_SCRIPT);
  assert.equal(await state(page), 'idle');
  assert.deepEqual(await outputs(page), { stdout: '', stderr: '', value: '' });
  await page.close();
});

check('Share gives the link to the current script, in the field and the clipboard', async () => {
  const page = await open();
  await page.evaluate((code) => window.velkPlayground.setCode(code), LINKED_SCRIPT);
  await page.click('#share');
  const expected = `${base}#code=${encodeURIComponent(LINKED_SCRIPT)}`;
  await page.waitForFunction((link) => document.getElementById('share-link').value === link, expected);
  assert.ok(await page.locator('#share-link').isVisible());
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected);
  await page.close();
  // The link opens the same script.
  const opened = await open(expected.slice(base.length));
  assert.equal(await opened.evaluate(() => window.velkPlayground.getCode()), LINKED_SCRIPT);
  await opened.close();
});

check('Share refuses a script too long for a link a browser opens', async () => {
  const page = await open();
  await page.evaluate((code) => window.velkPlayground.setCode(code), `puts("${'é'.repeat(400000)}")`);
  await page.click('#share');
  await page.waitForFunction(() => /too long for a link/.test(document.getElementById('status').textContent));
  assert.equal(await page.locator('#share-link').inputValue(), '');
  assert.equal(await page.evaluate(() => location.hash), '');
  await page.close();
});

check('a #code=...&run link followed during a run runs once that run ends', async () => {
  const page = await sharedPage();
  await page.evaluate((code) => {
    window.velkPlayground.setCode(code);
    window.velkPlayground.run();
  }, SLOW_SCRIPT);
  await page.waitForFunction((text) => document.getElementById('stdout').textContent === text, SLOW_OUTPUT);
  await page.evaluate((hash) => {
    location.hash = hash;
  }, `#code=${encodeURIComponent(AGAIN_SCRIPT)}&run`);
  await page.waitForFunction((text) => window.velkPlayground.getCode() === text, AGAIN_SCRIPT);
  await page.evaluate(() => {
    window.velkTestLinked = new Promise((resolve) => {
      let stops = 0;
      new MutationObserver((changes, observer) => {
        if (document.body.dataset.state !== 'done' || ++stops < 2) return;
        observer.disconnect();
        resolve(document.getElementById('stdout').textContent);
      }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
    });
  });
  await page.click('#stop');
  assert.equal(await page.evaluate(() => window.velkTestLinked), AGAIN.stdout);
  await page.evaluate(() => history.replaceState(null, '', location.pathname));
});

check('at 375 px wide the page does not scroll sideways and runs', async () => {
  const page = await open();
  await page.setViewportSize({ width: 375, height: 740 });
  const fits = () => page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(await fits() <= 375, `scrollWidth ${await fits()}`);
  const box = await page.locator('#run').boundingBox();
  assert.ok(await page.locator('#run').isVisible());
  assert.ok(box && box.x >= 0 && box.x + box.width <= 375, JSON.stringify(box));
  // Long lines of code, output and diagnostics stay in their panes.
  const long = `puts("${'wide '.repeat(60)}")\nputs(${'x'.repeat(200)})\n`;
  await page.evaluate((code) => window.velkPlayground.setCode(code), long);
  assert.deepEqual(await runBy(page, () => page.click('#run')), native(long));
  assert.ok(await fits() <= 375, `scrollWidth ${await fits()} after long lines`);
  await page.close();
});

check('a picture of the page after running an example', async () => {
  const page = await open();
  await page.selectOption('#examples', 'fib');
  await runBy(page, () => page.click('#run'));
  assert.ok(await page.locator('.cm-content .vk-call').count() > 0, 'the code is highlighted');
  // The editor's caret and focus ring are left out of the picture.
  await page.evaluate(() => document.activeElement?.blur());
  mkdirSync(dirname(screenshotPath), { recursive: true });
  await page.screenshot({ path: screenshotPath });
  await page.close();
});

check('the page asked for its own files only, and all of them were there', async () => {
  assert.ok(served.includes('/velk.wasm') && served.includes('/velk_worker.js'), 'the server saw the worker load');
  assert.deepEqual(foreign, []);
  assert.deepEqual(missing, []);
  assert.deepEqual(pageErrors, []);
});
