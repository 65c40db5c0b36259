// The page's picture decoder, a worker: the browser's own PNG and JPEG decoders turn a package's
// pictures into 8-bit RGBA pixels, rows top to bottom, not premultiplied, off the page's main thread
// (web/page.js hands them to the game, which then decodes none of them itself).
//
//   worker.postMessage({id, pictures: [{path, type, bytes: ArrayBuffer}]})
//   -> {id, pictures: [{path, width, height, pixels: ArrayBuffer, opaque}]}   (those that decoded)
//
// `opaque`: every pixel's alpha is 255 (a JPEG's always is), so the game's renderer has nothing to
// premultiply or look for in it.
//
// The pixels are the file's own: no premultiplying and no colour-space conversion, neither when the
// browser decodes the file nor when WebGL takes the picture in and reads it back (or, for a JPEG,
// which is opaque, a 2D canvas draws it and reads it back). A picture that does
// not decode, or a browser with no WebGL in workers, gives none (the game decodes those itself).
'use strict';

var gl = null, texture = null, framebuffer = null;

function context() {
  if (gl || typeof OffscreenCanvas === 'undefined') return gl;
  gl = new OffscreenCanvas(1, 1).getContext('webgl', {alpha: true, premultipliedAlpha: false, antialias: false,
                                                       depth: false, stencil: false});
  if (!gl) return null;
  texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
  framebuffer = gl.createFramebuffer();
  return gl;
}

// The bitmap's texels as WebGL holds them: the texture's first row is the picture's top row, and so
// is the first row read back.
function pixelsOf(bitmap) {
  var g = context();
  var w = bitmap.width, h = bitmap.height;
  if (!g || w > g.getParameter(g.MAX_TEXTURE_SIZE) || h > g.getParameter(g.MAX_TEXTURE_SIZE)) return null;
  g.bindTexture(g.TEXTURE_2D, texture);
  g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, g.RGBA, g.UNSIGNED_BYTE, bitmap);
  g.bindFramebuffer(g.FRAMEBUFFER, framebuffer);
  g.framebufferTexture2D(g.FRAMEBUFFER, g.COLOR_ATTACHMENT0, g.TEXTURE_2D, texture, 0);
  if (g.checkFramebufferStatus(g.FRAMEBUFFER) !== g.FRAMEBUFFER_COMPLETE) return null;
  var pixels = new Uint8Array(w * h * 4);
  g.readPixels(0, 0, w, h, g.RGBA, g.UNSIGNED_BYTE, pixels);
  // A small texture again, so the worker holds no big one between packages.
  g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, 1, 1, 0, g.RGBA, g.UNSIGNED_BYTE, null);
  return g.getError() === g.NO_ERROR ? pixels : null;
}

// An opaque bitmap's texels through a 2D canvas, which premultiplies nothing it would change: the same
// bytes as pixelsOf() gives, in a third of the time (no round trip to the GPU).
function opaquePixelsOf(bitmap) {
  if (typeof OffscreenCanvas === 'undefined') return null;
  var c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d', {willReadFrequently: true});
  if (!c) return null;
  c.drawImage(bitmap, 0, 0);
  return new Uint8Array(c.getImageData(0, 0, bitmap.width, bitmap.height).data.buffer);
}

// Whether every pixel's alpha is 255, looked at here, off the page's main thread.
function allOpaque(pixels) {
  for (var i = 3; i < pixels.length; i += 4) {
    if (pixels[i] !== 255) return false;
  }
  return true;
}

function decode(picture) {
  // A JPEG has no alpha: every texel is opaque.
  var opaque = /\.jpe?g$/i.test(picture.path);
  return createImageBitmap(new Blob([picture.bytes], {type: picture.type}),
                           {premultiplyAlpha: 'none', colorSpaceConversion: 'none'})
    .then(function(bitmap) {
      var w = bitmap.width, h = bitmap.height, pixels = null;
      try {
        pixels = (opaque && opaquePixelsOf(bitmap)) || pixelsOf(bitmap);
      } finally {
        bitmap.close();
      }
      return pixels && {path: picture.path, width: w, height: h, pixels: pixels.buffer,
                        opaque: opaque || allOpaque(pixels)};
    }, function() { return null; });
}

// The context is made as the worker starts, while the page's files are still on their way: made for
// the first package's picture, it was a third of that decode, which the first frame waits for.
context();

self.onmessage = function(e) {
  var id = e.data.id;
  // One after another: at most one picture's pixels twice (bitmap and read back) at a time.
  var done = [];
  e.data.pictures.reduce(function(chain, picture) {
    return chain.then(function() { return decode(picture); }).then(function(p) {
      if (p) done.push(p);
    }, function() {});
  }, Promise.resolve()).then(function() {
    self.postMessage({id: id, pictures: done}, done.map(function(p) { return p.pixels; }));
  });
};
