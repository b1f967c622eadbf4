#include "hosts/web/web_host.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "hosts/capture/png_writer.hpp"
#include "hosts/display/text_screen_output.hpp"
#include "platform/virtual_pc.hpp"
#include "hosts/web/dom_keys.hpp"

// The page's side (web_page.js).
extern "C" {
void invtro_present(const std::uint8_t* rgba, int width, int height, double startUpTicks,
                    double frame);
void invtro_show_text(const char* utf8);
}

namespace invtro {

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

WebHost::WebHost(WebHostOptions options) : options_(options) {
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

void WebHost::AwaitTick() {
  const double delayMs = NextTickDelayMs(clock_, emscripten_get_now());
  // Even a late tick yields once, so the browser can paint and deliver keys.
  emscripten_sleep(static_cast<unsigned>(delayMs + 0.5));
}

void WebHost::DeliverKeys(VirtualPc& pc) {
  for (const auto& [key, action] : keys_.events) {
    SendKeyEvent(pc.keyboard, pc.KeyboardIrqMasked(), key, action);
  }
  keys_.events.clear();
}

void WebHost::WaitTick(VirtualPc& pc) {
  AwaitTick();
  DeliverKeys(pc);
  ++startUpTicks_;
  Present(pc, -1);
}

void WebHost::BeginFrame(VirtualPc& pc, std::uint32_t /*frame*/) {
  AwaitTick();
  DeliverKeys(pc);
}

void WebHost::FramePresented(const VirtualPc& pc, std::uint32_t frame) {
  Present(pc, frame);
  if (options_.freezeAfterFrame && frame >= *options_.freezeAfterFrame) frozen_ = true;
}

void WebHost::Present(const VirtualPc& pc, std::int64_t frame) {
  if (frozen_) return;
  const auto picture = ShownPicture(pc);
  std::array<std::array<std::uint8_t, 4>, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const DacColour& entry = pc.dac.entries[i];
    colours[i] = {WidenDac(entry.red), WidenDac(entry.green), WidenDac(entry.blue), 255};
  }
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const auto& colour = colours[picture[i]];
    for (std::size_t c = 0; c < 4; ++c) rgba_[4 * i + c] = colour[c];
  }
  invtro_present(rgba_.data(), kScreenWidth, kScreenHeight, static_cast<double>(startUpTicks_),
                 static_cast<double>(frame));
}

void WebHost::ShowTextScreen(const VirtualPc& pc) {
  const std::string text = TextScreenToUtf8(pc.textScreen);
  invtro_show_text(text.c_str());
}

}  // namespace invtro
