// The page's sound card: an AudioWorklet plays what the kit renders, so a
// busy page does not break up the music. The worklet keeps about 200 ms
// queued and asks the page for more as it plays; the page renders each
// request at once (the kit's render callback, on the page's one thread, in a
// message handler between animation frames). When the kit changes what
// plays (under Lock), Unlock drops what is queued, so a song starts or stops
// when the show says, not 200 ms later.
//
// Where the browser has no AudioWorklet, SDL's ScriptProcessor output plays
// instead, as before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/audio/sdl_audio.hpp"
#include "kit/audio_output.hpp"

namespace invtro {

class WebAudioOutput final : public AudioOutput {
 public:
  WebAudioOutput();
  ~WebAudioOutput() override;
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  bool Open(int sampleRate, Render render, std::string& error) override;
  void Start() override;
  void Lock() override;
  void Unlock() override;
  bool Close(std::string& error) override;
  int SampleRate() const override;
  std::vector<std::string> DeviceNames() const override { return fallback_.DeviceNames(); }
  void SetDeviceName(const std::string& name) override { fallback_.SetDeviceName(name); }

  // The worklet's request: `frames` frames rendered into interleaved 16-bit
  // stereo that stays valid until the next request.
  const std::int16_t* RenderFor(int frames);

 private:
  // Without threads SDL's callback runs on the page's one thread, between
  // animation frames: about 46 ms a callback at 44.1 kHz.
  SdlAudioOutput fallback_{{2048, true}};
  bool worklet_ = false;  // open, and playing through the worklet
  int rate_ = 0;
  Render render_;
  std::vector<std::int16_t> samples_;
};

}  // namespace invtro
