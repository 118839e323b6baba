// The page's size on the wire: serves PAGE_DIR as `make web-serve` does and fetches every
// file the service worker keeps (the whole page a player downloads once), gzip accepted,
// counting the bytes that cross the connection. node page_size.mjs [PAGE_DIR]
import { spawn } from 'node:child_process';
import { get } from 'node:http';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const pageDir = resolve(process.argv[2] || join(here, '../build/web'));
const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8');
const files = JSON.parse(/const FILES = (\[.*?\]);/s.exec(worker)[1]).concat(['sw.js']);

const server = spawn(process.execPath, [join(here, 'serve.mjs'), pageDir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((ok) => {
  let text = '';
  server.stdout.on('data', (c) => {
    text += c;
    const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(text);
    if (m) ok(m[0]);
  });
});
const fetchRaw = (url) => new Promise((ok, fail) => {
  get(url, { headers: { 'Accept-Encoding': 'gzip' } }, (res) => {
    let bytes = 0;
    res.on('data', (c) => { bytes += c.length; });
    res.on('end', () => ok({ status: res.statusCode, bytes, type: res.headers['content-type'],
                             raw: +res.headers['x-content-size'] || bytes }));
  }).on('error', fail);
});
let total = 0, raw = 0;
for (const f of files) {
  const r = await fetchRaw(base + (f === './' ? '' : f));
  if (r.status !== 200) { console.error(`${f}: HTTP ${r.status}`); process.exitCode = 1; }
  total += r.bytes;
  raw += r.raw;
  console.log(`${String(r.bytes).padStart(9)}  ${String(r.raw).padStart(9)}  ${f}  (${r.type})`);
}
console.log(`${String(total).padStart(9)}  ${String(raw).padStart(9)}  bytes in all, on the wire (gzip) and unpacked: ${(total / 1024).toFixed(0)} KiB transferred`);
server.kill();
