// Serves the built page on this machine only: node serve.mjs [PAGE_DIR] [PORT].
// 127.0.0.1, the MIME types a browser insists on (application/wasm above all), gzip where
// the browser takes it, no caching by the browser itself (the service worker keeps the
// files), and nothing outside PAGE_DIR.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

const root = resolve(process.argv[2] || 'build/web');
const port = Number(process.argv[3] || process.env.PORT || 8080);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.css': 'text/css; charset=utf-8',
};
const compressed = new Map();  // path -> { mtime, body }

async function body(path, mtime) {
  const hit = compressed.get(path);
  if (hit && hit.mtime === mtime) return hit.body;
  const gz = gzipSync(await readFile(path), { level: 9 });
  compressed.set(path, { mtime, body: gz });
  return gz;
}

const server = createServer(async (req, res) => {
  try {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    const info = await stat(file).catch(() => null);
    if (!info || !info.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const headers = {
      'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    };
    let data;
    headers['X-Content-Size'] = info.size;  // the loading bar counts the bytes as they unpack
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      data = await body(file, info.mtimeMs);
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
    } else {
      data = await readFile(file);
    }
    headers['Content-Length'] = data.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : data);
  } catch (e) {
    res.writeHead(500, { 'Content-Type': 'text/plain' }).end('server error\n');
  }
});
server.listen(port, '127.0.0.1', () => {
  console.log(`Skyward's page: http://127.0.0.1:${server.address().port}/ (serving ${root}; Ctrl-C stops)`);
});
