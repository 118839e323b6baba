// Lays out the page around the built program: node build_page.mjs WEB_DIR PAGE_DIR.
// Copies the page's own files from WEB_DIR and writes the service worker with the list of
// every file the page needs and a cache name made from their contents, so that a new build
// is a new cache and an unchanged one keeps the player's copy.
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';

const [webDir, pageDir] = process.argv.slice(2);
if (!webDir || !pageDir) {
  console.error('usage: node build_page.mjs WEB_DIR PAGE_DIR');
  process.exit(2);
}
const own = ['index.html', 'page.js', 'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png'];
const program = ['game.js', 'game.wasm', 'game.data'];
mkdirSync(join(pageDir, 'icons'), { recursive: true });
for (const f of own) copyFileSync(join(webDir, f), join(pageDir, f));
for (const f of program) {
  if (!existsSync(join(pageDir, f))) {
    console.error(`build_page: ${join(pageDir, f)} is missing; build the program first`);
    process.exit(1);
  }
}
const files = [...own, ...program];
const hash = createHash('sha256');
for (const f of files) hash.update(f).update(readFileSync(join(pageDir, f)));
const cache = 'skyward-' + hash.digest('hex').slice(0, 16);
const worker = readFileSync(join(webDir, 'sw.js'), 'utf8')
  .replace('__CACHE__', JSON.stringify(cache))
  .replace('__FILES__', JSON.stringify(['./', ...files]));
writeFileSync(join(pageDir, 'sw.js'), worker);
console.log(`build_page: ${pageDir} (${files.length + 1} files, cache ${cache})`);
