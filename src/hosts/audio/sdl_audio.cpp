#include "hosts/audio/sdl_audio.hpp"

#include <iostream>

namespace invtro {
namespace {

// SDL's first Windows driver (WASAPI) can fail to open a device without
// trying the others, so the program tries them in turn unless
// SDL_AUDIODRIVER names one.
#ifdef _WIN32
constexpr const char* kFallbackDrivers[] = {"directsound", "winmm"};
#else
constexpr const char* kFallbackDrivers[] = {nullptr};
#endif

}  // namespace

SdlAudioOutput::~SdlAudioOutput() {
  std::string ignored;
  Close(ignored);
}

bool SdlAudioOutput::Open(int sampleRate, Render render, std::string& error) {
  if (device_ != 0) Close(error);
  // SDL's own main is not ours (and the page's main is the browser's): say
  // the program is ready for SDL all the same.
  SDL_SetMainReady();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  subsystemOpen_ = true;
  render_ = std::move(render);
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = options_.callbackFrames;
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Unless told to follow the device's rate, the callback always gets the
  // kit's rate and format, and SDL converts to the hardware's.
  const int changes = options_.followDeviceRate ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0;
  if (!deviceName_.empty()) {
    device_ = SDL_OpenAudioDevice(deviceName_.c_str(), 0, &want, &have, changes);
    if (device_ == 0) {
      std::cerr << "invtro: sound device \"" << deviceName_ << "\" would not open ("
                << SDL_GetError() << "); using the default device\n";
    }
  }
  if (device_ == 0) device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, changes);
  const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
  for (const char* driver : kFallbackDrivers) {
    if (device_ != 0 || !driver || (chosen && *chosen)) break;
    if (SDL_AudioInit(driver) == 0) {
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, changes);
    }
  }
  if (device_ == 0) {
    error = SDL_GetError();
    render_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemOpen_ = false;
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
  if (device_ != 0) {
    // Also right for a device that went away: SDL still holds it open.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  render_ = nullptr;
  if (subsystemOpen_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemOpen_ = false;
  }
  return true;
}

void SdlAudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(std::int16_t));
  output->render_(reinterpret_cast<std::int16_t*>(stream), frames);
}

std::vector<std::string> SdlAudioOutput::DeviceNames() const {
  return ListPlaybackDevices();
}

std::vector<std::string> ListPlaybackDevices() {
  std::vector<std::string> names;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

}  // namespace invtro
