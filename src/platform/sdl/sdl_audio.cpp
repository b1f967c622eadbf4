#include "platform/sdl/sdl_audio.hpp"

namespace invtro {

SdlAudioOutput::~SdlAudioOutput() {
  std::string ignored;
  Close(ignored);
}

bool SdlAudioOutput::Open(int sampleRate, Render render, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  render_ = std::move(render);
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts our rate and format to the hardware's.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    render_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = have.freq;
  return true;
}

void SdlAudioOutput::Start() {
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioOutput::Lock() {
  if (device_ != 0) SDL_LockAudioDevice(device_);
}

void SdlAudioOutput::Unlock() {
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

bool SdlAudioOutput::Close(std::string&) {
  if (device_ == 0) return true;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  render_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

void SdlAudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(std::int16_t));
  output->render_(reinterpret_cast<std::int16_t*>(stream), frames);
}

}  // namespace invtro
