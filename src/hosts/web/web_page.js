// The page's side of the browser host: the canvas, the exit text and the
// sound. The page (index.html) provides Module.invtroPage with its hooks.
mergeInto(LibraryManager.library, {
  // SDL's WebAudio code calls these runtime helpers without asking for them.
  invtro_present__deps: ['$autoResumeAudioContext', '$dynCall', 'invtro_sharp_make',
                         'invtro_sharp_source', 'invtro_sharp_scale'],
  // The picture is a view of the program's memory, good until the next
  // call: the page copies what it needs at once. The rectangles (x, y,
  // width, height) are what changed since the picture before.
  invtro_present: function (rgba, width, height, rects, rectCount, startUpTicks, frame, tick,
                            frameMs) {
    var page = Module['invtroPage'];
    // The sharp scaler for the page's painter (web_host.cpp): a picture of
    // width x height in (or none: the one before again), an ImageData of the
    // target size out, a view good until the next call.
    if (!page.sharp) {
      var planned = '';
      page.sharp = {
        make: function () { return _invtro_sharp_make(); },
        scale: function (canvas, picture, width, height, targetWidth, targetHeight) {
          var data = picture && picture.data;
          // A new plan may grow the memory, and a picture that is a view of
          // it would go with the old one.
          var plan = [width, height, targetWidth, targetHeight].join();
          if (data && plan !== planned && data.buffer === HEAPU8.buffer) data = data.slice();
          planned = plan;
          var into = _invtro_sharp_source(canvas, width, height, targetWidth, targetHeight);
          if (data) HEAPU8.set(data, into);
          var at = _invtro_sharp_scale(canvas);
          return new ImageData(new Uint8ClampedArray(HEAPU8.buffer, at, targetWidth * targetHeight * 4),
                               targetWidth, targetHeight);
        },
      };
    }
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    var changed = [];
    for (var i = 0; i < rectCount; i++) {
      var at = (rects >> 2) + 4 * i;
      changed.push({ x: HEAP32[at], y: HEAP32[at + 1], width: HEAP32[at + 2], height: HEAP32[at + 3] });
    }
    page.present(new ImageData(bytes, width, height), changed, startUpTicks, frame, tick, frameMs);
  },
  invtro_standard_output: function (text, size) {
    Module['invtroPage'].output(UTF8ToString(text, size));
  },
  invtro_say_shown: function (utf8) {
    Module['invtroPage'].sayShown(UTF8ToString(utf8));
  },
  invtro_show_text: function (utf8) {
    Module['invtroPage'].showText(UTF8ToString(utf8));
  },
  // The sound (web_audio.hpp): the page's worklet plays what the kit renders
  // here, as it asks for it.
  invtro_sound_open: function (output) {
    var sound = Module['invtroPage'].sound;
    if (!sound.available()) return 0;
    sound.wanted = true;
    sound.render = function (frames) {
      var at = _invtro_sound_render(output, frames) >> 1;
      var samples = new Float32Array(2 * frames);
      for (var i = 0; i < samples.length; i++) samples[i] = HEAP16[at + i] / 32768;
      return samples;
    };
    return sound.rate;
  },
  invtro_sound_start: function () {
    Module['invtroPage'].sound.start();
  },
  invtro_sound_flush: function () {
    Module['invtroPage'].sound.flush();
  },
  invtro_sound_close: function () {
    Module['invtroPage'].sound.close();
  },
});
