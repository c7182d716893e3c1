// The page's side of the game (linked in front of the game's own script): the command line from
// the address, the saved data's folder in the browser's storage, the driver's promises, the wake
// lock, the sound's start at the first tap and the screen a finished game ends on.
// (The game's worker threads load this script too, and have no page: they skip it.)
var Module = typeof Module !== 'undefined' ? Module : {};
if (typeof window !== 'undefined') (function () {
  const params = new URLSearchParams(window.location.search);
  // ?args=--scene%20GamePlay passes flags as the desktop command line takes them.
  Module.arguments = (params.get('args') || '').split(' ').filter((a) => a.length > 0);
  Module.canvas = document.getElementById('canvas');

  // What the page tells a test: when the game started, and each hand-over to storage.
  const state = (window.taxiState = { started: false, ended: null, storage: 'pending',
                                      syncs: [], firstFrameAt: null });

  // The saved data: an IndexedDB-backed folder, read before main() runs. A browser that refuses
  // storage (private windows, a full quota) leaves a folder the game may not write in, and the
  // game plays on with its notice that progress cannot be saved.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('taxi-data');
    const refused = function (why) {
      console.warn('taxi: no storage for the save (' + why + ')');
      state.storage = 'refused';
      try { FS.unmount('/data'); } catch (e) {}
      try { FS.rmdir('/data'); } catch (e) {}
      FS.mkdir('/data', 0o555);
      removeRunDependency('taxi-data');
    };
    try {
      if (typeof indexedDB === 'undefined') return refused('no IndexedDB');
      // ?storage=refused plays as a browser that keeps nothing would (a test's, or a look at the
      // notice).
      if (params.get('storage') === 'refused') return refused('refused by the address');
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      FS.syncfs(true, function (err) {
        if (err) return refused(String(err));
        state.storage = 'kept';
        removeRunDependency('taxi-data');
      });
    } catch (e) {
      refused(String(e));
    }
  });

  // Hands the folder to storage; one hand-over at a time, and one more after it when a write
  // came meanwhile, so that the last write always goes.
  let syncing = false, again = false;
  Module.taxiSync = function (reason) {
    if (state.storage !== 'kept') return;
    if (syncing) { again = true; return; }
    syncing = true;
    const started = performance.now();
    FS.syncfs(false, function (err) {
      syncing = false;
      state.syncs.push({ reason: reason, ms: performance.now() - started, error: err ? String(err) : null,
                         at: Date.now() });
      if (err) console.warn('taxi: the save did not reach storage: ' + err);
      if (again) { again = false; Module.taxiSync('write'); }
    });
  };
  window.addEventListener('pagehide', function () { Module.taxiSync('pagehide'); });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') Module.taxiSync('hidden');
    else if (wakeWanted) takeWakeLock();  // the browser lets it go whenever the page is hidden
  });

  // The screen kept awake while the game asks, where the browser has a wake lock.
  let wakeWanted = false, wakeLock = null;
  const takeWakeLock = function () {
    if (!navigator.wakeLock || wakeLock) return;
    navigator.wakeLock.request('screen').then(function (lock) {
      wakeLock = lock;
      lock.addEventListener('release', function () { wakeLock = null; });
      if (!wakeWanted) lock.release();
    }).catch(function () {});
  };
  Module.taxiKeepAwake = function (on) {
    wakeWanted = on;
    if (on) takeWakeLock();
    else if (wakeLock) wakeLock.release();
  };

  // Browsers start sound only after the player has touched the page: the audio context is
  // resumed at the first tap, click or key.
  const resumeSound = function () {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  };
  for (const type of ['pointerdown', 'touchend', 'keydown'])
    window.addEventListener(type, resumeSound, { capture: true });

  // The automation driver: taxi.driver(line) answers the desktop driver's JSON, once the frames
  // the command needs have run.
  let nextId = 1;
  const waiting = new Map();
  Module.taxiAnswer = function (id, text) {
    const resolve = waiting.get(id);
    waiting.delete(id);
    if (resolve) resolve(JSON.parse(text));
  };
  window.taxi = {
    driver: function (line) {
      return new Promise(function (resolve) {
        const id = nextId++;
        waiting.set(id, resolve);
        Module.ccall('taxi_driver_command', null, ['number', 'string'], [id, String(line)]);
      });
    },
    // A file of the game's file system (a driver screenshot, say), as base64.
    readFile: function (path) {
      const bytes = FS.readFile(path);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    },
  };

  Module.taxiStarted = function () { state.started = true; };
  // The game's first frame drawn, in milliseconds since the navigation began.
  Module.taxiFirstFrame = function () { state.firstFrameAt = performance.now(); };

  // A page cannot close itself: a finished game ends on this screen, whose button starts it again.
  Module.taxiEnded = function (message) {
    state.ended = message || '';
    document.getElementById('canvas').style.display = 'none';
    document.getElementById('fault').textContent = message || '';
    document.getElementById('ended').style.display = 'flex';
  };
  document.getElementById('again').addEventListener('click', function () { window.location.reload(); });
})();
