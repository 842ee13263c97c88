// velk web playground: prints what the playground weighs for a visitor, the
// JavaScript and WebAssembly files of the output folder summed raw and each
// compressed with gzip -9, and fails when the compressed total is over the
// budget (500 KB; KB = 1024 bytes).
//   node report_size.mjs FOLDER [--limit KB]
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync, constants } from 'node:zlib';

const args = process.argv.slice(2);
let limit = 500;
const limitAt = args.indexOf('--limit');
if (limitAt >= 0) {
  limit = Number(args[limitAt + 1]);
  args.splice(limitAt, 2);
}
const folder = args[0];
if (!folder || args.length !== 1 || !(limit > 0)) {
  console.error('usage: node report_size.mjs FOLDER [--limit KB]');
  process.exit(2);
}

const files = readdirSync(folder, { withFileTypes: true })
  .filter((entry) => entry.isFile() && /\.(js|wasm)$/.test(entry.name))
  .map((entry) => entry.name)
  .sort();
if (files.length === 0) {
  console.error(`report_size: no .js or .wasm file in ${folder}`);
  process.exit(2);
}

let raw = 0;
let compressed = 0;
for (const name of files) {
  const bytes = readFileSync(join(folder, name));
  raw += bytes.length;
  compressed += gzipSync(bytes, { level: constants.Z_BEST_COMPRESSION }).length;
}

const kb = (bytes) => (bytes / 1024).toFixed(1);
console.log(`playground: JavaScript + WebAssembly = ${kb(compressed)} KB compressed (gzip -9), ${kb(raw)} KB raw`);
if (compressed > limit * 1024) {
  console.error(`report_size: ${kb(compressed)} KB compressed is over the ${limit} KB budget (${files.join(', ')})`);
  process.exit(1);
}
