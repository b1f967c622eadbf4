// The browser host: a canvas for the monitor, the page's key events for the
// keyboard, an AudioWorklet for the sound card (web_audio.hpp), and the browser's
// monotonic clock (performance.now) for the 70 Hz display tick.
//
// The page has one thread, and the browser owns its loop: at each animation
// frame (emscripten_request_animation_frame_loop) the host resumes the show once for every
// display tick that has come due, delivering the keys that arrived before
// each, then hands the page the newest picture the show handed over, with
// the rectangles that changed since the last one, and gives the thread back. The show itself never
// blocks.
//
// The canvas shows only pictures handed over at the door's two moments, so a
// frame in the canvas can be compared with one from a headless --shot. Once
// the show is over it shows the exit screen, the text screen's 720x400
// picture, as a headless --shot-tick of any later tick does.
#pragma once

#include <emscripten/html5.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/native_files.hpp"
#include "hosts/common/tick_clock.hpp"
#include "hosts/display/picture.hpp"
#include "hosts/web/web_audio.hpp"
#include "hosts/web/web_input.hpp"
#include "platform/door.hpp"
#include "platform/task.hpp"

namespace invtro {

struct VirtualPc;

struct WebHostOptions {
  // Keep the picture of this show frame: the canvas stays on it.
  std::optional<std::uint32_t> freezeAfterFrame;
  // The DOM code of the key that started the show, still down.
  std::optional<std::string> startKey;
};

class WebHost final : public Door {
 public:
  explicit WebHost(WebHostOptions options);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Door
  void HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) override;
  void WriteStandardOutput(std::string_view text) override;
  // Closing the page ends everything at once; there is no quit to ask for.
  bool QuitRequested() const override { return false; }
  DosFiles& Files() override { return files_; }
  NativeDosFiles& NativeFiles() { return files_; }

  AudioOutput& Audio() { return audio_; }
  // Hands the show to the browser's frames and returns at once. Once the
  // show is over the host shows the text screen and calls `ended`.
  void Start(Task<int>& show, VirtualPc& pc, std::function<void(int)> ended);
  // Called after each animation frame's ticks, while the show runs.
  void SetAfterFrame(std::function<void()> afterFrame) { afterFrame_ = std::move(afterFrame); }
  // The page's words for what the show shows (its live region).
  static void SayShown(const std::string& words);

 private:
  static EM_BOOL OnAnimationFrame(double frameMs, void* host);
  // False once the show is over: no more frames.
  bool AnimationFrame(double frameMs);
  void DeliverKeys();
  void Present();

  WebHostOptions options_;
  WebAudioOutput audio_;
  NativeDosFiles files_;
  TickClock clock_;
  PendingKeys keys_;
  Task<int>* show_ = nullptr;
  VirtualPc* pc_ = nullptr;
  std::function<void(int)> ended_;
  std::function<void()> afterFrame_;

  PictureSnapshot newest_;
  bool newPicture_ = false;
  bool frozen_ = false;
  std::uint64_t startUpTicks_ = 0;
  std::int64_t frame_ = -1;  // the show frame of the newest picture, -1 in start-up
  // The display tick of the newest picture as the door numbers them, then
  // the exit screen's; 0 during the sound setup.
  std::uint64_t tick_ = 0;
  std::vector<std::uint8_t> rgba_;
  // The picture the page shows now, to find what the next one changes.
  std::vector<std::uint8_t> shownRgba_;
  int shownWidth_ = 0;
  double frameMs_ = 0;  // the animation frame's time
};

}  // namespace invtro
