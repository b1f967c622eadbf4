// The sound card: an SDL audio device whose callback pulls samples from the
// music kit. The kit renders about 1024 frames a callback at its own mixing
// rate; SDL converts them to the device's rate and format.
//
// The callback never waits for the show: it takes only the device lock that
// SDL holds around it, which the kit takes briefly to start or stop a song.
// A device that disappears mid-run (SDL_AUDIODEVICEREMOVED) just stops
// asking for samples; the show goes on silently and the device still closes
// cleanly.
//
// Opened from the show's thread (by the kit): SDL's audio functions may be
// called from any thread.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "kit/audio_output.hpp"

namespace invtro {

struct SdlAudioOptions {
  Uint16 callbackFrames = 1024;
  // Render at whatever rate the device runs (a browser mixes at its own),
  // instead of having SDL convert from the kit's rate.
  bool followDeviceRate = false;
};

class SdlAudioOutput final : public AudioOutput {
 public:
  explicit SdlAudioOutput(SdlAudioOptions options = {}) : options_(options) {}
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
  ~SdlAudioOutput() override;
  // The playback device Open uses, by the name ListPlaybackDevices gives;
  // "" is the system's default. A named device that will not open falls
  // back to the default, with a line on standard error.
  void SetDeviceName(const std::string& name) override { deviceName_ = name; }
  std::vector<std::string> DeviceNames() const override;
  bool Open(int sampleRate, Render render, std::string& error) override;
  void Start() override;
  void Lock() override;
  void Unlock() override;
  bool Close(std::string& error) override;
  int SampleRate() const override { return rate_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);

  SdlAudioOptions options_;
  std::string deviceName_;
  bool subsystemOpen_ = false;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  Render render_;
};

// The names of the system's playback devices, as SDL knows them (empty when
// SDL's audio will not start or lists none).
std::vector<std::string> ListPlaybackDevices();

}  // namespace invtro
