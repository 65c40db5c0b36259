// The page's script (web/build.sh writes it into the page as its one inline script, which the
// Content-Security-Policy allows by its hash): the frame's shape, the asset packages' download, the
// program's start, full screen and the service worker.
(function() {
  var fill = document.getElementById('fill');
  var status = document.getElementById('status');
  var loading = document.getElementById('loading');
  // The game's canvas: looked up where it is used, as the program may put a fresh one in its place
  // (when the WebGL context made early is not the one it asks for: platform/web/howzat_web.js).
  function gameCanvas() { return document.getElementById('canvas'); }
  document.addEventListener('contextmenu', function(e) { if (e.target === gameCanvas()) e.preventDefault(); });

  // The automation protocol answers once the game is up, which window.howzatReady (true) and the
  // howzatready event tell; before then it answers that the game has not started.
  window.howzatReady = false;
  window.howzatCommand = function() {
    return '{"ok":false,"error":"the game has not started: wait for window.howzatReady or the howzatready event"}';
  };

  // The frame's shape: in landscape the canvas is the largest box of the viewport between the
  // application's narrowest and widest shapes (1.6:1 and 16:9, from the build), centred; held in portrait it fills the viewport (the game then waits behind the rotate
  // overlay, and reads the portrait shape from the canvas).
  var MIN_ASPECT = __HOWZAT_MIN_ASPECT__, MAX_ASPECT = __HOWZAT_MAX_ASPECT__;
  function fit() {
    var canvas = gameCanvas();
    var w = document.documentElement.clientWidth, h = document.documentElement.clientHeight;
    var cw = w, ch = h;
    if (w >= h && h > 0) {
      if (w / h > MAX_ASPECT) cw = Math.floor(h * MAX_ASPECT);
      else if (w / h < MIN_ASPECT) ch = Math.floor(w / MIN_ASPECT);
    }
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
    canvas.style.left = Math.floor((w - cw) / 2) + 'px';
    canvas.style.top = Math.floor((h - ch) / 2) + 'px';
  }
  fit();
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);

  // The asset files come in packages (web/packages.txt, web/pack.py), downloaded one after another:
  // the first, with the splash, before the game starts; then the menu's while the splash shows, and
  // the rest of the game's while the menu shows (the game asks how far each group is, and waits for
  // it where it must). Each response also goes into the service worker's cache, so its install
  // fetches only what the page did not.
  // The build's version and package table are in the page (web/build.sh writes them there), as data.
  var VERSION = document.querySelector('meta[name=howzat-version]').content;
  var PACKAGES = JSON.parse(document.getElementById('howzat-packages').textContent);
  // The program's size in bytes, as the build made it.
  var PROGRAM_SIZE = __HOWZAT_PROGRAM_SIZE__;
  var CACHE = 'howzat-' + VERSION;
  // A page the service worker answers has every file from its cache, at once: there is no network line
  // to keep busy, only the slowed main thread, which the first frame's files and start need to
  // themselves.
  var fromCache = !!(navigator.serviceWorker && navigator.serviceWorker.controller);
  var pending = {};  // asset path -> callbacks waiting for it
  window.howzatArrived = {};  // group -> part arrived, 0 to 1 (the game polls it)
  window.howzatLoaded = false;
  PACKAGES.slice(1).forEach(function(pkg) {
    window.howzatArrived[pkg.group] = 0;
    pkg.files.forEach(function(f) { pending['assets/' + f[0]] = []; });
  });

  function keep(url, response) {
    if (!window.caches || fromCache) return Promise.resolve();
    return caches.open(CACHE).then(function(c) { return c.put(url, response); }).catch(function() {});
  }
  // Once loading has failed its message stays: a download still under way no longer writes its
  // progress over it (the program can fail before the splash's package is in).
  var stopped = false;
  function stop(text) {
    stopped = true;
    status.textContent = text;
    loading.style.display = 'flex';
  }
  var kept = [];
  // The package's bytes; onPart(0..1) as they arrive.
  function download(pkg, onPart) {
    return fetch(pkg.url).then(function(response) {
      if (!response.ok) {
        var e = new Error(pkg.url + ': HTTP ' + response.status);
        // The service worker found no good copy in its cache nor on the network: trying again
        // would only wait.
        e.damaged = response.headers.get('X-Howzat-Damaged') !== null;
        throw e;
      }
      kept.push(keep(pkg.url, response.clone()));
      var bytes = new Uint8Array(pkg.size), at = 0;
      var reader = response.body.getReader();
      function next() {
        return reader.read().then(function(r) {
          if (r.done) {
            if (at !== pkg.size) throw new Error(pkg.url + ': ' + at + ' bytes of ' + pkg.size);
            return bytes;
          }
          if (at + r.value.length > pkg.size) throw new Error(pkg.url + ': longer than ' + pkg.size + ' bytes');
          bytes.set(r.value, at);
          at += r.value.length;
          onPart(at / pkg.size);
          return next();
        });
      }
      return next();
    });
  }
  // A package's pictures are decoded by the browser's own decoders, off the main thread
  // (web/decode.js), before its files go in; the game copies their pixels from window.howzatDecoded
  // (asset path -> {width, height, pixels}, kept for the page's life: about 21 MB for every picture
  // of the game) and decodes none of them itself. Where the worker cannot
  // run, or a picture does not decode in it, the game decodes the file.
  var decoder = null, decoding = {}, decodeId = 0;
  window.howzatDecoded = {};
  function decoderGone() {
    decoder = null;
    Object.keys(decoding).forEach(function(id) { decoding[id]([]); });
  }
  try {
    decoder = new Worker('decode.js');
    decoder.onmessage = function(e) { if (decoding[e.data.id]) decoding[e.data.id](e.data.pictures); };
    decoder.onerror = decoderGone;
  } catch (e) {
    decoder = null;
  }
  function decodePictures(pkg, bytes) {
    var pictures = pkg.files.filter(function(f) { return /\.(png|jpe?g)$/i.test(f[0]); }).map(function(f) {
      return {path: 'assets/' + f[0], bytes: bytes.slice(f[1], f[2]).buffer};
    });
    if (!decoder || !pictures.length) return Promise.resolve();
    return new Promise(function(resolve) {
      var id = ++decodeId;
      // A worker that never answers holds nothing up for long: the game decodes what it lacks.
      var late = setTimeout(function() { finish([]); }, 15000);
      function finish(decoded) {
        if (!decoding[id]) return;
        delete decoding[id];
        clearTimeout(late);
        decoded.forEach(function(p) { window.howzatDecoded[p.path] = p; });
        resolve();
      }
      decoding[id] = finish;
      decoder.postMessage({id: id, pictures: pictures}, pictures.map(function(p) { return p.bytes; }));
    });
  }
  // A picture's size, by asset path, from the package table (web/pack.py) once its file is in, and
  // the splash's from the start: the game sizes a picture by it and reads no file for that, decoded
  // yet or not, so it launches (and shows the splash) while the splash's package is on its way.
  window.howzatSizes = {};
  PACKAGES[0].files.forEach(function(f) {
    if (f.length === 5) window.howzatSizes['assets/' + f[0]] = [f[3], f[4]];
  });
  function install(pkg, bytes) {
    Module.FS_createPath('/', 'assets', true, true);
    pkg.files.forEach(function(f) {
      var path = 'assets/' + f[0];
      Module.FS_createDataFile('/assets', f[0], bytes.subarray(f[1], f[2]), true, true, true);
      if (f.length === 5) window.howzatSizes[path] = [f[3], f[4]];
      var waiting = pending[path] || [];
      delete pending[path];
      waiting.forEach(function(done) { done(); });
    });
  }
  // For the sound layer: whether the file is still on its way; if so, done() runs once it is in.
  window.howzatAwaitAsset = function(path, done) {
    var waiting = pending[path];
    if (!waiting) return false;
    waiting.push(done);
    return true;
  };
  // The packages after the first, in order; a failed one is tried again, later and later.
  function fetchFrom(k, delayMs) {
    if (k >= PACKAGES.length) {
      window.howzatLoaded = true;
      Promise.all(kept).then(registerWorker);
      return;
    }
    var pkg = PACKAGES[k];
    // The game sleeps between changes: each step of a package wakes it, in case it waits on one.
    var wake = function() { if (Module._howzat_wake) Module._howzat_wake(); };
    download(pkg, function(part) { window.howzatArrived[pkg.group] = Math.min(part, 0.99); wake(); }).then(function(bytes) {
      return Promise.all([decodePictures(pkg, bytes), firstInstalled]).then(function() {
        install(pkg, bytes);
        window.howzatArrived[pkg.group] = 1;
        wake();
        fetchFrom(k + 1, 2000);
      });
    }, function(e) {
      if (e.damaged) {
        console.log('[howzat] Loading: no good copy of ' + pkg.url + ' could be had (' + e.message + ')');
        stop('Howzat could not get a good copy of ' + pkg.url + ': reload to try again');
        return;
      }
      console.log('[howzat] Loading: ' + pkg.url + ' did not arrive (' + e.message + '); trying again');
      setTimeout(function() { fetchFrom(k, Math.min(delayMs * 2, 30000)); }, delayMs);
    });
  }

  // The bar shows how much of the first frame's files (the program and the splash's package) has
  // come, in tenths, as its words do: the page is drawn again ten times in all, not in every frame of
  // the load (a frame of the page at a phone's pixels is a long one for its GPU, which decodes the
  // splash and takes the game's first pictures meanwhile). It moves by a transform, which needs no
  // layout. From the cache it stays as the page came ("Loading…"): the load is over within the second,
  // and each new look of the page is a frame for the page's main thread and for the GPU process,
  // which the start needs.
  var programPart = 0, firstPart = 0, shownTenth = -1;
  function progress() {
    if (stopped || fromCache) return;
    var part = (programPart * PROGRAM_SIZE + firstPart * PACKAGES[0].size) / (PROGRAM_SIZE + PACKAGES[0].size);
    var tenth = Math.floor(part * 10);
    if (tenth === shownTenth) return;
    shownTenth = tenth;
    fill.style.transform = 'scaleX(' + tenth / 10 + ')';
    status.textContent = 'Loading ' + tenth * 10 + '%';
  }
  // The program comes first, the splash's package once most of the program is in: the program's
  // compile, the runtime's start and the game's engine and renderer then run while the package comes
  // (only the game's launch and its first frame need the splash), where with both asked for at once
  // the package came first and all of that ran after the program's last byte. Asked for with three
  // fifths of the program in, the package's round trip and its bytes fill the line beside the
  // program's last two fifths, so it stands idle no longer than before. From the cache it is asked
  // for at once, beside the program: it would otherwise wait for the main thread to read the program.
  var askFirst;
  var firstAsked = new Promise(function(resolve) { askFirst = resolve; });
  if (fromCache) askFirst();
  var wasm = fetch('howzat.wasm').then(function(r) {
    if (r.ok) kept.push(keep('howzat.wasm', r.clone()));
    watchProgram(r);
    return r;
  }, function(e) {
    askFirst();
    throw e;
  });
  // Counts the program's bytes as they come (a copy of its stream, which the compile reads beside).
  function watchProgram(response) {
    if (!response.ok || !response.body || fromCache) {
      askFirst();
      return;
    }
    var reader = response.clone().body.getReader(), at = 0;
    function next() {
      reader.read().then(function(r) {
        if (r.done) {
          askFirst();
          return;
        }
        at += r.value.length;
        programPart = Math.min(at / PROGRAM_SIZE, 1);
        progress();
        if (at >= PROGRAM_SIZE * 0.6) askFirst();
        next();
      }, askFirst);
    }
    next();
  }
  // The splash's package goes in as soon as it and the program are in, and is decoded as soon as it
  // is in; the game's first frame waits for both (window.howzatFirstReady).
  var first = firstAsked.then(function() {
    return download(PACKAGES[0], function(part) {
      firstPart = part;
      progress();
    });
  });
  var firstDecoded = first.then(function(bytes) {
    return decodePictures(PACKAGES[0], bytes);
  });
  // The menu's package is asked for as soon as the program is compiled (just after its last byte),
  // before the program starts, not after: the network would stand idle through the start and the
  // request's round trip, while the splash waits for the menu. Its files go in after the splash's.
  // From the cache it is asked for once the first frame is drawn: it comes at once then, and its read,
  // its decode and its files' install would only hold up the start (the splash shows for a second).
  var splashDecoded = false, programCompiled = false, menuAsked = false;
  var firstIn;
  var firstInstalled = new Promise(function(resolve) { firstIn = resolve; });
  window.howzatFirstReady = Promise.all([firstInstalled, firstDecoded]);
  first.then(function() {}, function(e) {
    stop('Howzat could not load (' + e.message + '): reload to try again');
    console.log('[howzat] Loading: the first package did not arrive (' + e.message + ')');
  });
  function askForMenu() {
    if (!splashDecoded || !programCompiled || menuAsked || (fromCache && !window.howzatReady)) return;
    menuAsked = true;
    fetchFrom(1, 2000);
  }
  firstDecoded.then(function() {
    splashDecoded = true;
    askForMenu();
  }, function() {});

  window.Module = {
    canvas: gameCanvas(),
    print: function(text) { console.log(text); },
    printErr: function(text) { console.warn(text); },
    onAbort: function(what) {
      stop('Howzat stopped: ' + what);
    },
    // The program starts without the splash's files (platform/web/web.cpp waits for them, and for
    // their pictures decoded, before the game's first frame: window.howzatFirstReady); they go in once
    // both are in.
    preRun: [function() {
      first.then(function(bytes) {
        install(PACKAGES[0], bytes);
        firstIn();
      }, function() {});
    }],
    // Compiled while it downloads (asked for with the first package, before howzat.js has come);
    // the response also goes into the worker's cache.
    instantiateWasm: function(imports, done) {
      var compiled = WebAssembly.instantiateStreaming(wasm, imports);
      // Before the start below, which runs the program's main.
      compiled.then(function() {
        programCompiled = true;
        askForMenu();
      }, function() {});
      compiled.then(function(result) {
        done(result.instance, result.module);
      }, function(e) {
        Module.onAbort('the program did not load (' + e + ')');
      });
      return {};
    },
  };
  window.addEventListener('howzatready', function() {
    fill.style.transform = 'none';
    loading.style.display = 'none';
    askForMenu();
    // The manifest (installing to the home screen) and the tab's icon, once the game is up: Chromium
    // reads a manifest linked in the page as it parses it and fetches its icon, beside the first
    // frame's files.
    var manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    fetch('icon-192.png').then(function(r) {
      if (!r.ok) return;
      kept.push(keep('icon-192.png', r.clone()));
      return r.blob().then(function(b) { document.querySelector('link[rel=icon]').href = URL.createObjectURL(b); });
    }).catch(function() {});
  });

  // Full screen on the first touch of a touch screen, where the browser allows it (never on iPhone
  // Safari). A mouse click does not: on a desktop the F key goes in and out of full screen.
  var wantFullscreen = true;
  function goFullscreen() {
    if (!wantFullscreen) return;
    wantFullscreen = false;
    var el = document.documentElement;
    var request = el.requestFullscreen || el.webkitRequestFullscreen;
    if (!request || document.fullscreenElement) return;
    try {
      var p = request.call(el, {navigationUI: 'hide'});
      if (p && p.then) {
        p.then(function() {
          if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function() {});
        }).catch(function() {});
      }
    } catch (e) {
      // Not allowed here.
    }
  }
  document.addEventListener('touchend', goFullscreen, {passive: true});
  document.addEventListener('keydown', function(e) {
    if (e.key.toLowerCase() !== 'f' || e.repeat || e.ctrlKey || e.metaKey || e.altKey) return;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function() {});
    } else {
      wantFullscreen = true;
      goFullscreen();
    }
  });

  // A new build's worker, found in the background while the old one answers this page, caches the
  // whole new build, deletes the old cache and takes the page over. From then on every file comes
  // from the new build, so a page still loading, or one nobody has touched yet (the splash, or a menu
  // just shown), starts again as the new build; a page in use plays on, and its next start is the new
  // build. The page a worker first installs itself under is already the worker's build.
  window.howzatVersion = VERSION;
  if (fromCache) {
    var touched = false;
    ['touchstart', 'mousedown', 'keydown'].forEach(function(type) {
      document.addEventListener(type, function() { touched = true; }, {capture: true, passive: true});
    });
    navigator.serviceWorker.addEventListener('controllerchange', function() {
      console.log('[howzat] Loading: a new build took over' + (touched && window.howzatLoaded ?
                  '; it starts next time' : '; starting it'));
      if (!touched || !window.howzatLoaded) location.reload();
    });
  }

  // Installed and offline once everything has arrived (registered only then, so its install finds
  // the packages in its cache instead of downloading them again).
  function registerWorker() {
    if (!('serviceWorker' in navigator) || !(location.protocol === 'https:' || location.hostname === '127.0.0.1' ||
                                             location.hostname === 'localhost')) {
      return;
    }
    navigator.serviceWorker.register('sw.js').catch(function(e) {
      console.log('[howzat] Offline play is off: the service worker could not be registered (' + e + ')');
    });
  }

  // The program's script, fetched here so it too goes into the worker's cache.
  fetch('howzat.js').then(function(r) {
    if (!r.ok) throw new Error('howzat.js: HTTP ' + r.status);
    kept.push(keep('howzat.js', r.clone()));
    return r.blob();
  }).then(function(b) {
    var script = document.createElement('script');
    script.src = URL.createObjectURL(b);
    document.body.appendChild(script);
  }).catch(function(e) {
    stop('Howzat could not load (' + e.message + '): reload to try again');
  });
})();
