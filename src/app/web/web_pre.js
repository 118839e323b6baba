// The program's side of the page (a --pre-js of the web build). The store's folder /data
// lives on IndexedDB: it is loaded before main() runs, so the first scene reads the saved
// progress, and written back after every change the store makes (Module.skyPersist, called
// from the web back end). Where the browser refuses storage (private mode, a quota, no
// IndexedDB at all) the folder stays in memory, the page says so once, and the game runs on.
// The page (web/page.js) may set the hooks below; without a page they only log.
Module['skyNotice'] = Module['skyNotice'] || function (text) { console.warn(text); };
Module['skyFail'] = Module['skyFail'] || function (text) { console.error(text); };
Module['skyStarted'] = Module['skyStarted'] || function () {};
Module['skyOpenUrl'] = Module['skyOpenUrl'] || function (url) { window.open(url, '_blank', 'noopener'); };

(function () {
  var storage = 'loading';   // 'persistent' once loaded, 'memory' when refused
  var busy = false, again = false;
  var refuse = function (why) {
    if (storage === 'memory') return;
    storage = 'memory';
    Module['skyNotice']('Your progress cannot be saved in this browser (' + why +
                        '). You can play on; a reload starts afresh.');
  };
  Module['skyStorage'] = function () { return storage; };
  Module['skyPersisted'] = 0;

  Module['skyPersist'] = function () {
    if (storage !== 'persistent') return;
    if (busy) { again = true; return; }  // one write at a time; the next one carries this change
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) { refuse('the browser refused to store it: ' + (err.message || err.name || err)); return; }
      Module['skyPersisted']++;
      if (again) { again = false; Module['skyPersist'](); }
    });
  };

  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    FS.mkdir('/data');
    var idb = null;
    try { idb = window.indexedDB; } catch (e) { /* a sandboxed frame may throw on the look-up */ }
    if (!idb) { refuse('it keeps no storage for pages'); return; }
    try {
      FS.mount(IDBFS, {}, '/data');
    } catch (e) {
      refuse(String(e && e.message || e));
      return;
    }
    addRunDependency('sky-store');
    FS.syncfs(true, function (err) {
      if (err) {
        try { FS.unmount('/data'); } catch (e) { /* stays a plain folder in memory */ }
        refuse('its storage is closed to this page: ' + (err.message || err.name || err));
      } else {
        storage = 'persistent';
      }
      removeRunDependency('sky-store');
    });
  });
})();
