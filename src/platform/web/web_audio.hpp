// The sound card in a browser: SDL2's audio over WebAudio. Without threads
// the render callback runs on the page's one thread, between the show's
// waits, so the lock is SDL's own (which then costs nothing).
#pragma once

#include <SDL.h>

#include "platform/audio_output.hpp"

namespace invtro {

class WebAudioOutput final : public AudioOutput {
 public:
  WebAudioOutput() = default;
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;
  ~WebAudioOutput() override;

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
