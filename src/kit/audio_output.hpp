// The sound card's stand-in: a device that pulls interleaved 16-bit stereo
// samples from a render callback on its own clock (a device thread, or the
// headless host's virtual clock). The callback runs with the device lock
// held; anything else touching what it reads takes Lock() first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace invtro {

class AudioOutput {
 public:
  using Render = std::function<void(std::int16_t* interleavedStereo, std::size_t frames)>;

  virtual ~AudioOutput() = default;
  // Opens the device at `sampleRate`; on failure returns false and says why.
  virtual bool Open(int sampleRate, Render render, std::string& error) = 0;
  virtual void Start() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Stops the device; false (with why) when the device would not close cleanly.
  virtual bool Close(std::string& error) = 0;
  // The rate the callback is asked to render at, once open.
  virtual int SampleRate() const = 0;
  // The playback devices to choose from, and the choice for the next Open
  // ("" for the system's default). A device without a choice has neither.
  virtual std::vector<std::string> DeviceNames() const { return {}; }
  virtual void SetDeviceName(const std::string& /*name*/) {}
  // False for an output that is not a sound card (the headless host's
  // files): a choice of device, "No sound" included, does not apply to it.
  virtual bool IsDevice() const { return true; }
};

// No device: nothing is ever rendered.
class SilentAudioOutput final : public AudioOutput {
 public:
  bool Open(int sampleRate, Render, std::string&) override {
    rate_ = sampleRate;
    return true;
  }
  void Start() override {}
  void Lock() override {}
  void Unlock() override {}
  bool Close(std::string&) override { return true; }
  int SampleRate() const override { return rate_; }

 private:
  int rate_ = 0;
};

}  // namespace invtro
