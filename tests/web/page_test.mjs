// Skyward's page in a real browser: Debian's Chromium, headless, driven by playwright-core
// (never a browser download). node page_test.mjs PAGE_DIR
//
// One player's afternoon, in order, on one browser profile (its IndexedDB and its service
// worker carry over from step to step, as on a phone):
//   1. the page loads with no console error, the canvas at the device's pixel ratio;
//   2. the gate passes to the menu; taps on the canvas at the menu buttons open mode 1 and
//      start level 1 (touch emulation); the first tap starts the sound;
//   3. the autopilot (?autopilot) flies level 1 to the complete panel; screenshots over
//      several frames of the flight show sky, terrain and the HUD, and one at the end the
//      complete panel;
//   4. a reload finds "Level", "unlocked" and "TotalEarning" as the win left them;
//   5. in level 2, without a sensor the control panel says tilt is unavailable; then
//      device-orientation events bank the plane the way the desktop's tilt axes (the arrow
//      keys) do;
//   6. the page hidden pauses the level, shown again (past the app-open ad a return may bring)
//      it has the focus back; the pause panel
//      re-centres the tilt, and the level resumes;
//   7. with the network cut, the page loads from the service worker's cache and plays;
//   8. turned upright the canvas follows and the page asks to turn the phone; on fresh
//      profiles: no WebGL2, a program that cannot load, storage refused, the first tap's
//      request for full screen.
// Every wait is for a state the page publishes (window.sky), never a fixed sleep: the page
// runs on wall time on a machine that may be loaded. Full-screen ads (the app-open ad, the
// interstitials) come on the game's own timers and hold the game still: the test closes
// them as a player would, or waits out one about to close by itself.
// Each check prints one line; the exit code is the number of failed checks (2 for a set-up
// problem). Screenshots go to PAGE_DIR/../web-test/.
import { spawn } from 'node:child_process';
import { mkdirSync, existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PNG } from './png.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pageDir = resolve(process.argv[2] || join(here, '../../build/web'));
const shots = resolve(pageDir, '../web-test');
mkdirSync(shots, { recursive: true });
const WIDTH = 800, HEIGHT = 450;  // a phone's landscape screen in CSS pixels

function findChromium() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && existsSync(p)) return p;
  }
  return null;
}

// ---- the server ----------------------------------------------------------------------------

function startServer() {
  return new Promise((ok, fail) => {
    const server = spawn(process.execPath, [join(here, '../../web/serve.mjs'), pageDir, '0'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) ok({ server, url: m[0] });
    });
    server.on('exit', (code) => fail(new Error('the page server stopped (' + code + ')')));
  });
}

// ---- checks --------------------------------------------------------------------------------

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ' - ' + detail : ''}`);
  if (!ok) failures++;
  return ok;
}

const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));
const state = (page) => page.evaluate(() => window.sky.state());
const stateOrNull = (page) => page.evaluate(() => window.sky && window.sky.state()).catch(() => null);

// The full-screen ad over the game in a state (the app-open ad, an interstitial; not the
// consent form, a dialog of the game's own flow), or null.
const adOf = (s) => (s && s.overlays.find((o) => o.fullScreen && o.kind !== 'consent')) || null;

// Polls the page until `predicate(arg)` holds there (the page runs on wall time: every wait is
// for a state it publishes, never a fixed sleep). With `ads`, a full-screen ad that comes up
// meanwhile is dealt with as a player would (closeAds) and the wait goes on.
async function until(page, what, predicate, arg, timeout, { ads = false, quiet = false } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await page.evaluate(predicate, arg).catch(() => false)) return true;
    if (ads && adOf(await stateOrNull(page))) {
      await closeAds(page);
      continue;
    }
    if (Date.now() > deadline) break;
    await pause(100);
  }
  if (!quiet) console.log(`  (waited ${timeout / 1000} s for ${what}; state: ${JSON.stringify(await stateOrNull(page))})`);
  return false;
}

const started = (page, timeout = 60000) =>
  until(page, 'the game to start', () => window.sky && window.sky.started(), null, timeout);
// The scene `name` is up. With `ads`, full-screen ads on the way are closed by touch; without,
// they are waited out (the gate's wait: the page must not have been touched before the menu).
const inScene = (page, name, timeout, ads = false) =>
  until(page, 'the scene ' + name, (n) => window.sky.state().scene === n, name, timeout, { ads });
const isShown = (path) => { const r = window.sky.rect(path); return !!(r && r.active); };
const active = async (page, path) => !!(await page.evaluate((p) => window.sky.rect(p), path) || {}).active;
const levelsShown = () => { const r = window.sky.rect('Canvas/LevelSelection1/Level1'); return !!(r && r.active); };
// Play has been taken: the loading screen is up, or the level already.
const loading = () => {
  const r = window.sky.rect('Canvas/LoadingPanel');
  return window.sky.state().scene !== 'MainAeroPlane' || !!(r && r.active);
};
const shown = (page, path, timeout = 20000) => until(page, path + ' to show', isShown, path, timeout, { ads: true });
// `n` more frames of the page have run (each one has taken the input that came before it).
const frames = async (page, n = 3) => {
  const f0 = (await state(page)).frames;
  return until(page, n + ' frames', (f) => window.sky.state().frames >= f, f0 + n, 20000);
};
// `seconds` more of game time (it stands still while the level is paused or an ad is up).
const gameSeconds = async (page, seconds) => {
  const t0 = (await state(page)).gameTime;
  return until(page, seconds + ' s of game time', (t) => window.sky.state().gameTime >= t, t0 + seconds, 60000 + seconds * 4000);
};

// An ad whose countdown is this close to its end is left to close by itself: a tap on its
// Close could land on the game's button under it just after it went.
const SELF_CLOSE_MARGIN = 2.0;  // seconds
const adGone = (page, id, timeout) =>
  until(page, 'the ad ' + id + ' to go', (id) => !window.sky.state().overlays.some((o) => o.id === id && o.fullScreen),
        id, timeout, { quiet: true });

// A full-screen ad over the game is closed by touch first, as a player does before reaching
// for a control under it: one tap on its Close, then the wait for it to go. One about to
// close by itself is waited out instead. Returns whether the screen is clear of ads.
async function closeAds(page, timeout = 60000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const ad = adOf(await stateOrNull(page));
    if (!ad) return true;
    if (ad.secondsLeft >= 0 && ad.secondsLeft < SELF_CLOSE_MARGIN) {
      console.log(`  waiting out the ${ad.kind} ad (${ad.secondsLeft.toFixed(1)} s left)`);
      if (await adGone(page, ad.id, (ad.secondsLeft + 10) * 1000)) continue;
      console.log(`  the ${ad.kind} ad stayed past its countdown`);
    }
    const close = ad.buttons.find((b) => /close/i.test(b.label));
    if (!close) {
      await adGone(page, ad.id, 1000);
      continue;
    }
    console.log(`  closing the ${ad.kind} ad on screen (${ad.secondsLeft.toFixed(1)} s left)`);
    await page.touchscreen.tap(close.x + close.width / 2, close.y + close.height / 2);
    if (!(await adGone(page, ad.id, 10000))) console.log(`  the ${ad.kind} ad is still up after its Close`);
  }
  console.log(`  (ads still up after ${timeout / 1000} s: ${JSON.stringify((await stateOrNull(page) || {}).overlays)})`);
  return false;
}

// A finger on the middle of an on-screen control, through the page's touch events, after the
// ads in the way. With `done` (a predicate in the page) it waits for the tap's effect; if an
// ad came up and took the tap (one that arrives just then, on a timer of the game's), the
// player closes it and taps the control again, while it is still there.
async function tap(page, path, done, timeout = 20000) {
  for (let attempt = 1; ; attempt++) {
    await closeAds(page);
    const r = await page.evaluate((p) => window.sky.rect(p), path);
    if (!r || !r.active) throw new Error(path + ' is not on screen');
    await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
    if (!done) return true;
    const deadline = Date.now() + timeout;
    let adCame = false, went = false, cameBack = false;
    while (Date.now() < deadline) {
      if (await page.evaluate(done).catch(() => false)) return true;
      if (adOf(await stateOrNull(page))) {
        adCame = true;
        break;
      }
      // The control went and is back without the effect (a panel the game put up again).
      const here = await active(page, path).catch(() => false);
      if (went && here) {
        cameBack = true;
        break;
      }
      went = went || !here;
      await pause(100);
    }
    if (!(adCame || cameBack) || attempt >= 3) {
      console.log(`  (the tap on ${path} had no effect; state: ${JSON.stringify(await stateOrNull(page))})`);
      return false;
    }
    await closeAds(page);
    if (await page.evaluate(done).catch(() => false)) return true;
    if (!(await active(page, path))) throw new Error(path + ' went from the screen without its effect');
    console.log(`  ${adCame ? 'an ad came up over' : 'the game put the control back after'} the tap on ${path}; tapping it again`);
  }
}

// The browser's beta and gamma for a phone leant back `lean` degrees from upright and turned
// `wheel` degrees like a steering wheel (right edge down); the screen unrotated.
function orientation(lean, wheel) {
  const rad = Math.PI / 180;
  const projected = Math.cos(lean * rad);
  const dx = projected * Math.sin(wheel * rad), dy = -projected * Math.cos(wheel * rad), dz = -Math.sin(lean * rad);
  return { alpha: 30, beta: Math.asin(-dy) / rad, gamma: Math.atan2(dx, -dz) / rad };
}
const tilt = (page, o) => page.evaluate((o) => {
  window.dispatchEvent(new DeviceOrientationEvent('deviceorientation', { alpha: o.alpha, beta: o.beta, gamma: o.gamma }));
}, o);

// Pixels of a screenshot by kind, in a band of rows (fractions of the height): the ground's
// colours (grass, sand, rock in any light: green no weaker than red and above blue, neither
// the sky's blue nor a sunset's orange, nor the HUD's white), the sea's (blue above red),
// light ones that are not ground (sky by day or at sunset, clouds), white ones (labels, the
// HUD's controls), and the band's mean brightness.
function census(png, top, bottom) {
  const out = { ground: 0, sea: 0, skyish: 0, bright: 0, total: 0, mean: 0 };
  let sum = 0;
  for (let y = Math.floor(png.height * top); y < Math.floor(png.height * bottom); y++) {
    for (let x = 0; x < png.width; x++) {
      const i = (y * png.width + x) * 4;
      const r = png.data[i], g = png.data[i + 1], b = png.data[i + 2];
      const lum = 0.299 * r + 0.587 * g + 0.114 * b;
      out.total++;
      sum += lum;
      const ground = g + 15 >= r && g >= b + 5 && lum < 190;
      if (ground) out.ground++;
      else if (b > r + 2 && b + 2 >= g && lum < 150) out.sea++;
      if (!ground && lum > 110) out.skyish++;
      if (r > 215 && g > 215 && b > 215) out.bright++;
    }
  }
  out.mean = Math.round(sum / Math.max(out.total, 1));
  return out;
}

// ---- the page's own edges ------------------------------------------------------------------

async function freshPage(browser, init) {
  const context = await browser.newContext({ hasTouch: true, viewport: { width: WIDTH, height: HEIGHT } });
  if (init) await context.addInitScript(init);
  return { context, page: await context.newPage() };
}

async function failureText(page, timeout = 30000) {
  try {
    await page.waitForSelector('#failure', { state: 'visible', timeout });
    return await page.textContent('#failure');
  } catch (e) {
    return '';
  }
}

async function edges(browser, url) {
  // A phone's screen of two device pixels to the CSS pixel: the canvas draws at both.
  const sharp = await browser.newContext({ hasTouch: true, viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 });
  const sharpPage = await sharp.newPage();
  await sharpPage.goto(url);
  let dpr = await started(sharpPage) && (await state(sharpPage)).canvas;
  check('the canvas draws at the device\'s pixel ratio', dpr && dpr.width === 1280 && dpr.height === 720 && dpr.cssWidth === 640,
        JSON.stringify(dpr));
  await sharp.close();
  // Three device pixels to the CSS pixel: the canvas holds to two, the 3-D picture's scale
  // within its bounds.
  const dense = await browser.newContext({ hasTouch: true, viewport: { width: 640, height: 360 }, deviceScaleFactor: 3 });
  const densePage = await dense.newPage();
  await densePage.goto(url);
  dpr = await started(densePage) && (await state(densePage)).canvas;
  check('the canvas holds to twice the CSS pixels on a denser screen',
        dpr && dpr.width === 1280 && dpr.height === 720 && dpr.sceneScale >= 0.5 && dpr.sceneScale <= 1, JSON.stringify(dpr));
  await dense.close();

  // No WebGL2: a clear message instead of a blank page.
  let { context, page } = await freshPage(browser, () => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : real.call(this, kind, ...rest);
    };
  });
  await page.goto(url);
  let text = await failureText(page);
  check('without WebGL2 the page says so', /WebGL2/.test(text), text.trim().slice(0, 120));
  await context.close();

  // The program's code does not arrive: a clear message.
  ({ context, page } = await freshPage(browser));
  await page.route('**/game.wasm', (route) => route.abort());
  await page.goto(url);
  text = await failureText(page);
  check('when the program cannot load the page says so', /could not be loaded/.test(text), text.trim().slice(0, 120));
  await context.close();

  // Storage refused (a private window without IndexedDB): said once, the game plays on.
  ({ context, page } = await freshPage(browser, () => {
    Object.defineProperty(window, 'indexedDB', { configurable: true, get: () => undefined });
  }));
  await page.goto(url);
  let ok = await started(page);
  const said = await page.evaluate(() => window.sky.notice());
  ok = ok && await page.evaluate(() => window.sky.storage()) === 'memory';
  const t0 = ok ? (await state(page)).time : 0;
  ok = ok && await until(page, 'the game to run on', (t) => window.sky.state().time > t, t0 + 1, 30000, { ads: true });
  ok = ok && (await state(page)).store.privacy === 1;
  check('with storage refused the page says so once and the game runs in memory',
        ok && /cannot be saved/.test(said) && await page.isVisible('#notice'), said);
  await context.close();

  // The first tap asks for full screen.
  ({ context, page } = await freshPage(browser, () => {
    window.__fullScreenAsked = 0;
    const real = Element.prototype.requestFullscreen;
    Element.prototype.requestFullscreen = function (...args) {
      window.__fullScreenAsked++;
      const asked = real.apply(this, args);
      asked.then(() => { window.__fullScreen = 'granted'; }, (e) => { window.__fullScreen = 'refused: ' + e.message; });
      return asked;
    };
  }));
  await page.goto(url);
  ok = await started(page);
  const before = await page.evaluate(() => window.__fullScreenAsked);
  await page.touchscreen.tap(WIDTH / 2, HEIGHT / 2);
  await page.touchscreen.tap(WIDTH / 2, HEIGHT / 2);
  await until(page, 'the answer to full screen', () => window.__fullScreen !== undefined, null, 10000);
  const after = await page.evaluate(() => window.__fullScreenAsked);
  const answer = await page.evaluate(() => window.__fullScreen);
  check('the first tap asks for full screen, once, inside the gesture', ok && before === 0 && after === 1 && answer === 'granted',
        `asked ${after} times, ${answer}`);
  await context.close();
}

// ---- the afternoon -------------------------------------------------------------------------

async function main() {
  const executablePath = findChromium();
  if (!executablePath) {
    console.error('page_test: no Chromium (make web-deps installs Debian\'s)');
    process.exit(2);
  }
  for (const f of ['index.html', 'game.js', 'game.wasm', 'game.data', 'sw.js']) {
    if (!existsSync(join(pageDir, f))) {
      console.error(`page_test: ${join(pageDir, f)} is missing (make web builds it)`);
      process.exit(2);
    }
  }
  const { server, url } = await startServer();
  const browser = await chromium.launch({
    executablePath, headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const context = await browser.newContext({ hasTouch: true, isMobile: false, viewport: { width: WIDTH, height: HEIGHT },
                                              deviceScaleFactor: 1 });
  const errors = [];
  const watch = (page) => {
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push('uncaught: ' + e.message));
  };
  try {
    const page = await context.newPage();
    watch(page);

    // 1. The page loads and the program starts.
    await page.goto(url + '?autopilot');
    check('the program starts', await started(page));
    check('the loading bar filled as the files arrived',
          await page.evaluate(() => document.getElementById('fill').style.width) === '100%' &&
          !(await page.isVisible('#loading')));
    let s = await state(page);
    check('the canvas fills the page at the pixel ratio',
          s.canvas.width === WIDTH && s.canvas.height === HEIGHT && s.canvas.cssWidth === WIDTH,
          JSON.stringify(s.canvas));
    check('the saved progress lives in the browser\'s storage', s.persistent && await page.evaluate(() => window.sky.storage()) === 'persistent');

    // 2. The gate, the menu, mode 1, level 1, by touch.
    check('the gate passes to the menu', await inScene(page, 'MainAeroPlane', 90000));
    check('the page is silent before the first tap', !(await state(page)).sound.open);
    let tapped = false;
    try {
      await shown(page, 'Canvas/MainMenu/Mode1');
      tapped = await tap(page, 'Canvas/MainMenu/Mode1', levelsShown);
      await tap(page, 'Canvas/LevelSelection1/Level1');
      await frames(page);
      await tap(page, 'Canvas/LevelSelection1/Play', loading, 60000);
    } catch (e) {
      console.log('  ' + e.message);
    }
    check('a tap on Mode 1 opens its level selection', tapped);
    check('the first tap starts the sound', await until(page, 'the sound', () => {
      const s = window.sky.state().sound;
      return s.open && s.buffers > 4;
    }, null, 10000));
    check('Level 1 and Play start the level', await inScene(page, 'AircraftPropeller4Axis', 60000, true));
    s = await state(page);
    check('the level started is mode 1\'s first', s.store.Mode === 0 && (s.store.Level | 0) === 0, JSON.stringify(s.store));

    // 3. The autopilot flies it; pictures in flight and at the end.
    const flying = () => {
      const s = window.sky.state();
      return s.timeScale > 0 && !s.suspended && s.plane && s.plane.ForwardSpeed > 20 && s.outcome === null;
    };
    await until(page, 'the plane to fly', flying, null, 60000, { ads: true });
    await gameSeconds(page, 3);
    // Several frames of the flight, some game time apart (the page runs on wall time, so no
    // one frame is known in advance): each check holds in most of them, as a player sees it.
    const FRAMES = 5;
    const seen = { sky: [], terrain: [], hud: [] };
    for (let n = 1; n <= FRAMES; n++) {
      if (n > 1) await gameSeconds(page, 0.7);
      if (!(await until(page, 'the plane in flight', flying, null, 30000, { ads: true }))) break;
      const flight = PNG.read(await page.screenshot({ path: join(shots, n === 1 ? 'flight.png' : `flight-${n}.png`) }));
      const top = census(flight, 0.0, 0.3), low = census(flight, 0.6, 1.0), all = census(flight, 0, 1);
      seen.sky.push([top.skyish > top.total * 0.5 && top.mean > low.mean + 20, JSON.stringify(top)]);
      // The ground's colours at the bottom, and far more there than at the top (the sky is
      // not counted as ground).
      seen.terrain.push([low.ground > low.total * 0.2 && low.ground / low.total > 2 * top.ground / top.total,
                         JSON.stringify(low) + ` (top: ${top.ground} ground)`]);
      seen.hud.push([all.bright > all.total * 0.002 && all.bright < all.total * 0.3, JSON.stringify(all)]);
    }
    const most = (results) => results.filter(([ok]) => ok).length * 2 > FRAMES;
    const tell = (results) => `${results.filter(([ok]) => ok).length} of ${FRAMES} frames; ` + results.map(([, d]) => d).join(' ');
    check('in flight the sky fills the top of the picture, lighter than the ground', most(seen.sky), tell(seen.sky));
    check('in flight the terrain (ground colours, not sky, not sea) fills the bottom of the picture',
          most(seen.terrain), tell(seen.terrain));
    check('in flight the HUD shows (light controls and labels)', most(seen.hud), tell(seen.hud));
    const won = await until(page, 'the complete panel', () => { const s = window.sky.state(); return s.outcome === 0; }, null, 240000,
                            { ads: true });
    check('the autopilot reaches the complete panel', won && (await page.evaluate(() => window.sky.rect('Canvas/CompletePanel')) || {}).active);
    const end = PNG.read(await page.screenshot({ path: join(shots, 'complete.png') }));
    const panel = census(end, 0.2, 0.8);
    check('the complete panel is drawn', panel.bright > panel.total * 0.005, JSON.stringify(panel));
    const afterWin = (await state(page)).store;
    check('the win is saved: level 2 next, level 2 open, 1000 coins',
          afterWin.Level === 1 && afterWin.unlocked === 1 && afterWin.TotalEarning === 1000, JSON.stringify(afterWin));
    await until(page, 'the store written to IndexedDB', () => window.sky.persisted() > 0, null, 10000);

    // 4. A reload keeps the win.
    await page.goto(url);
    check('the reloaded page starts', await started(page));
    const reloaded = (await state(page)).store;
    check('a reload finds Level, unlocked and TotalEarning as the win left them',
          ['Level', 'unlocked', 'TotalEarning'].every((k) => reloaded[k] === afterWin[k]), JSON.stringify(reloaded));

    // 5. Tilt: level 2 with tilt steering chosen on the control panel.
    check('the gate passes to the menu again', await inScene(page, 'MainAeroPlane', 90000));
    let inLevel = false;
    try {
      await shown(page, 'Canvas/MainMenu/Mode1');
      await tap(page, 'Canvas/MainMenu/Mode1', levelsShown);
      await shown(page, 'Canvas/LevelSelection1/Level2');
      await tap(page, 'Canvas/LevelSelection1/Level2');
      await frames(page);
      await tap(page, 'Canvas/LevelSelection1/Play', loading, 60000);
      inLevel = await inScene(page, 'AircraftPropeller4Axis', 60000, true);
      if (!(await active(page, 'Canvas/ControlPanel/TiltButton'))) {
        await shown(page, 'Canvas/SettingsButton');
        await tap(page, 'Canvas/SettingsButton', () => {
          const r = window.sky.rect('Canvas/ControlPanel/TiltButton');
          return !!(r && r.active);
        });
      }
      await shown(page, 'Canvas/ControlPanel/TiltButton');
      // A computer's browser has no sensor: until a reading comes the panel says so and its
      // Tilt button keeps to the buttons.
      check('without a sensor the control panel says tilt is unavailable',
            (await page.evaluate(() => window.sky.rect('Canvas/ControlPanel/TiltUnavailable')) || {}).active &&
            !(await state(page)).tilt.available);
      await tap(page, 'Canvas/ControlPanel/TiltButton');
      await frames(page, 5);
      check('a tap on Tilt without a sensor leaves the panel open',
            (await page.evaluate(() => window.sky.rect('Canvas/ControlPanel')) || {}).active);
      await tilt(page, orientation(40, 0));  // the hold: the first reading in the level
      check('a reading takes the notice away', await until(page, 'the notice to go',
            () => !(window.sky.rect('Canvas/ControlPanel/TiltUnavailable') || {}).active, null, 5000));
      const steering = () => window.sky.state().tilt.steering && window.sky.state().timeScale > 0;
      await tap(page, 'Canvas/ControlPanel/TiltButton', steering);
      inLevel = inLevel && await until(page, 'tilt steering', steering, null, 20000, { ads: true });
    } catch (e) {
      console.log('  ' + e.message);
    }
    check('level 2 starts with tilt steering chosen by touch', inLevel);
    await until(page, 'the tilt to be calibrated', () => window.sky.state().tilt.calibrated, null, 10000);
    s = await state(page);
    check('the first reading calibrates the tilt', s.tilt.available && s.tilt.calibrated && Math.abs(s.tilt.roll) < 0.01, JSON.stringify(s.tilt));

    // The desktop's tilt axes first: the right arrow key banks right.
    const rollAfter = async (seconds) => { await gameSeconds(page, seconds); return (await state(page)).plane.RollAngle; };
    await tilt(page, orientation(40, 0));
    const level0 = (await state(page)).plane.RollAngle;
    await page.keyboard.down('ArrowRight');
    const byKey = await rollAfter(1.5);
    await page.keyboard.up('ArrowRight');
    await page.keyboard.down('ArrowLeft');  // back towards level
    await rollAfter(1.5);
    await page.keyboard.up('ArrowLeft');
    await tilt(page, orientation(40, 0));
    const before = await rollAfter(1.0);
    await tilt(page, orientation(40, 20));  // turned right like a wheel
    await until(page, 'the bank axis to move', () => Math.abs(window.sky.state().axes['Mouse X']) > 0.5, null, 10000);
    s = await state(page);
    check('a phone turned right moves the bank axis right', Math.abs(s.axes['Mouse X'] - 0.6667) < 0.02, JSON.stringify(s.axes));
    const byTilt = await rollAfter(1.5);
    const keySide = Math.sign(byKey - level0), tiltSide = Math.sign(byTilt - before);
    check('orientation events bank the plane the way the desktop tilt axes do',
          keySide !== 0 && keySide === tiltSide,
          `key: ${level0.toFixed(3)} -> ${byKey.toFixed(3)}, tilt: ${before.toFixed(3)} -> ${byTilt.toFixed(3)}`);
    await tilt(page, orientation(40, 0));

    // Two thumbs at once: both fingers reach the engine's touches.
    const cdp = await context.newCDPSession(page);
    const thumbs = [{ x: WIDTH * 0.2, y: HEIGHT * 0.7, id: 1 }, { x: WIDTH * 0.8, y: HEIGHT * 0.7, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: thumbs });
    const both = await until(page, 'two touches', () => window.sky.state().touches === 2, null, 5000);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const none = await until(page, 'the touches to lift', () => window.sky.state().touches === 0, null, 5000);
    check('two fingers at once are two touches of the engine, and both lift', both && none);

    // 6. Hidden and shown again.
    const setHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await closeAds(page);  // the page goes to the background from the level itself
    await setHidden(true);
    s = await state(page);
    check('the page hidden is a focus loss that pauses the level',
          !s.focused && s.timeScale === 0 && await active(page, 'Canvas/PausePanel'),
          `focused ${s.focused}, timeScale ${s.timeScale}`);
    await setHidden(false);
    // Coming back to the game may bring the app-open ad up first (the game's own rule for a
    // return); the player closes it, and the game has the focus again.
    const back = await until(page, 'the focus back', () => window.sky.state().focused, null, 20000, { ads: true });
    let resumed = back && await frames(page, 5);
    // The player now holds the phone turned a little and re-centres from the pause panel.
    let recentred = false;
    try {
      await tap(page, 'Canvas/PausePanel/RecentreButton', () => !window.sky.state().tilt.calibrated, 10000);
      await tilt(page, orientation(50, 10));
      await until(page, 'the new hold to be taken', () => window.sky.state().tilt.calibrated, null, 10000);
      const level = (await state(page)).tilt;
      await tilt(page, orientation(50, 25));
      await until(page, 'the turn to be read', () => Math.abs(window.sky.state().tilt.roll) > 0.1, null, 10000);
      const turned = (await state(page)).tilt;
      recentred = Math.abs(level.roll) < 0.01 && Math.abs(level.pitch) < 0.01 && Math.abs(turned.roll - 0.5) < 0.02;
      console.log(`  re-centred: ${JSON.stringify(level)} then ${JSON.stringify(turned)}`);
      await tilt(page, orientation(50, 10));
    } catch (e) {
      console.log('  ' + e.message);
    }
    check('the pause panel re-centres the tilt on the present hold', recentred);
    try {
      // Resume may bring the game's interstitial up first: the player closes it by touch. The
      // interstitial can also pause the level again as it comes up (the game loses the
      // front under it): then the player presses Resume again (tap does both).
      const playing = () => {
        const s = window.sky.state();
        return s.timeScale === 1 && !s.suspended && s.overlays.every((o) => !o.fullScreen);
      };
      const back = await tap(page, 'Canvas/PausePanel/ResumeButton', playing, 30000);
      if (!back) {
        const panels = await page.evaluate(() => ['PausePanel', 'ControlPanel', 'PausePanel/ResumeButton'].map(
          (p) => p + ' ' + JSON.stringify(window.sky.rect('Canvas/' + p))));
        console.log('  (after Resume: ' + panels.join(' ') + ')');
      }
      resumed = resumed && back;
    } catch (e) {
      console.log('  ' + e.message);
      resumed = false;
    }
    check('shown again the page has the focus back, runs, and resumes from the pause panel', resumed);

    // 7. Offline, from the cache.
    const controlled = await until(page, 'the service worker', () => !!navigator.serviceWorker.controller, null, 20000);
    check('the service worker controls the page', controlled);
    await context.setOffline(true);
    let offline = false;
    try {
      await page.reload();
      offline = await started(page, 60000);
      const t0 = (await state(page)).time;
      offline = offline && await until(page, 'the game to run on', (t) => window.sky.state().time > t, t0 + 1, 30000, { ads: true });
    } catch (e) {
      console.log('  ' + e.message);
    }
    check('with the network cut the page loads from its cache and plays', offline);
    await context.setOffline(false);

    const real = errors.filter((e) => !/GPU stall due to ReadPixels/.test(e));
    check('no console error on the way', real.length === 0, real.slice(0, 5).join(' | '));

    // 8. A phone turned upright, and the page's own edges, each on a fresh profile.
    await page.setViewportSize({ width: HEIGHT, height: WIDTH });
    const portrait = await until(page, 'the canvas to follow the turn', (w) => window.sky.state().canvas.width === w, HEIGHT, 10000);
    check('in portrait the canvas follows and the page asks to turn the phone', portrait &&
          await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display) === 'flex');
    await edges(browser, url);

  } finally {
    await browser.close().catch(() => {});
    server.kill();
  }
  console.log(failures ? `page_test: ${failures} check(s) failed` : 'page_test: every check passed');
  process.exit(Math.min(failures, 100));
}

main().catch((e) => {
  console.error('page_test: ' + (e && e.stack || e));
  process.exit(2);
});
