// The page's side of the browser host: the canvas and the exit text. The
// page (index.html) provides Module.invtroPage with its hooks.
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
});
