// velk web playground: times a script in the playground, in headless
// Chromium, as the page times a run (the worker's call into the module,
// parse included), and prints each run's milliseconds and their median.
//
//   node web/tools/time_in_browser.mjs PLAYGROUND_DIR SCRIPT.vlk [RUNS] [-- CHROMIUM_FLAG...]
//
// RUNS defaults to 5. Each run is a fresh interpreter in the same worker,
// as the Run button gives; with VELK_TIME_FRESH=1 each is the first run of
// a page of its own, whose worker has just compiled the module. The browser is VELK_CHROMIUM, else
// /usr/bin/chromium; flags after -- go to it (--js-flags=... for V8).
// Compare with the native binary: `/usr/bin/time -f %e velk SCRIPT.vlk`.
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, resolve, sep } from 'node:path';
import { chromium } from 'playwright-core';

const [dirArgument, scriptPath, runsArgument, ...rest] = process.argv.slice(2);
if (!dirArgument || !scriptPath) {
  console.error('usage: node web/tools/time_in_browser.mjs PLAYGROUND_DIR SCRIPT.vlk [RUNS] [-- CHROMIUM_FLAG...]');
  process.exit(2);
}
const dir = resolve(dirArgument);
const code = readFileSync(scriptPath, 'utf8');
const runs = Number(runsArgument && runsArgument !== '--' ? runsArgument : 5);
const flags = rest.includes('--') ? rest.slice(rest.indexOf('--') + 1) : runsArgument === '--' ? rest : [];

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://localhost').pathname;
  const file = resolve(dir, `.${path.endsWith('/') ? `${path}index.html` : path}`);
  try {
    if (!file.startsWith(dir + sep) || !statSync(file).isFile()) throw new Error('not here');
    response.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const base = `http://127.0.0.1:${server.address().port}/`;

const args = ['--disable-gpu', ...flags];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: process.env.VELK_CHROMIUM || '/usr/bin/chromium', args });
try {
  const fresh = process.env.VELK_TIME_FRESH === '1';
  const open = async () => {
    const opened = await browser.newPage();
    await opened.goto(base);
    await opened.waitForSelector('body[data-state="idle"]', { state: 'attached' });
    return opened;
  };
  let page = await open();
  const times = [];
  for (let index = 0; index < runs; ++index) {
    if (fresh && index > 0) {
      await page.close();
      page = await open();
    }
    const result = await page.evaluate((text) => {
      window.velkPlayground.setCode(text);
      return window.velkPlayground.run();
    }, code);
    times.push(result.millis);
    const stopped = result.stopped === 'none' ? '' : ` (stopped: ${result.stopped})`;
    console.log(`run ${index + 1}: ${result.millis.toFixed(1)} ms${stopped}`);
  }
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`median of ${runs}: ${sorted[Math.floor(runs / 2)].toFixed(1)} ms`);
} finally {
  await browser.close();
  server.close();
}
