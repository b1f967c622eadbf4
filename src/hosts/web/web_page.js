// The page's side of the browser host: the canvas, the exit text and the
// sound. The page (index.html) provides Module.invtroPage with its hooks.
mergeInto(LibraryManager.library, {
  // SDL's WebAudio code calls these runtime helpers without asking for them.
  invtro_present__deps: ['$autoResumeAudioContext', '$dynCall'],
  invtro_present: function (rgba, width, height, startUpTicks, frame, tick) {
    var page = Module['invtroPage'];
    var bytes = HEAPU8.subarray(rgba, rgba + width * height * 4);
    page.present(new ImageData(new Uint8ClampedArray(bytes), width, height), startUpTicks, frame,
                 tick);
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
