// The door between the show and its host: everything the show asks of the
// machine around the virtual PC. A host (window, headless, browser, DOS)
// stands behind it; the show sees nothing else of it.
//
// Time. The show waits for the display in two places only: WaitRetraceStart
// (the title's fades and hold, the palette flash and the pause after it) and
// the one pacing wait before each frame of the frame loop. Each is a
// co_await on the host's next display tick, the stand-in for the vertical
// retrace, 70 a second. Waiting, the show is suspended and the host has the
// thread: it shows the picture, waits for the tick, feeds the keys that came
// and calls ResumeShow(). Nothing of the show runs between its waits but
// what the host resumes.
//
// Pictures. The show hands its picture to the host at exactly two moments:
//   - when a start-up tick begins (the title and the flash), that is, as
//     WaitRetraceStart returns, before the show writes anything more;
//   - in the frame loop, right after PresentBuffer.
// Every consumer (the window, the page's canvas, --shot, --shot-tick and
// --record) takes the picture at these moments and at no other, so they all
// agree frame for frame. (The kit's sound setup, before the show, hands its
// own pictures at its own ticks, PictureMoment::Setup; after the show the
// host shows the text screen it left.) A Picture is a view of the display memory, the DAC
// and the text screen as they stand; it is valid only during the call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/coroutine.hpp"
#include "platform/dos_file.hpp"
#include "platform/pc.hpp"
#include "platform/segment.hpp"

namespace invtro {

// Display ticks a second: the vertical retrace of the VGA's 320x200 mode.
inline constexpr int kTicksPerSecond = 70;

struct Picture {
  VideoMode mode = VideoMode::Text;
  std::span<const std::uint8_t, kPictureBytes> indices;  // the shown part of A000h
  std::span<const DacColour, 256> dac;
  std::span<const std::uint8_t, kTextScreenBytes> text;  // B800h: character, attribute
};

Picture PictureOf(const VirtualPc& pc);

// Setup: a tick of the music kit's sound setup on the text screen, before
// the show's start-up; it is the kit's, not the show's.
enum class PictureMoment : std::uint8_t { StartUpTick, Frame, Setup };

// What a wait is for: a tick of the start-up, show frame `frame` (from 0),
// or a tick of the sound setup (`frame` its number, from 0).
enum class TickKind : std::uint8_t { StartUp, Frame, Setup };

// Standard output: the notice line and the music kit's lines.
class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  virtual void WriteStandardOutput(std::string_view text) = 0;
};

class Door : public StandardOutput {
 public:
  // `number` counts start-up ticks from 1, or is the show frame from 0, or
  // the setup's tick from 0.
  virtual void HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) = 0;
  // The user closed the window, a signal asked the program to end, or a
  // headless run reached its last frame: the show shuts down as after EXIT.
  virtual bool QuitRequested() const = 0;
  // The DOS file calls, in the current directory.
  virtual DosFiles& Files() = 0;

  // --- The show's side of a wait ---------------------------------------------
  struct TickWait {
    Door& door;
    TickKind kind;
    std::uint32_t frame;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> show) noexcept {
      door.waiting_ = show;
      door.waitingKind_ = kind;
      door.waitingFrame_ = frame;
      if (kind != TickKind::Setup) ++door.displayTicks_;
      if (kind == TickKind::StartUp) ++door.startUpWaits_;
    }
    void await_resume() const noexcept {}
  };
  TickWait NextTick(TickKind kind, std::uint32_t frame = 0) { return {*this, kind, frame}; }

  // --- The host's side ---------------------------------------------------------
  // The show is suspended in a wait (false before it starts and once it ended).
  bool ShowWaiting() const { return static_cast<bool>(waiting_); }
  TickKind WaitingKind() const { return waitingKind_; }
  std::uint32_t WaitingFrame() const { return waitingFrame_; }
  // The run's display tick: the waits so far for the start-up and the
  // frames (the setup's are its own), so the one being waited for or handed
  // over. Start-up tick N is display tick N, show frame N display tick
  // (start-up ticks) + N + 1.
  std::uint64_t DisplayTicks() const { return displayTicks_; }
  // Those of the start-up alone: the number of the start-up tick.
  std::uint64_t StartUpWaits() const { return startUpWaits_; }
  // The tick has come: run the show to its next wait (or its end).
  void ResumeShow() {
    coro::coroutine_handle<> show = waiting_;
    waiting_ = nullptr;
    if (show) show.resume();
  }

 private:
  coro::coroutine_handle<> waiting_;
  TickKind waitingKind_ = TickKind::StartUp;
  std::uint32_t waitingFrame_ = 0;
  std::uint64_t displayTicks_ = 0;
  std::uint64_t startUpWaits_ = 0;
};

// WaitRetraceStart: returns when the next display tick begins, and hands the
// picture over as it stands then. Used only during start-up.
struct RetraceWait {
  VirtualPc& pc;
  Door& door;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> show) noexcept {
    door.NextTick(TickKind::StartUp).await_suspend(show);
  }
  void await_resume() const;
};
inline RetraceWait WaitRetraceStart(VirtualPc& pc, Door& door) {
  return {pc, door};
}

// The wait before show frame `frame`: one frame per display tick. (Unpaced,
// a modern machine would be through the show before anyone saw it.)
inline Door::TickWait WaitForFrameTick(Door& door, std::uint32_t frame) {
  return door.NextTick(TickKind::Frame, frame);
}

}  // namespace invtro
