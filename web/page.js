// Skyward's page: checks for WebGL2, loads the program with a loading bar, says clearly
// why when it cannot start, asks for full screen (and, where the browser wants it, for the
// motion sensor) on the first tap, wakes the sound there, and keeps the service worker
// that lets the game open with no network. The program's own side is src/app/web/.
(function () {
  'use strict';
  var $ = function (id) { return document.getElementById(id); };
  var failed = false;

  function fail(reason) {
    if (failed) return;
    failed = true;
    $('loading').style.display = 'none';
    $('reason').textContent = reason;
    $('failure').style.display = 'flex';
  }

  var noticeShown = false;
  function notice(text) {
    if (noticeShown) return;  // said once
    noticeShown = true;
    $('notice-text').textContent = text;
    $('notice').style.display = 'block';
  }
  $('notice-ok').addEventListener('click', function () { $('notice').style.display = 'none'; });

  function hasWebGL2() {
    try {
      var gl = document.createElement('canvas').getContext('webgl2');
      return !!gl;
    } catch (e) {
      return false;
    }
  }
  if (!hasWebGL2()) {
    fail('This browser does not offer WebGL2, which Skyward needs to draw the sky. ' +
         'Try an up-to-date Chrome, Firefox, Edge or Safari, with hardware acceleration on.');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    fail('This browser cannot run WebAssembly, which Skyward is built on. Try an up-to-date browser.');
    return;
  }

  // The address's parameters the game takes: ?autopilot, ?crash-test, ?seed=N.
  var params = new URLSearchParams(location.search);
  var args = [];
  if (params.has('autopilot')) args.push('--autopilot');
  if (params.has('crash-test')) args.push('--crash-test');
  if (/^\d{1,18}$/.test(params.get('seed') || '')) args.push('--seed', params.get('seed'));

  // The loading bar: the program's code and its content, by bytes.
  var progress = { wasm: [0, 1], data: [0, 1] };
  function showProgress() {
    var done = progress.wasm[0] + progress.data[0], total = progress.wasm[1] + progress.data[1];
    $('fill').style.width = Math.min(100, Math.round(100 * done / Math.max(total, 1))) + '%';
  }

  function fetchWithProgress(url, slot) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
      var total = +response.headers.get('X-Content-Size') || +response.headers.get('Content-Length') || 0;
      if (!response.body || !total) return response.arrayBuffer();
      progress[slot][1] = total;
      var reader = response.body.getReader(), parts = [], got = 0;
      function pump() {
        return reader.read().then(function (r) {
          if (r.done) {
            var all = new Uint8Array(got), at = 0;
            parts.forEach(function (p) { all.set(p, at); at += p.length; });
            return all.buffer;
          }
          parts.push(r.value);
          got += r.value.length;
          progress[slot][0] = Math.min(got, total);
          showProgress();
          return pump();
        });
      }
      return pump();
    });
  }

  var started = false;
  var Module = window.Module = {
    canvas: $('canvas'),
    arguments: args,
    print: function (line) { console.log(line); },
    printErr: function (line) { console.warn(line); },
    setStatus: function (text) {
      // "Downloading data... (loaded/total)" while the content arrives.
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) { progress.data = [+m[1], +m[2]]; showProgress(); }
    },
    instantiateWasm: function (imports, done) {
      fetchWithProgress('game.wasm', 'wasm')
        .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
        .then(function (result) { done(result.instance, result.module); })
        .catch(function (e) { fail('The game could not be loaded (' + e.message + '). Check the connection and reload.'); });
      return {};
    },
    onAbort: function (what) { fail('The game stopped with an error (' + what + '). Reload the page to start again.'); },
    skyFail: function (text) { fail(text.charAt(0).toUpperCase() + text.slice(1) + '.'); },
    skyNotice: notice,
    skyStarted: function () {
      started = true;
      $('loading').style.display = 'none';
      document.body.classList.add('started');
    },
    skyOpenUrl: function (url) { window.open(url, '_blank', 'noopener'); }
  };

  $('canvas').addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    fail('The browser took the graphics away from the game (the GPU was reset or needed elsewhere). Reload the page to play on.');
  });

  // The first tap: full screen, the motion sensor's permission where the browser asks for
  // one (iOS), and the sound, which browsers keep silent until the player touches the page.
  var tapped = false;
  function firstTap() {
    if (tapped) return;
    tapped = true;
    var root = document.documentElement;
    var full = root.requestFullscreen || root.webkitRequestFullscreen;
    if (full && !document.fullscreenElement) {
      try {
        var p = full.call(root, { navigationUI: 'hide' });
        if (p && p.then) {
          p.then(function () {
            if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
          }).catch(function () { /* the player may say no: the game plays on in the page */ });
        }
      } catch (e) { /* no full screen here */ }
    }
    if (window.DeviceOrientationEvent && typeof DeviceOrientationEvent.requestPermission === 'function') {
      DeviceOrientationEvent.requestPermission().catch(function () { /* the buttons steer */ });
    }
    wakeSound();
  }
  function wakeSound() {
    var AL = window.AL || (Module.AL);
    var contexts = (AL && AL.contexts) || [];
    for (var k in contexts) {
      var c = contexts[k];
      if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume().catch(function () {});
    }
    Module.skySoundAllowed = true;
  }
  // Only the events a browser counts as the player's own gesture can open full screen and
  // the sound: a finger's touchend (not its pointerdown), a mouse button, a key.
  ['touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, firstTap, { capture: true, passive: true });
  });

  // For tests and the curious: the run's state, its dump, where a control is on the page.
  window.sky = {
    started: function () { return started; },
    state: function () { return started ? JSON.parse(Module.ccall('sky_web_state', 'string', [], [])) : null; },
    dump: function () { return started ? JSON.parse(Module.ccall('sky_web_dump', 'string', [], [])) : null; },
    rect: function (path) {
      var r = started ? Module.ccall('sky_web_rect', 'string', ['string'], [path]) : '';
      return r ? JSON.parse(r) : null;
    },
    storage: function () { return Module.skyStorage ? Module.skyStorage() : 'loading'; },
    persisted: function () { return Module.skyPersisted | 0; },
    notice: function () { return noticeShown ? $('notice-text').textContent : ''; }
  };

  if ('serviceWorker' in navigator && (location.protocol === 'https:' || location.hostname === '127.0.0.1' ||
                                        location.hostname === 'localhost')) {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('Skyward will need the network next time: ' + e.message);
    });
  }

  var script = document.createElement('script');
  script.src = 'game.js';
  script.onerror = function () { fail('The game could not be loaded. Check the connection and reload.'); };
  document.body.appendChild(script);
})();
