#include "platform/web/web_audio.hpp"

#include <cstdint>

namespace invtro {

WebAudioOutput::~WebAudioOutput() {
  std::string ignored;
  Close(ignored);
}

bool WebAudioOutput::Open(int sampleRate, Render render, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 2048;  // about 46 ms at 44.1 kHz: the page thread is busy between callbacks
  want.callback = &WebAudioOutput::Callback;
  want.userdata = this;
  render_ = std::move(render);
  SDL_AudioSpec have{};
  // The browser mixes at its own rate; rendering at that rate spares a resampler.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error = SDL_GetError();
    render_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = have.freq;
  return true;
}

void WebAudioOutput::Start() {
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void WebAudioOutput::Lock() {
  if (device_ != 0) SDL_LockAudioDevice(device_);
}

void WebAudioOutput::Unlock() {
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

bool WebAudioOutput::Close(std::string& /*error*/) {
  if (device_ == 0) return true;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  render_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

void WebAudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto& output = *static_cast<WebAudioOutput*>(self);
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(std::int16_t));
  // SDL hands out a byte stream; it is aligned for the format it was opened with.
  output.render_(reinterpret_cast<std::int16_t*>(stream), frames);
}

}  // namespace invtro
