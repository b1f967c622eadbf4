// The sound card: an SDL audio device whose callback pulls samples from the
// music kit. SDL converts from the kit's mixing rate to the device's.
#pragma once

#include <SDL.h>

#include "platform/audio_output.hpp"

namespace invtro {

class SdlAudioOutput final : public AudioOutput {
 public:
  ~SdlAudioOutput() override;
  bool Open(int sampleRate, Render render, std::string& error) override;
  void Start() override;
  void Lock() override;
  void Unlock() override;
  bool Close(std::string& error) override;
  int SampleRate() const override { return rate_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  Render render_;
};

}  // namespace invtro
