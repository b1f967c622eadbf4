#include "hosts/web/web_audio.hpp"

#include <emscripten.h>

#include <utility>

// The page's side (web_page.js).
extern "C" {
int invtro_sound_open(void* output);  // the worklet's rate, or 0 without one
void invtro_sound_start();
void invtro_sound_flush();
void invtro_sound_close();
}

namespace invtro {

WebAudioOutput::WebAudioOutput() = default;

WebAudioOutput::~WebAudioOutput() {
  std::string ignored;
  Close(ignored);
}

bool WebAudioOutput::Open(int sampleRate, Render render, std::string& error) {
  if (worklet_) Close(error);
  // A device chosen in the setup is one of SDL's; only the default is ours.
  if (const int rate = invtro_sound_open(this); rate > 0) {
    worklet_ = true;
    rate_ = rate;
    render_ = std::move(render);
    return true;
  }
  return fallback_.Open(sampleRate, std::move(render), error);
}

void WebAudioOutput::Start() {
  if (worklet_) {
    invtro_sound_start();
  } else {
    fallback_.Start();
  }
}

void WebAudioOutput::Lock() {
  // One thread: the worklet's requests come between the show's ticks.
  if (!worklet_) fallback_.Lock();
}

void WebAudioOutput::Unlock() {
  if (worklet_) {
    invtro_sound_flush();
  } else {
    fallback_.Unlock();
  }
}

bool WebAudioOutput::Close(std::string& error) {
  if (!worklet_) return fallback_.Close(error);
  invtro_sound_close();
  worklet_ = false;
  render_ = nullptr;
  return true;
}

int WebAudioOutput::SampleRate() const {
  return worklet_ ? rate_ : fallback_.SampleRate();
}

const std::int16_t* WebAudioOutput::RenderFor(int frames) {
  samples_.resize(static_cast<std::size_t>(frames) * 2);
  if (render_) render_(samples_.data(), static_cast<std::size_t>(frames));
  return samples_.data();
}

}  // namespace invtro

extern "C" EMSCRIPTEN_KEEPALIVE const std::int16_t* invtro_sound_render(void* output, int frames) {
  return static_cast<invtro::WebAudioOutput*>(output)->RenderFor(frames);
}
