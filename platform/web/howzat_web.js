// The page side of the web platform (linked with --js-library): WebAudio, the host hooks, localStorage,
// the browser's back button and window.howzatCommand. The C++ side is platform/web/web_services.cpp
// and platform/web/web.cpp.
//
// The program's script goes through Closure Compiler, which renames every property it is not told to
// keep: a name shared with the page, the tests or the C++ side's JSON (window.howzat*, Module's, the
// mirror's fields, a decoded picture's, an options object's keys) is written quoted, x['name'].
//
// Sound: one AudioContext, made on the first touch, click or key (browsers let sound start only
// then, and making it is slow: a start-up task of its own otherwise). Each MP3 is read from the
// assets and decoded by the browser once: on its first play, or before it in the page's idle time
// once sound has started (decodeAhead); one still downloading (the menu's music is in the second
// package) when it arrives. An effect is source -> gain -> stereo pan -> effects
// gain -> speakers, its pitch the source's playback rate; music has a gain of its own. A pause
// remembers where the effect was, so a resume goes on from there. An effect asked for before sound
// may start is dropped (it would play late on the first touch); the music and looped effects asked
// for wait for it, as do the volumes set.
//
// The accessible mirror: beside the canvas, a layer of real buttons for the controls the game shows,
// named in its words (engine/controls.h), grouped by screen and popup (a popup is a dialog named by
// its heading), with the screen's texts (the question, a popup's heading and prize). It follows the
// game as the C++ side sends it (howzat_page_mirror); activating a button taps that control, and the
// browser's focus on a button is the keys' focus (and the other way round once a key is used). It is
// never seen and takes no touch: the canvas has them all. A polite live region says what the game
// announces (howzat_page_say).
//
// Back: on the first touch a history entry is pushed; the browser's back pops it, which the page
// turns into the back key (6) and pushes the entry again, unless the game asked its host to show the
// exit dialog, which a page has none of: then the back goes on and leaves the page.

var LibraryHowzat = {
  $HowzatPage__postset: 'HowzatPage.init();',
  $HowzatPage__deps: ['malloc', 'free'],
  $HowzatPage: {
    ctx: null,
    effectsGain: null,
    musicGain: null,
    buffers: {},
    aheadStarted: false,  // decodeAhead has been asked to run (on the first file loaded)
    effects: {},
    music: null,
    musicPlaying: false,
    exitRequested: false,
    guardPushed: false,
    warned: {},
    mirrorRoot: null,
    mirrorLive: null,
    mirrorGroups: {},
    mirrorFocus: null,

    init: function() {
      if (typeof window === 'undefined') return;
      // In a task of its own (the script's own evaluation is a long task on a slow phone already),
      // queued before any of the program's start steps, so before its makeContext.
      HowzatPage.later(HowzatPage.makeEarlyContext);
      HowzatPage.mirrorInit();
      var gesture = function() {
        var ctx = HowzatPage.makeAudio();
        if (ctx && ctx.state !== 'running') ctx.resume();
        if (!HowzatPage.guardPushed) {
          HowzatPage.guardPushed = true;
          history.pushState({'howzat': 'back'}, '');
        }
      };
      ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function(type) {
        document.addEventListener(type, gesture, {'capture': true, 'passive': true});
      });
      window.addEventListener('popstate', function() {
        if (!HowzatPage.guardPushed) return;
        HowzatPage.exitRequested = false;
        _howzat_back();
        if (HowzatPage.exitRequested) {
          HowzatPage.guardPushed = false;
          history.back();
        } else {
          history.pushState({'howzat': 'back'}, '');
        }
      });
      // For tests and the curious: whether sound may play, and how many MP3s the browser has decoded.
      window['howzatAudioInfo'] = function() {
        var ctx = HowzatPage.ctx;
        var decoded = 0;
        Object.keys(HowzatPage.buffers).forEach(function(k) {
          if (HowzatPage.buffers[k].buffer) ++decoded;
        });
        return {'state': ctx ? ctx.state : 'none', 'decoded': decoded, 'effects': Object.keys(HowzatPage.effects).length,
                'musicPlaying': HowzatPage.musicPlaying};
      };
      // Until the game is up (window.howzatReady) the program may not even be compiled: the page's own
      // answer, that it has not started (web/index.html), stands until then.
      var notReady = window['howzatCommand'];
      window['howzatCommand'] = function(line) {
        if (!window['howzatReady']) return notReady(line);
        var size = lengthBytesUTF8(line) + 1;
        var p = _malloc(size);
        stringToUTF8(line, p, size);
        try {
          return UTF8ToString(_howzat_command(p));
        } finally {
          _free(p);
        }
      };
    },

    // The WebGL context is made just after this script runs, while the program is still on its way:
    // making it is a long step of the start on a slow phone, and the main thread is idle until the
    // program is in. These are the attributes web.cpp's makeContext asks for with the game's pixel
    // format (24-bit depth, 8-bit stencil, no multisampling); the program takes this context only if
    // it has what the program asks for (howzat_page_take_context), else it makes its own on a fresh
    // canvas. The canvas gets its drawing buffer's size first, as makeContext would give it: the CSS
    // size at the device pixel ratio (sizing it after would make the buffer again).
    earlyContext: null,
    earlyAsked: false,  // the program has asked for its context: too late to make one early
    earlyAttributes: {'alpha': false, 'depth': true, 'stencil': true, 'antialias': false, 'premultipliedAlpha': true,
                      'preserveDrawingBuffer': true},
    makeEarlyContext: function() {
      var canvas = Module['canvas'];
      if (HowzatPage.earlyAsked || !canvas || !canvas.getContext) return;
      var r = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
      var w = Math.max(1, Math.round(r.width * ratio)), h = Math.max(1, Math.round(r.height * ratio));
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      try {
        HowzatPage.earlyContext = canvas.getContext('webgl', HowzatPage.earlyAttributes);
      } catch (e) {
        // The program asks again, and says why if it fails then.
      }
    },

    // Runs fn in a task of its own, after those queued before it: a message to the page's own
    // channel, which runs at once, where a timeout set from a timeout waits at least 4 ms once five
    // are nested (the program's start steps are queued so, howzat_page_next_task).
    tasks: [],
    taskChannel: null,
    later: function(fn) {
      if (!HowzatPage.taskChannel) {
        HowzatPage.taskChannel = new MessageChannel();
        HowzatPage.taskChannel.port1.onmessage = function() { HowzatPage.tasks.shift()(); };
      }
      HowzatPage.tasks.push(fn);
      HowzatPage.taskChannel.port2.postMessage(0);
    },

    audioTried: false,
    musicVolume: 1,
    effectsVolume: 1,
    // Looped effects asked for before the AudioContext was made, by id: what to play once it is.
    waiting: {},

    // The one AudioContext (null where the browser has no WebAudio), made on the first call; then
    // the music and looped effects asked for so far start.
    makeAudio: function() {
      if (HowzatPage.audioTried) return HowzatPage.ctx;
      HowzatPage.audioTried = true;
      var Ctx = window.AudioContext || window['webkitAudioContext'];
      try {
        HowzatPage.ctx = Ctx ? new Ctx() : null;
      } catch (e) {
        HowzatPage.ctx = null;
      }
      var ctx = HowzatPage.ctx;
      if (ctx) {
        HowzatPage.effectsGain = ctx.createGain();
        HowzatPage.effectsGain.connect(ctx.destination);
        HowzatPage.musicGain = ctx.createGain();
        HowzatPage.musicGain.connect(ctx.destination);
        HowzatPage.effectsGain.gain.value = HowzatPage.effectsVolume;
        HowzatPage.musicGain.gain.value = HowzatPage.musicVolume;
        if (HowzatPage.music) HowzatPage.playMusic(HowzatPage.music);
      } else {
        console.log('[howzat] Audio: this browser has no WebAudio; the game plays silent');
      }
      var waiting = HowzatPage.waiting;
      HowzatPage.waiting = {};
      Object.keys(waiting).forEach(function(id) {
        if (ctx) HowzatPage.playEffect(waiting[id]);
      });
      return ctx;
    },

    playMusic: function(music) {
      HowzatPage.load(music.file, function(buffer) {
        if (HowzatPage.music !== music) return;
        var source = HowzatPage.ctx.createBufferSource();
        source.buffer = buffer;
        source.loop = music.loop;
        source.connect(HowzatPage.musicGain);
        source.onended = function() {
          if (HowzatPage.music === music) HowzatPage.musicPlaying = false;
        };
        music.source = source;
        source.start();
      });
    },

    // e: {id, file, loop, rate, pan, gain, paused}
    playEffect: function(e) {
      var ctx = HowzatPage.ctx;
      var fx = {id: e.id, loop: e.loop, rate: e.rate, offset: 0, paused: e.paused, source: null, buffer: null,
                startedAt: 0};
      var gainNode = ctx.createGain();
      gainNode.gain.value = e.gain;
      fx.input = gainNode;
      if (ctx.createStereoPanner) {
        var panner = ctx.createStereoPanner();
        panner.pan.value = Math.max(-1, Math.min(1, e.pan));
        gainNode.connect(panner);
        fx.output = panner;
      } else {
        fx.output = gainNode;
      }
      fx.output.connect(HowzatPage.effectsGain);
      HowzatPage.effects[e.id] = fx;
      HowzatPage.load(e.file, function(buffer) {
        if (HowzatPage.effects[e.id] !== fx) return;
        fx.buffer = buffer;
        if (!fx.paused) HowzatPage.start(fx);
      });
    },

    mirrorInit: function() {
      var root = document.createElement('main');
      root.id = 'howzat-mirror';
      // Set through the style object (no inline style attribute): a strict content policy allows it.
      Object.assign(root.style, {'position': 'fixed', 'left': '0', 'top': '0', 'width': '1px', 'height': '1px',
                                 'margin': '-1px', 'padding': '0', 'border': '0', 'overflow': 'hidden',
                                 'clipPath': 'inset(50%)', 'whiteSpace': 'nowrap', 'pointerEvents': 'none'});
      var live = document.createElement('div');
      live.id = 'howzat-said';
      live.setAttribute('role', 'status');
      live.setAttribute('aria-live', 'polite');
      root.appendChild(live);
      document.body.appendChild(root);
      HowzatPage.mirrorRoot = root;
      HowzatPage.mirrorLive = live;
    },

    // Calls the exported function with the control's id as a C string.
    withId: function(fn, id) {
      var p = HowzatPage.string(id);
      try {
        return fn(p);
      } finally {
        _free(p);
      }
    },

    mirrorButton: function(id) {
      var b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('data-control', id);
      b.addEventListener('click', function() {
        HowzatPage.withId(_howzat_mirror_tap, id);
      });
      b.addEventListener('focus', function() {
        HowzatPage.mirrorFocus = id;
        HowzatPage.withId(_howzat_mirror_focus, id);
      });
      return b;
    },

    // m: {focus, ring, groups: [{key, dialog, texts: [...], controls: [{id, name, takesTap}]}]}, top last.
    mirror: function(m) {
      var root = HowzatPage.mirrorRoot;
      if (!root) return;
      var groups = HowzatPage.mirrorGroups, seen = {};
      var before = HowzatPage.mirrorLive;
      m['groups'].forEach(function(g) {
        var key = String(g['key']);
        seen[key] = true;
        var G = groups[key];
        if (!G) {
          G = groups[key] = {el: document.createElement(g['dialog'] ? 'div' : 'section'), buttons: {}};
          G.heading = document.createElement(g['dialog'] ? 'h2' : 'h1');
          G.heading.id = 'howzat-heading-' + key;
          G.texts = document.createElement('div');
          G.el.appendChild(G.heading);
          G.el.appendChild(G.texts);
          if (g['dialog']) {
            G.el.setAttribute('role', 'dialog');
            G.el.setAttribute('aria-modal', 'true');
          }
          G.el.setAttribute('aria-labelledby', G.heading.id);
        }
        var heading = g['texts'].length ? g['texts'][0] : '';
        if (G.heading.textContent !== heading) G.heading.textContent = heading;
        var rest = g['texts'].slice(1).join('\n');
        if (G.restShown !== rest) {
          G.restShown = rest;
          G.texts.textContent = '';
          g['texts'].slice(1).forEach(function(t) {
            var para = document.createElement('p');
            para.textContent = t;
            G.texts.appendChild(para);
          });
        }
        var keep = {}, after = G.texts;
        g['controls'].forEach(function(c) {
          keep[c['id']] = true;
          var b = G.buttons[c['id']] || (G.buttons[c['id']] = HowzatPage.mirrorButton(c['id']));
          if (b.textContent !== c['name']) b.textContent = c['name'];
          b.disabled = !c['takesTap'];
          if (after.nextSibling !== b) G.el.insertBefore(b, after.nextSibling);
          after = b;
        });
        Object.keys(G.buttons).forEach(function(id) {
          if (keep[id]) return;
          G.el.removeChild(G.buttons[id]);
          delete G.buttons[id];
        });
        if (before.nextSibling !== G.el) root.insertBefore(G.el, before.nextSibling);
        before = G.el;
      });
      Object.keys(groups).forEach(function(key) {
        if (seen[key]) return;
        root.removeChild(groups[key].el);
        delete groups[key];
      });
      // Once a key is used, the browser's focus follows the keys' focus, so a screen reader does too.
      if (m['ring'] && m['focus'] && m['focus'] !== HowzatPage.mirrorFocus) {
        var target = null;
        Object.keys(groups).forEach(function(key) {
          target = target || groups[key].buttons[m['focus']] || null;
        });
        if (target && !target.disabled) {
          HowzatPage.mirrorFocus = m['focus'];
          target.focus({'preventScroll': true});
        }
      }
    },

    say: function(text) {
      var live = HowzatPage.mirrorLive;
      if (!live) return;
      var line = document.createElement('p');
      line.textContent = text;
      live.appendChild(line);
      while (live.childNodes.length > 3) live.removeChild(live.firstChild);
    },

    warnOnce: function(text) {
      if (HowzatPage.warned[text]) return;
      HowzatPage.warned[text] = true;
      console.log('[howzat] ' + text);
    },

    string: function(s) {
      var size = lengthBytesUTF8(s) + 1;
      var p = _malloc(size);
      stringToUTF8(s, p, size);
      return p;
    },

    // Calls done(buffer) once the file is decoded; never for a file that cannot be read or decoded.
    load: function(path, done) {
      var entry = HowzatPage.buffers[path];
      if (entry) {
        if (entry.buffer) done(entry.buffer);
        else if (entry.waiting) entry.waiting.push(done);
        return;
      }
      if (!HowzatPage.aheadStarted) {
        HowzatPage.aheadStarted = true;
        HowzatPage.decodeAhead(path.slice(0, path.lastIndexOf('/') + 1));
      }
      var bytes;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        // A file of the package still downloading is read once it is in (the menu's music).
        if (window['howzatAwaitAsset'] && window['howzatAwaitAsset'](path, function() { HowzatPage.load(path, done); })) return;
        HowzatPage.buffers[path] = {buffer: null, waiting: null};
        HowzatPage.warnOnce('Audio: cannot read ' + path);
        return;
      }
      entry = HowzatPage.buffers[path] = {buffer: null, waiting: [done]};
      var fail = function() {
        entry.waiting = null;
        HowzatPage.warnOnce('Audio: cannot decode ' + path);
      };
      var ok = function(buffer) {
        entry.buffer = buffer;
        var waiting = entry.waiting;
        entry.waiting = null;
        waiting.forEach(function(f) { f(buffer); });
      };
      try {
        var p = HowzatPage.ctx.decodeAudioData(bytes.slice().buffer, ok, fail);
        if (p && p.catch) p.catch(fail);
      } catch (e) {
        fail();
      }
    },

    // The other MP3s of the folder (dir ends in '/', or is '' for the current one) are read and decoded
    // before they are first played, one in each of the page's idle spells that has room for it: a
    // first play otherwise reads and decodes its file in the game's frame (the play screen's entry
    // music in the tick that builds the screen). Those still downloading are left to their first play.
    decodeAhead: function(dir) {
      if (!window.requestIdleCallback) return;
      var names;
      try {
        names = FS.readdir(dir || '.').filter(function(n) { return /\.mp3$/i.test(n); }).sort();
      } catch (e) {
        return;
      }
      var next = function(deadline) {
        while (names.length && HowzatPage.buffers[dir + names[0]]) names.shift();
        if (!names.length) return;
        if (deadline.timeRemaining() >= 10) HowzatPage.load(dir + names.shift(), function() {});
        window.requestIdleCallback(next);
      };
      window.requestIdleCallback(next);
    },

    running: function() {
      return HowzatPage.ctx && HowzatPage.ctx.state === 'running';
    },

    // Where the effect is in its buffer, in seconds of the buffer.
    position: function(fx) {
      if (!fx.source) return fx.offset;
      var pos = fx.offset + (HowzatPage.ctx.currentTime - fx.startedAt) * fx.rate;
      return fx.loop ? pos % fx.buffer.duration : pos;
    },

    start: function(fx) {
      var ctx = HowzatPage.ctx;
      if (!fx.loop && fx.offset >= fx.buffer.duration) {
        HowzatPage.finish(fx);
        return;
      }
      var source = ctx.createBufferSource();
      source.buffer = fx.buffer;
      source.loop = fx.loop;
      source.playbackRate.value = fx.rate;
      source.connect(fx.input);
      source.onended = function() {
        if (fx.source === source) HowzatPage.finish(fx);
      };
      fx.source = source;
      fx.startedAt = ctx.currentTime;
      source.start(0, fx.offset);
    },

    halt: function(fx) {
      if (!fx.source) return;
      var source = fx.source;
      fx.source = null;
      source.onended = null;
      try {
        source.stop();
      } catch (e) {
        // Already stopped.
      }
      source.disconnect();
    },

    finish: function(fx) {
      HowzatPage.halt(fx);
      if (fx.output) fx.output.disconnect();
      if (HowzatPage.effects[fx.id] === fx) delete HowzatPage.effects[fx.id];
    },

    // A pause, resume or stop of a looped effect still waiting for the AudioContext.
    waitingEffect: function(id, op) {
      var e = HowzatPage.waiting[id];
      if (!e) return;
      if (op === 0) e.paused = true;
      else if (op === 1) e.paused = false;
      else delete HowzatPage.waiting[id];
    },

    effect: function(fx, op) {
      if (op === 0) {
        if (fx.paused) return;
        if (fx.source) fx.offset = HowzatPage.position(fx);
        HowzatPage.halt(fx);
        fx.paused = true;
      } else if (op === 1) {
        if (!fx.paused) return;
        fx.paused = false;
        if (fx.buffer) HowzatPage.start(fx);
      } else {
        HowzatPage.finish(fx);
      }
    },
  },

  howzat_audio_play_music__deps: ['$HowzatPage', 'howzat_audio_stop_music'],
  howzat_audio_play_music: function(path, loop) {
    _howzat_audio_stop_music();
    var music = {file: UTF8ToString(path), loop: !!loop, source: null};
    HowzatPage.music = music;
    HowzatPage.musicPlaying = true;
    if (HowzatPage.ctx) HowzatPage.playMusic(music);
  },

  howzat_audio_stop_music__deps: ['$HowzatPage'],
  howzat_audio_stop_music: function() {
    var music = HowzatPage.music;
    HowzatPage.music = null;
    HowzatPage.musicPlaying = false;
    if (music && music.source) {
      music.source.onended = null;
      try {
        music.source.stop();
      } catch (e) {
        // Already stopped.
      }
      music.source.disconnect();
    }
  },

  howzat_audio_music_volume__deps: ['$HowzatPage'],
  howzat_audio_music_volume: function(v) {
    HowzatPage.musicVolume = v;
    if (HowzatPage.ctx) HowzatPage.musicGain.gain.value = v;
  },

  howzat_audio_music_playing__deps: ['$HowzatPage'],
  howzat_audio_music_playing: function() {
    return HowzatPage.musicPlaying ? 1 : 0;
  },

  howzat_audio_play_effect__deps: ['$HowzatPage'],
  howzat_audio_play_effect: function(id, path, loop, pitch, pan, gain) {
    var e = {id: id, file: UTF8ToString(path), loop: !!loop, rate: pitch > 0 ? pitch : 1, pan: pan, gain: gain,
             paused: false};
    if (!HowzatPage.ctx) {
      if (loop && !HowzatPage.audioTried) HowzatPage.waiting[id] = e;
      return;
    }
    if (!loop && !HowzatPage.running()) return;
    HowzatPage.playEffect(e);
  },

  howzat_audio_effect__deps: ['$HowzatPage'],
  howzat_audio_effect: function(id, op) {
    var fx = HowzatPage.effects[id];
    if (fx) HowzatPage.effect(fx, op);
    HowzatPage.waitingEffect(id, op);
  },

  howzat_audio_all_effects__deps: ['$HowzatPage'],
  howzat_audio_all_effects: function(op) {
    Object.keys(HowzatPage.effects).forEach(function(id) {
      var fx = HowzatPage.effects[id];
      if (fx) HowzatPage.effect(fx, op);
    });
    Object.keys(HowzatPage.waiting).forEach(function(id) { HowzatPage.waitingEffect(id, op); });
  },

  howzat_audio_effects_volume__deps: ['$HowzatPage'],
  howzat_audio_effects_volume: function(v) {
    HowzatPage.effectsVolume = v;
    if (HowzatPage.ctx) HowzatPage.effectsGain.gain.value = v;
  },

  howzat_host_open_url: function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  howzat_host_call__deps: ['$HowzatPage'],
  howzat_host_call: function(method, arg, hasArg) {
    var name = UTF8ToString(method);
    var value = hasArg ? UTF8ToString(arg) : undefined;
    var hooks = window['howzatHost'];
    if (hooks && typeof hooks[name] === 'function') {
      try {
        if (hasArg) hooks[name](value);
        else hooks[name]();
      } catch (e) {
        console.log('[howzat] Host: window.howzatHost.' + name + ' failed: ' + e);
      }
      return;
    }
    if (name === 'shareImage' && navigator.share) {
      navigator.share({'title': document.title, 'url': location.href}).catch(function() {});
    } else if (name === 'showExitDialog') {
      HowzatPage.exitRequested = true;
    }
  },

  howzat_storage_read__deps: ['$HowzatPage'],
  howzat_storage_read: function(key) {
    var value = null;
    try {
      value = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
      HowzatPage.warnOnce('Settings: localStorage cannot be read (' + e.message + '); starting from defaults');
    }
    return value === null ? 0 : HowzatPage.string(value);
  },

  howzat_storage_write__deps: ['$HowzatPage'],
  howzat_storage_write: function(key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 0;
    } catch (e) {
      return HowzatPage.string('localStorage refused the write (' + e.message + ')');
    }
  },

  // The size of a picture the page has decoded (web/page.js), else of one whose file is in and whose
  // size the package table gives (window.howzatSizes: the page may be decoding it still, or may not
  // decode it): into wh[0], wh[1] and 1, or 0 for none.
  howzat_page_picture_size: function(path, wh) {
    var name = UTF8ToString(path);
    var p = (window['howzatDecoded'] || {})[name], size = (window['howzatSizes'] || {})[name];
    var w = 0, h = 0;
    if (p && p['pixels'].byteLength === p['width'] * p['height'] * 4) {
      w = p['width'];
      h = p['height'];
    } else if (size) {
      w = size[0];
      h = size[1];
    }
    if (!(w > 0 && h > 0)) return 0;
    HEAP32[wh >> 2] = w;
    HEAP32[(wh >> 2) + 1] = h;
    return 1;
  },

  // Whether the context the page made as the program downloaded (HowzatPage.makeEarlyContext) has
  // the attributes the program asks for (an EmscriptenWebGLContextAttributes): 1 if it does, and the
  // program's request then returns it; 0 if there is none or it differs, and then the canvas is
  // replaced by a fresh one, which the program's request makes its context on.
  howzat_page_take_context__deps: ['$HowzatPage'],
  howzat_page_take_context: function(attrs) {
    var canvas = Module['canvas'], ctx = HowzatPage.earlyContext;
    HowzatPage.earlyContext = null;
    HowzatPage.earlyAsked = true;
    if (!ctx || ctx.canvas !== canvas) return 0;
    var have = ctx.getContextAttributes() || {};
    var want = {
      'alpha': {{{ makeGetValue('attrs', C_STRUCTS.EmscriptenWebGLContextAttributes.alpha, 'i32') }}},
      'depth': {{{ makeGetValue('attrs', C_STRUCTS.EmscriptenWebGLContextAttributes.depth, 'i32') }}},
      'stencil': {{{ makeGetValue('attrs', C_STRUCTS.EmscriptenWebGLContextAttributes.stencil, 'i32') }}},
      'antialias': {{{ makeGetValue('attrs', C_STRUCTS.EmscriptenWebGLContextAttributes.antialias, 'i32') }}},
      'premultipliedAlpha': {{{ makeGetValue('attrs', C_STRUCTS.EmscriptenWebGLContextAttributes.premultipliedAlpha, 'i32') }}},
      'preserveDrawingBuffer': {{{ makeGetValue('attrs', C_STRUCTS.EmscriptenWebGLContextAttributes.preserveDrawingBuffer, 'i32') }}},
      'failIfMajorPerformanceCaveat': {{{ makeGetValue('attrs', C_STRUCTS.EmscriptenWebGLContextAttributes.failIfMajorPerformanceCaveat, 'i32') }}},
    };
    var version = {{{ makeGetValue('attrs', C_STRUCTS.EmscriptenWebGLContextAttributes.majorVersion, 'i32') }}};
    var differs = Object.keys(want).filter(function(k) { return !!have[k] !== !!want[k]; });
    if (version !== 1 || (typeof WebGL2RenderingContext !== 'undefined' && ctx instanceof WebGL2RenderingContext)) {
      differs.push('version');
    }
    if (!differs.length) return 1;
    console.log('[howzat] Display: the page\'s early WebGL context differs in ' + differs.join(', ') +
                '; making another');
    var fresh = canvas.cloneNode(false);
    canvas.parentNode.replaceChild(fresh, canvas);
    Module['canvas'] = fresh;
    return 0;
  },

  // Runs fn(arg) (a C function pointer) in a task of its own, after those queued before it.
  howzat_page_next_task__deps: ['$HowzatPage', '$callUserCallback'],
  howzat_page_next_task: function(fn, arg) {
    HowzatPage.later(function() {
      callUserCallback(function() {
        {{{ makeDynCall('vi', 'fn') }}}(arg);
      });
    });
  },

  // Runs fn(arg) as howzat_page_next_task does, once the page's promise window[name] is fulfilled
  // (web/page.js: howzatFirstReady, the first asset package's files in the file system and its
  // pictures decoded, or given up on, by the page); at once where the page has no such promise.
  // Never, if the package does not come: the page says so.
  howzat_page_after__deps: ['howzat_page_next_task'],
  howzat_page_after: function(name, fn, arg) {
    var settled = window[UTF8ToString(name)];
    if (!settled || !settled.then) {
      _howzat_page_next_task(fn, arg);
      return;
    }
    settled.then(function() { _howzat_page_next_task(fn, arg); });
  },

  // Whether the page holds a picture's decoded pixels: 0 if not, else its size in wh and 1, or 2 when
  // its decoder found every pixel opaque.
  howzat_page_decoded_picture: function(path, wh) {
    var p = (window['howzatDecoded'] || {})[UTF8ToString(path)];
    if (!p || !(p['width'] > 0 && p['height'] > 0) || p['pixels'].byteLength !== p['width'] * p['height'] * 4) return 0;
    HEAP32[wh >> 2] = p['width'];
    HEAP32[(wh >> 2) + 1] = p['height'];
    return p['opaque'] === true ? 2 : 1;
  },

  // Copies count bytes of a picture the page has decoded, from byte at, to dest (the caller's memory);
  // 0 if the page has no such picture or it is shorter.
  howzat_page_copy_picture_part: function(path, at, count, dest) {
    var p = (window['howzatDecoded'] || {})[UTF8ToString(path)];
    if (!p || at + count > p['pixels'].byteLength) return 0;
    HEAPU8.set(new Uint8Array(p['pixels'], at, count), dest);
    return 1;
  },

  howzat_page_log: function(line) {
    console.log('[howzat] ' + UTF8ToString(line));
  },

  howzat_page_started: function(ms) {
    window['howzatFirstFrameMs'] = ms;
    window['howzatReady'] = true;
    window.dispatchEvent(new Event('howzatready'));
  },

  // The part (0 to 1) of a group of asset files that has arrived (web/index.html); 1 for a group the
  // page does not download.
  howzat_page_assets_arrived: function(group) {
    var arrived = window['howzatArrived'] || {};
    var part = arrived[UTF8ToString(group)];
    return typeof part === 'number' ? part : 1;
  },

  // Where the canvas's top-left corner is in the page, in CSS pixels (the page centres it).
  howzat_page_canvas_origin: function(xy) {
    var r = Module['canvas'].getBoundingClientRect();
    HEAPF64[xy >> 3] = r.left;
    HEAPF64[(xy >> 3) + 1] = r.top;
  },

  howzat_page_mirror__deps: ['$HowzatPage'],
  howzat_page_mirror: function(json) {
    HowzatPage.mirror(JSON.parse(UTF8ToString(json)));
  },

  howzat_page_say__deps: ['$HowzatPage'],
  howzat_page_say: function(text) {
    HowzatPage.say(UTF8ToString(text));
  },

  howzat_page_random: function() {
    var word = new Uint32Array(1);
    crypto.getRandomValues(word);
    return word[0];
  },
};

mergeInto(LibraryManager.library, LibraryHowzat);
