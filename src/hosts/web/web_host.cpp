#include "hosts/web/web_host.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>
#include <utility>

#include "hosts/display/sharp_scale.hpp"
#include "hosts/display/text_screen_output.hpp"
#include "hosts/web/changed_area.hpp"
#include "hosts/web/dom_keys.hpp"
#include "platform/virtual_pc.hpp"

// The page's side (web_page.js).
extern "C" {
// `rects` holds `rectCount` rectangles (x, y, width, height) of what changed
// since the picture before; `frameMs` is the animation frame's time.
void invtro_present(const std::uint8_t* rgba, int width, int height, const int* rects,
                    int rectCount, double startUpTicks, double frame, double tick, double frameMs);
void invtro_show_text(const char* utf8);
void invtro_standard_output(const char* text, int size);
void invtro_say_shown(const char* utf8);
}

namespace invtro {

// The page's painter where the browser composites in software: a picture
// scaled here, as the window's own CPU path scales it, into a canvas of
// exactly the screen's pixels, which the browser then copies unscaled (its
// cheapest way, where its own smooth scaling of a whole stage costs more
// than all the rest of the page). The painter owns one and reaches it
// through web_page.js.
struct SharpCanvas {
  SharpScaler scaler;
  std::vector<std::uint8_t> source;  // RGBA, the scaler's source size
  std::vector<std::uint8_t> target;  // RGBA, its target size
};

extern "C" {
EMSCRIPTEN_KEEPALIVE SharpCanvas* invtro_sharp_make() {
  return new SharpCanvas;
}

// Where the next picture of `width` x `height` goes, to be scaled to
// `targetWidth` x `targetHeight`; a picture already there stays when its
// size does not change.
EMSCRIPTEN_KEEPALIVE std::uint8_t* invtro_sharp_source(SharpCanvas* canvas, int width, int height,
                                                       int targetWidth, int targetHeight) {
  SharpScaler& s = canvas->scaler;
  if (s.sourceWidth != width || s.sourceHeight != height || s.targetWidth != targetWidth ||
      s.targetHeight != targetHeight) {
    s = MakeSharpScaler(width, height, targetWidth, targetHeight, 4);
    canvas->source.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    canvas->target.resize(static_cast<std::size_t>(targetWidth) *
                          static_cast<std::size_t>(targetHeight) * 4);
  }
  return canvas->source.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* invtro_sharp_scale(SharpCanvas* canvas) {
  SharpScale(canvas->scaler, canvas->source, canvas->target);
  return canvas->target.data();
}
}

namespace {

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void* userData) {
  auto& keys = *static_cast<PendingKeys*>(userData);
  const auto key = KeyFromDomCode(event->code);
  if (!key) return EM_FALSE;
  if (eventType == EMSCRIPTEN_EVENT_KEYDOWN) {
    NotePress(keys, *key, event->repeat != 0);
  } else {
    NoteRelease(keys, *key);
  }
  return KeepsDefaultFromPage(*key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnBlur(int /*eventType*/, const EmscriptenFocusEvent* /*event*/, void* userData) {
  ReleaseAll(*static_cast<PendingKeys*>(userData));
  return EM_FALSE;
}

}  // namespace

WebHost::WebHost(WebHostOptions options) : options_(std::move(options)) {
  if (options_.startKey) {
    if (const auto key = KeyFromDomCode(*options_.startKey)) KeepUntilReleased(keys_, *key);
  }
  const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(target, &keys_, EM_TRUE, &OnKey);
  emscripten_set_keyup_callback(target, &keys_, EM_TRUE, &OnKey);
  emscripten_set_blur_callback(target, &keys_, EM_TRUE, &OnBlur);
}

WebHost::~WebHost() {
  const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(target, nullptr, EM_TRUE, nullptr);
}

void WebHost::Start(Task<int>& show, VirtualPc& pc, std::function<void(int)> ended) {
  show_ = &show;
  pc_ = &pc;
  ended_ = std::move(ended);
  // The browser's own animation frames. This returns, and main with it.
  emscripten_request_animation_frame_loop(&WebHost::OnAnimationFrame, this);
}

EM_BOOL WebHost::OnAnimationFrame(double frameMs, void* host) {
  return static_cast<WebHost*>(host)->AnimationFrame(frameMs) ? EM_TRUE : EM_FALSE;
}

bool WebHost::AnimationFrame(double frameMs) {
  Task<int>& show = *show_;
  frameMs_ = frameMs;
  // Up to the first wait, then its first tick in the same frame, as the
  // window does: the title's first picture comes with the first frame.
  if (!ShowWaiting() && !show.Done()) show.Start();
  // The ticks are counted at the frame's own time (the display's, the same
  // for every frame), not when its callback happens to run: at 60 frames a
  // second each frame then takes one or two of the 70 ticks, never none, so
  // each frame shows a new picture and no picture is shown twice.
  for (std::uint64_t due = TakeDueTicks(clock_, frameMs); due > 0 && ShowWaiting(); --due) {
    DeliverKeys();
    ResumeShow();
  }
  Present();
  if (afterFrame_ && !show.Done()) afterFrame_();
  if (!show.Done()) return true;
  // The exit screen on the canvas, as the monitor shows the text screen the
  // program left; the text goes to the page too (to read and to copy).
  if (!frozen_) {
    TakeTextSnapshot(pc_->textScreen.bytes, newest_);
    frame_ = -1;
    tick_ = DisplayTicks() + 1;
    newPicture_ = true;
    Present();
  }
  const std::string text = TextScreenToUtf8(pc_->textScreen);
  invtro_show_text(text.c_str());
  if (ended_) ended_(show.Result());
  return false;
}

void WebHost::DeliverKeys() {
  for (const KeyEvent& event : keys_.events) {
    SendKeyEvent(pc_->keyboard, pc_->KeyboardIrqMasked(), event);
  }
  keys_.events.clear();
}

void WebHost::HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) {
  if (frozen_) return;
  TakeSnapshot(picture, newest_);
  newPicture_ = true;
  tick_ = DisplayTicks();
  if (moment != PictureMoment::Frame) {
    frame_ = -1;
  } else {
    frame_ = number;
    if (options_.freezeAfterFrame && number >= *options_.freezeAfterFrame) frozen_ = true;
  }
}

void WebHost::Present() {
  if (!newPicture_) return;
  newPicture_ = false;
  rgba_.swap(shownRgba_);
  rgba_.resize(newest_.indices.size() * 4);
  ColourPicture(newest_.indices, newest_.width, newest_.dac, ChannelOrder::Rgba, rgba_,
                static_cast<std::size_t>(newest_.width) * 4);
  // The page paints what changed since the picture it shows; all of a
  // picture of a new size.
  std::vector<PixelRect> changed;
  if (shownRgba_.size() != rgba_.size() || newest_.width != shownWidth_) {
    changed.push_back({0, 0, newest_.width, newest_.height});
  } else {
    changed = FindChangedRects(shownRgba_, rgba_, newest_.width, newest_.height);
  }
  shownWidth_ = newest_.width;
  std::vector<int> rects;
  for (const PixelRect& rect : changed)
    rects.insert(rects.end(), {rect.x, rect.y, rect.width, rect.height});
  invtro_present(rgba_.data(), newest_.width, newest_.height, rects.data(),
                 static_cast<int>(changed.size()), static_cast<double>(StartUpWaits()),
                 static_cast<double>(frame_), static_cast<double>(tick_), frameMs_);
}

void WebHost::SayShown(const std::string& words) {
  invtro_say_shown(words.c_str());
}

void WebHost::WriteStandardOutput(std::string_view text) {
  // The page has no terminal; it keeps the text (window.invtro.output) and
  // leaves the console quiet.
  invtro_standard_output(text.data(), static_cast<int>(text.size()));
}

}  // namespace invtro
