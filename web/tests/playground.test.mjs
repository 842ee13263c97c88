// velk web playground: browser tests. Serves a built playground folder on
// 127.0.0.1, drives it in headless Chromium through playwright-core and
// checks the page against the native velk binary on the same scripts: its
// outputs, diagnostics and editor marks, deep recursion and nesting (also
// where the browser has no stack switching), Stop and the time limit, links and Share, a
// narrow screen split between editor and output, the Help tab and the guide
// page, diagnostics' places, the script kept across reloads, undoing an
// example picked over edited code, the Format button against velk --format,
// the Content-Security-Policy and printed HTML staying text, and that it
// asks for nothing but its own files. Saves
// pictures of the page after a run, of the Help tab and of a narrow screen.
//
//   bash web/tests/run.sh [BUILD_WEB_DIR] [NATIVE_VELK]
// or, with node's test runner directly:
//   VELK_PLAYGROUND_DIR=build-web/playground VELK_NATIVE=build/velk \
//     node --test web/tests/playground.test.mjs
// Settings (all optional): VELK_PLAYGROUND_DIR (default build-web/playground),
// VELK_NATIVE (default build/velk), VELK_CHROMIUM (default: chromium on PATH),
// VELK_SCREENSHOT (default build-web/playground.png; the other pictures,
// playground-help.png and playground-narrow.png, go beside it).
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
const RUNAWAY_SCRIPT = 'f = [n]{ mathadd(f(mathadd(n, 1)), 1) } f(0)';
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
function native(code, options = []) {
  const file = join(scratch, `script${scratchCount++}.vlk`);
  writeFileSync(file, code);
  const run = spawnSync(nativeVelk, [...options, file], { encoding: 'utf8', timeout: 60000, maxBuffer: 256 * 1024 * 1024 });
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
let makeContext; // a fresh context (its own local storage), routed as `context`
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
  makeContext = async () => {
    const made = await browser.newContext({ viewport: { width: 1100, height: 700 }, colorScheme: 'light' });
    made.setDefaultTimeout(20000);
    await made.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base.slice(0, -1) });
    // Every request, the worker's too, passes here; what is not local fails.
    await made.route('**/*', (route) => {
      const url = route.request().url();
      if (url.startsWith(base)) return route.continue();
      foreign.push(url);
      return route.abort();
    });
    made.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(base) && !url.startsWith('data:') && !foreign.includes(url)) foreign.push(url);
    });
    return made;
  };
  context = await makeContext();
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh page at base + hash, its interpreter ready; with watch, its first
// run's outputs come as window.velkTestDone (see watchDone).
async function open(hash = '', { watch = false, within = context } = {}) {
  const page = await within.newPage();
  if (watch) await page.addInitScript(watchDone);
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') pageErrors.push(message.text());
  });
  await page.goto(base + hash);
  await page.waitForSelector('body[data-ready]', { state: 'attached' });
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

// More scripts compared with velk: deep recursion and nesting (neither
// takes the engine's own stack, about 1 MB, which a few thousand native
// levels would fill), and a lot of output, beyond ASCII, that reaches the
// page in many chunks.
const down = (depth) => `down = [n]{ if(n, { mathadd(1, down(mathsub(n, 1))) }, { 0 }) } down(${depth})`;
const deepCases = [
  { name: 'a 100,000-deep recursion', code: down(100000), value: '100000' },
  { name: 'a 300,000-deep recursion', code: down(300000), value: '300000' },
  // Nesting that is not a recursion of calls takes no engine stack at all.
  { name: '100,000 nested blocks', code: `${'{'.repeat(100000)} 7 ${'}'.repeat(100000)}`, value: '7' },
  {
    name: '60,000 lines of output',
    code: 'count = [n]{\n    puts("é ✓ line ", n)\n    if(n, { count(mathsub(n, 1)) }, { "done" })\n}\ncount(60000)\n',
    value: '"done"',
  },
];

for (const { name, code, value } of deepCases) {
  check(`${name}: outputs as velk's`, async () => {
    const page = await sharedPage();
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
    code: 'f = [n]{ nope mathadd(f(n), 1) } f(0)',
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

// A recursion whose call is its last act takes no room: one that never
// ends runs like an endless loop, until the time limit, as velk runs it.
check('an endless tail recursion runs until the time limit, and the next run works', async () => {
  const page = await sharedPage();
  const result = await run(page, 'puts("before") f = [ ]{ f() } f()');
  assert.equal(result.stopped, 'time_limit');
  assert.deepEqual(await outputs(page), { stdout: 'before\n', stderr: 'Fatal error: time limit exceeded\n', value: '' });
  await run(page, AGAIN_SCRIPT);
  assert.deepEqual(await outputs(page), AGAIN);
});

// The golden cases of a million-deep recursion and of 100,000 nested
// blocks, in the page as velk runs them, in a worker with JavaScript
// Promise Integration (stack switching) and in one without it. Chromium has
// shipped it, and no switch of this Chromium takes it away (the V8 flag
// went when it shipped; --disable-features=WebAssemblyJSPromiseIntegration
// leaves it on), so the second worker is served with it deleted, as a
// browser without it would run the module; the test shows it is gone there.
const limitDir = join(goldenDir, 'limit');
function limitCase(name) {
  const generator = join(limitDir, `${name}.gen`);
  const code = statSync(generator, { throwIfNoEntry: false })
    ? spawnSync('bash', [generator], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 }).stdout
    : readFileSync(join(limitDir, `${name}.vlk`), 'utf8');
  return { name, code, stdout: readFileSync(join(limitDir, `${name}.out`), 'utf8') };
}
const limitCases = ['countdown_million', 'nested_blocks_100k'].map(limitCase);
const STRIP_JSPI = 'delete WebAssembly.Suspending;\ndelete WebAssembly.promising;\n';

// A fresh page whose worker has stack switching (jspi) or not, shown from
// inside the worker.
async function openStackSwitching(jspi) {
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  if (!jspi) {
    await page.route('**/velk_worker.js', async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: STRIP_JSPI + await response.text() });
    });
  }
  const loaded = page.waitForEvent('worker');
  await page.goto(base);
  const worker = await loaded;
  await page.waitForSelector('body[data-ready]', { state: 'attached' });
  const api = await worker.evaluate(() => [typeof WebAssembly.Suspending, typeof WebAssembly.promising]);
  assert.deepEqual(api, jspi ? ['function', 'function'] : ['undefined', 'undefined'], 'the worker has stack switching or not');
  return page;
}

for (const jspi of [true, false]) {
  const where = jspi ? 'with stack switching' : 'without stack switching';
  check(`${where}: a million-deep recursion and 100,000 nested blocks give what velk gives`, async () => {
    const page = await openStackSwitching(jspi);
    for (const entry of limitCases) {
      const expected = native(entry.code);
      assert.equal(`${expected.stdout}${expected.value}\n`, entry.stdout, `${entry.name}: velk gives the golden output`);
      const result = await run(page, entry.code);
      assert.equal(result.stopped, 'none', entry.name);
      assert.equal(result.restarted, false, entry.name);
      assert.deepEqual(await outputs(page), expected, entry.name);
    }
    await page.close();
  });
}

check('without stack switching, the examples run, and an overflow is caught and recovered from', async () => {
  const page = await openStackSwitching(false);
  for (const name of exampleNames) {
    const code = readFileSync(join(examplesDir, `${name}.vlk`), 'utf8');
    await run(page, code);
    assert.deepEqual(await outputs(page), native(code), name);
  }
  for (let time = 0; time < 2; time++) {
    const result = await run(page, RUNAWAY_SCRIPT);
    assert.equal(result.stopped, 'stack_overflow');
    assert.equal(result.restarted, false);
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

// ---- teaching: help, places, the kept script, examples, links ----

const builtinNames = [...readFileSync(join(root, 'builtins/builtin_list.h'), 'utf8').matchAll(/^\s*X\((\w+),/gm)].map((m) => m[1]);
const cursor = (page) => page.evaluate(() => window.velkPlayground.cursor());
const code = (page) => page.evaluate(() => window.velkPlayground.getCode());

check('the Help tab says every built-in, links to the guide page, and a run shows the results again', async () => {
  const page = await sharedPage();
  assert.equal(builtinNames.length, 5);
  await page.click('#tab-help');
  assert.ok(await page.locator('#help').isVisible());
  assert.ok(await page.locator('#results').isHidden());
  assert.equal(await page.locator('#tab-help').getAttribute('aria-selected'), 'true');
  const described = await page.$$eval('#help dt code', (terms) => terms.map((term) => term.textContent.split('(')[0]));
  assert.deepEqual(described.sort(), [...builtinNames].sort());
  // The help's examples say what velk does with them.
  const shown = await page.$$eval('#help pre code', (blocks) => blocks.map((block) => block.textContent));
  assert.equal(native(shown[0]).value, '42');
  assert.equal(native(shown[1]).stdout, 'mathadd( 1, 2, )\n');
  assert.equal(await page.locator('#guide-link').getAttribute('href'), 'guide.html');
  await run(page, AGAIN_SCRIPT);
  assert.ok(await page.locator('#results').isVisible(), 'a run shows its results');
  assert.ok(await page.locator('#help').isHidden());
  // The arrow keys move between the tabs, as in any tab list.
  await page.focus('#tab-results');
  await page.keyboard.press('ArrowRight');
  assert.ok(await page.locator('#help').isVisible());
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-help');
  await page.keyboard.press('ArrowLeft');
  assert.ok(await page.locator('#results').isVisible());
});

check('the guide page is the guide, its links lead to its own headings, and back keeps the script', async () => {
  const own = await makeContext();
  const page = await open('', { within: own });
  await page.evaluate(() => window.velkPlayground.setCode('puts("mine")\n'));
  await page.click('#tab-help');
  await Promise.all([page.waitForURL(`${base}guide.html`), page.click('#guide-link')]);
  assert.equal(await page.locator('h1').textContent(), 'The velk language');
  const headings = readFileSync(join(root, 'docs/language.md'), 'utf8').match(/^#{2,3} /gm).length;
  assert.equal(await page.locator('h2, h3').count(), headings);
  const broken = await page.$$eval('a[href^="#"]', (links) => links.map((link) => link.getAttribute('href')).filter((href) => !document.getElementById(href.slice(1))));
  assert.deepEqual(broken, []);
  await Promise.all([page.waitForURL(base), page.click('text=back to the playground')]);
  await page.waitForSelector('body[data-ready]', { state: 'attached' });
  assert.equal(await code(page), 'puts("mine")\n');
  await own.close();
});

// Each placed diagnostic shows the place velk --locate gives it, and a click
// on it moves the cursor there (the column counted in bytes by velk, in
// characters by the editor).
check('a diagnostic shows its LINE:COLUMN, and clicking it moves the cursor there', async () => {
  const page = await sharedPage();
  const script = 'puts("é") nope\n  foo(1)\nputs(mathadd("a", 1))\n';
  await run(page, script);
  assert.equal((await outputs(page)).stderr, native(script).stderr, 'the places add no text');
  const located = native(script, ['--locate']).stderr.split('\n').filter(Boolean)
    .map((line) => /^[^:]*:(\d+):(\d+): /.exec(line).slice(1).join(':'));
  assert.deepEqual(located, ['1:12', '2:3', '3:6']);
  const places = page.locator('#stderr .diagnostic .place');
  const drawn = await places.evaluateAll((buttons) => buttons.map((button) => getComputedStyle(button, '::before').content));
  assert.deepEqual(drawn, located.map((place) => `"${place}"`));
  const expected = [{ line: 1, column: 11 }, { line: 2, column: 3 }, { line: 3, column: 6 }];
  for (const index of [1, 0, 2]) {
    await places.nth(index).click();
    assert.deepEqual(await cursor(page), expected[index]);
  }
  // The keyboard reaches a place too.
  await places.nth(0).click();
  await places.nth(1).focus();
  await page.keyboard.press('Enter');
  assert.deepEqual(await cursor(page), expected[1]);
});

// Each diagnostic shows the calls running, as velk --backtrace writes them
// after it (places as LINE:COLUMN), drawn below its line from an attribute,
// so that #stderr stays what velk writes; a named error says what the name
// holds, and a fatal line shows the calls it stopped.
check('a diagnostic shows its backtrace below it, and #stderr stays what velk writes', async () => {
  const page = await sharedPage();
  const script = 'half = [n]{ mathsub(n, "one") }\ntwice = [f, x]{ f(f(x)) }\ntwice(half, 8)\nbad = [n]{ n(1) }\nbad(3)\nnope\n';
  await run(page, script);
  assert.equal((await outputs(page)).stderr, native(script).stderr);
  // velk --backtrace's lines, each run of them after the line it follows.
  const file = join(scratch, 'traced.vlk');
  writeFileSync(file, script);
  const traced = spawnSync(nativeVelk, ['--backtrace', file], { encoding: 'utf8' }).stderr;
  const expected = [];
  for (const line of traced.split('\n').filter(Boolean)) {
    if (line.startsWith('  ')) expected[expected.length - 1] += `${line.split(`(${file}:`).join('(')}\n`;
    else expected.push('');
  }
  assert.deepEqual(expected, ['  in f (2:19)\n  in twice (3:1)\n', '  in f (2:17)\n  in twice (3:1)\n',
    "  'n' holds 3, not a function\n  in bad (5:1)\n", "  'nope' is not bound\n"]);
  const lines = page.locator('#stderr .diagnostic');
  assert.deepEqual(await lines.evaluateAll((all) => all.map((line) => line.dataset.trace || '')), expected);
  const drawn = await lines.evaluateAll((all) => all.map((line) => getComputedStyle(line, '::after').content));
  // A style sheet's string writes a line feed as "\a ".
  assert.deepEqual(drawn, expected.map((trace) => `"${trace.replace(/\n/g, '\\a ')}"`));
  const box = await lines.nth(0).boundingBox();
  assert.ok(box.height > (await lines.nth(3).boundingBox()).height, 'the backtrace takes lines of its own');
  mkdirSync(dirname(screenshotPath), { recursive: true });
  await page.screenshot({ path: join(dirname(screenshotPath), 'playground-backtrace.png') });
  await run(page, 'f = [n]{ mathadd(f(n), 1) }\nf(1)\n');
  const fatal = await lines.evaluateAll((all) => all.map((line) => [line.textContent, line.dataset.trace]));
  assert.equal(fatal.length, 1);
  assert.equal(fatal[0][0], 'Fatal error: stack overflow\n');
  assert.match(fatal[0][1], /^  in f \(1:18\)\n  in f \(1:18\)\n  \.\.\. [\d,]+ more calls of f\n  in f \(2:1\)\n$/);
});

check('the script is kept across reloads; a link opens its own script and, once edited, leaves the address bar', async () => {
  const own = await makeContext();
  const page = await open('', { within: own });
  const first = await code(page);
  assert.equal(first, readFileSync(join(examplesDir, 'hello.vlk'), 'utf8'), 'a first visit opens hello');
  assert.equal(await page.inputValue('#examples'), 'hello');
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\nputs("kept")');
  const typed = `${first}\nputs("kept")`;
  assert.equal(await code(page), typed);
  await page.reload();
  await page.waitForSelector('body[data-ready]', { state: 'attached' });
  assert.equal(await code(page), typed);
  assert.equal(await page.inputValue('#examples'), '');
  // A link shows its script over the kept one, opened or followed, and
  // leaves the kept one as it was until its own is edited.
  await page.evaluate((hash) => {
    location.hash = hash;
  }, `#code=${encodeURIComponent(AGAIN_SCRIPT)}`);
  await page.waitForFunction((text) => window.velkPlayground.getCode() === text, AGAIN_SCRIPT);
  await page.close();
  const linked = await open(`#code=${encodeURIComponent(LINKED_SCRIPT)}`, { within: own });
  assert.equal(await code(linked), LINKED_SCRIPT);
  const other = await open('', { within: own });
  assert.equal(await code(other), typed);
  await other.close();
  await linked.click('.cm-content');
  await linked.keyboard.press('Control+Home');
  await linked.keyboard.type('x = 1 ');
  assert.equal(await linked.evaluate(() => location.hash), '', 'the link no longer holds the script');
  await linked.reload();
  await linked.waitForSelector('body[data-ready]', { state: 'attached' });
  assert.equal(await code(linked), `x = 1 ${LINKED_SCRIPT}`);
  await own.close();
});

check('a browser that will not keep the script says so, and the page works on', async () => {
  const own = await makeContext();
  await own.addInitScript(() => {
    Storage.prototype.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
  });
  const page = await open('', { within: own });
  for (const text of ['puts("one")', 'puts("two")']) {
    await page.evaluate((script) => window.velkPlayground.setCode(script), text);
    await page.waitForFunction(() => /would not keep this script/.test(document.getElementById('status').textContent));
    await page.evaluate(() => window.velkPlayground.run());
  }
  assert.deepEqual(await outputs(page), { stdout: 'two\n', stderr: '', value: '1' });
  await own.close();
});

// ---- the Format button: what `velk --format` gives ----

// The command line's golden cases of --format, each given natively to
// `velk --format NAME`: [{ name, code, stdout, stderr, status }].
function formatCases() {
  const folder = join(goldenDir, 'command_line');
  return readdirSync(folder)
    .filter((name) => /^format_.*\.vlk$/.test(name))
    .sort()
    .map((name) => {
      const run = spawnSync(nativeVelk, ['--format', name], { cwd: folder, encoding: 'utf8', timeout: 60000 });
      if (run.error) throw run.error;
      return { name, code: editorText(join(folder, name)), stdout: run.stdout, stderr: run.stderr, status: run.status };
    })
    .filter((entry) => entry.code !== null);
}

// Formats by ACTION (a click, a key) and waits for the format to end.
async function formatBy(page, action) {
  await action();
  await page.waitForSelector('body[data-state="formatted"]', { state: 'attached' });
}

// The diagnostic lines of #stderr as velk writes them, NAME:LINE:COLUMN: put back.
const placedDiagnostics = (page, name) => page.$$eval('#stderr > .diagnostic', (lines, file) => lines.map((line) =>
  (line.dataset.line ? `${file}:${line.dataset.line}:${line.dataset.column}: ` : '') + line.textContent), name);

const ways = [
  ['the Format button', (page) => page.click('#format')],
  ['Shift-Alt-F in the editor', async (page) => {
    await page.click('.cm-content');
    await page.keyboard.press('Shift+Alt+KeyF');
  }],
];

check('the Format button gives what velk --format gives, as one edit that undo takes back', async () => {
  const formatted = formatCases().filter((entry) => entry.status === 0);
  assert.ok(formatted.length >= 3, 'the golden cases of --format are there');
  const page = await sharedPage();
  for (const [index, entry] of formatted.entries()) {
    const [way, action] = ways[index % ways.length];
    const message = `${entry.name} by ${way}`;
    await page.evaluate((text) => window.velkPlayground.setCode(text), entry.code);
    await formatBy(page, () => action(page));
    assert.equal(await code(page), entry.stdout, message);
    assert.equal(await page.locator('#stderr').textContent(), '', message);
    assert.notEqual(entry.stdout, entry.code, `${entry.name} changes when formatted`);
    // One undo brings the script back as it was, one redo the formatted text.
    await page.click('.cm-content');
    await page.keyboard.press('Control+z');
    assert.equal(await code(page), entry.code, `${message}: undo`);
    await page.keyboard.press('Control+Shift+KeyZ');
    assert.equal(await code(page), entry.stdout, `${message}: redo`);
  }
  // The formatted script runs as the one it came from.
  const layout = formatted.find((entry) => entry.name === 'format_layout.vlk') || formatted[0];
  await page.evaluate((text) => window.velkPlayground.setCode(text), layout.code);
  assert.deepEqual(await page.evaluate(() => window.velkPlayground.format()), { formatted: true, stderr: '', restarted: false });
  assert.deepEqual(await runBy(page, () => page.click('#run')), native(layout.code));
});

check('a script with syntax errors is left as it is, its diagnostics shown and marked as a run shows them', async () => {
  const broken = formatCases().filter((entry) => entry.status !== 0);
  assert.ok(broken.length > 0, 'a golden case of --format has syntax errors');
  const page = await sharedPage();
  for (const entry of broken) {
    await page.evaluate((text) => window.velkPlayground.setCode(text), entry.code);
    await formatBy(page, () => page.click('#format'));
    assert.equal(await code(page), entry.code, entry.name);
    assert.equal(await page.locator('#status').textContent(), 'Not formatted: see Diagnostics.');
    assert.deepEqual(await placedDiagnostics(page, entry.name), entry.stderr.split(/(?<=\n)/), entry.name);
    const formatView = await diagnosticView(page);
    assert.ok(formatView.entries.every((line) => line.kind === 'error'), entry.name);
    // A run of the same text shows the same lines, with the same marks.
    await run(page, entry.code);
    const runView = await diagnosticView(page);
    assert.deepEqual(formatView, runView, entry.name);
    assert.ok(Object.keys(runView.marked).length > 0, `${entry.name}: the editor marks its lines`);
  }
});

// The formatter nests on no stack (its reader, writer and fingerprint work
// from lists in the module's memory): a script nested far deeper than the
// engine's stack would hold is formatted in the page as velk formats it.
check('a script nested 20,000 blocks deep is formatted as velk formats it', async () => {
  const page = await sharedPage();
  const deep = `${'{'.repeat(20000)}${'}'.repeat(20000)}\n`;
  const nativeFormat = spawnSync(nativeVelk, ['--format', '-'], { input: deep, encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.equal(nativeFormat.status, 0);
  await page.evaluate((text) => window.velkPlayground.setCode(text), deep);
  const result = await page.evaluate(() => window.velkPlayground.format());
  assert.equal(result.formatted, true, result.stderr);
  assert.equal(await code(page), nativeFormat.stdout);
  await run(page, AGAIN_SCRIPT);
  assert.deepEqual(await outputs(page), AGAIN);
});

check('picking an example over edited code offers to undo it; over an example it does not', async () => {
  const page = await sharedPage();
  const fib = readFileSync(join(examplesDir, 'fib.vlk'), 'utf8');
  const hello = readFileSync(join(examplesDir, 'hello.vlk'), 'utf8');
  const mine = 'mine = "my own"\n';
  await page.evaluate((text) => window.velkPlayground.setCode(text), mine);
  await page.selectOption('#examples', 'fib');
  assert.equal(await code(page), fib);
  assert.ok(await page.locator('#replaced').isVisible());
  assert.match(await page.locator('#replaced').textContent(), /fib replaced your script/);
  await page.click('#undo');
  assert.equal(await code(page), mine);
  assert.ok(await page.locator('#replaced').isHidden());
  assert.equal(await page.inputValue('#examples'), '');
  // The offer goes once the example is edited.
  await page.selectOption('#examples', 'fib');
  assert.ok(await page.locator('#replaced').isVisible());
  await page.click('.cm-content');
  await page.keyboard.type('1 ');
  assert.ok(await page.locator('#replaced').isHidden());
  // One example over another, or over an empty editor, is no loss.
  for (const start of [hello, '  \n']) {
    await page.evaluate((text) => window.velkPlayground.setCode(text), start);
    await page.selectOption('#examples', 'fib');
    assert.ok(await page.locator('#replaced').isHidden(), JSON.stringify(start));
  }
});

check('the Share box and the link in the address bar go once the code changes', async () => {
  const page = await open();
  await page.evaluate((text) => window.velkPlayground.setCode(text), LINKED_SCRIPT);
  await page.click('#share');
  await page.waitForFunction(() => document.getElementById('share-link').value !== '');
  assert.ok(await page.locator('#share-box').isVisible());
  assert.notEqual(await page.evaluate(() => location.hash), '');
  await page.click('.cm-content');
  await page.keyboard.type('z');
  assert.ok(await page.locator('#share-box').isHidden());
  assert.equal(await page.locator('#share-link').inputValue(), '');
  assert.equal(await page.evaluate(() => location.hash), '');
  assert.equal(await page.locator('#status').textContent(), '', 'the old link is not said to be copied');
  await page.close();
});

// At 375 px the editor and the results share the screen: after a run, the
// output is on screen without scrolling the page, which does not scroll.
for (const height of [667, 740]) {
  check(`at 375 x ${height} px the output shows below the editor without scrolling`, async () => {
    const page = await open();
    await page.setViewportSize({ width: 375, height });
    const fib = readFileSync(join(examplesDir, 'fib.vlk'), 'utf8');
    await page.evaluate((text) => window.velkPlayground.setCode(text), fib);
    await runBy(page, () => page.click('#run'));
    const boxes = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return { editor: box('editor'), stdout: box('stdout'), scroll: document.documentElement.scrollHeight, height: innerHeight, y: scrollY };
    });
    assert.equal(boxes.y, 0);
    assert.ok(boxes.scroll <= boxes.height, `the page is ${boxes.scroll} px high`);
    assert.ok(boxes.editor.height >= 96, `an editor ${boxes.editor.height} px high`);
    assert.ok(boxes.stdout.top >= boxes.editor.bottom, 'the output is below the editor');
    assert.ok(boxes.stdout.top + 40 <= boxes.height, `the output starts at ${boxes.stdout.top}`);
    assert.ok(await page.locator('#stdout').isVisible());
    await page.click('#tab-help');
    assert.ok(await page.locator('#help').isVisible());
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight <= innerHeight));
    await page.close();
  });
}

// The page runs scripts that arrive in links: only its own files may run as
// scripts, and whatever a script prints stays text.
check('the Content-Security-Policy allows only the page\'s own scripts, worker and WebAssembly', async () => {
  // A page of its own: the browser logs the violations this test makes as
  // errors, which on the other pages fail the last test.
  const page = await context.newPage();
  await page.goto(base);
  const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  const directives = Object.fromEntries(policy.split(';').map((part) => part.trim().split(/\s+/)).map(([name, ...values]) => [name, values]));
  assert.deepEqual(directives['default-src'], ["'none'"]);
  assert.deepEqual(directives['script-src'], ["'self'", "'wasm-unsafe-eval'"]);
  assert.deepEqual(directives['worker-src'], ["'self'"]);
  assert.deepEqual(directives['connect-src'], ["'self'"]);
  assert.deepEqual(directives['base-uri'], ["'none'"]);
  // The browser holds the page to it: neither an inline script nor an
  // inline handler runs.
  const blocked = await page.evaluate(async () => {
    const seen = [];
    const listener = (event) => seen.push(event.violatedDirective);
    document.addEventListener('securitypolicyviolation', listener);
    const script = document.createElement('script');
    script.textContent = 'window.velkInline = 1';
    document.body.append(script);
    const image = document.createElement('div');
    image.innerHTML = '<img src="data:," onload="window.velkInline = 2">';
    document.body.append(image);
    await new Promise((resolve) => setTimeout(resolve, 300));
    script.remove();
    image.remove();
    document.removeEventListener('securitypolicyviolation', listener);
    return { ran: window.velkInline, seen };
  });
  assert.equal(blocked.ran, undefined);
  assert.ok(blocked.seen.length >= 2 && blocked.seen.every((directive) => directive.startsWith('script-src')), JSON.stringify(blocked.seen));
  await page.close();
});

check('a script that prints HTML: every output shows it as text, and none of it becomes markup', async () => {
  const page = await sharedPage();
  // A string cannot hold a double quote, so the attributes take single ones.
  const markup = "<img src='/injected.png' onerror='window.velkInjected = 1'><b>bold</b><script>window.velkInjected = 2</script>&amp;";
  const script = `puts("${markup}")\nf = [ ]{ "</pre><p>p</p>" }\nputs(f, mathadd("<i>", 1))\n"${markup}"\n`;
  await run(page, script);
  const expected = native(script);
  assert.ok(expected.stdout.includes('<b>bold</b>') && expected.value.includes('<script>'));
  assert.deepEqual(await outputs(page), expected);
  const elements = await page.evaluate(() => ({
    stdout: document.querySelectorAll('#stdout *').length,
    value: document.querySelectorAll('#value *').length,
    stderr: [...document.querySelectorAll('#stderr *')].filter((node) => !node.matches('.diagnostic, .diagnostic > .place')).length,
    injected: window.velkInjected,
  }));
  assert.deepEqual(elements, { stdout: 0, value: 0, stderr: 0, injected: undefined });
  assert.ok(!served.includes('/injected.png'));
});

check('pictures of the Help tab at 1280 px and of a narrow screen', async () => {
  const own = await makeContext();
  const page = await open('', { within: own });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.selectOption('#examples', 'functions_as_values');
  await page.click('#tab-help');
  await page.evaluate(() => document.activeElement?.blur());
  mkdirSync(dirname(screenshotPath), { recursive: true });
  await page.screenshot({ path: join(dirname(screenshotPath), 'playground-help.png') });
  await page.setViewportSize({ width: 375, height: 740 });
  const fib = readFileSync(join(examplesDir, 'fib.vlk'), 'utf8');
  await page.evaluate((text) => window.velkPlayground.setCode(text), `${fib}show(mathadd(n, 1))\n`);
  await runBy(page, () => page.click('#run'));
  await page.evaluate(() => document.activeElement?.blur());
  await page.screenshot({ path: join(dirname(screenshotPath), 'playground-narrow.png') });
  await own.close();
});

check('a picture of the page after running an example', async () => {
  const own = await makeContext();
  const page = await open('', { within: own });
  await page.selectOption('#examples', 'fib');
  await runBy(page, () => page.click('#run'));
  assert.ok(await page.locator('.cm-content .vk-call').count() > 0, 'the code is highlighted');
  // The editor's caret and focus ring are left out of the picture.
  await page.evaluate(() => document.activeElement?.blur());
  mkdirSync(dirname(screenshotPath), { recursive: true });
  await page.screenshot({ path: screenshotPath });
  await own.close();
});

check('the page asked for its own files only, and all of them were there', async () => {
  assert.ok(served.includes('/velk.wasm') && served.includes('/velk_worker.js'), 'the server saw the worker load');
  assert.deepEqual(foreign, []);
  assert.deepEqual(missing, []);
  assert.deepEqual(pageErrors, []);
});
