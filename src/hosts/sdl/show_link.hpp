// What passes between the show's thread and the window's (main) thread.
//
// The show runs on its own thread at 70 ticks a second and never waits for
// the window; the window presents the newest picture at the display's own
// pace. At each tick the show publishes the picture as it stands (display
// memory and DAC); the window takes the newest one when it is ready. Key
// events go the other way through a small queue that the show drains at its
// ticks. Both hand-overs are short copies under a mutex.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/keyboard.hpp"
#include "platform/segment.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

// What the monitor shows: palette indices and the DAC they go through. In
// text mode the window shows black (the terminal shows the text screen).
struct PictureSnapshot {
  std::array<std::uint8_t, kPictureBytes> indices{};
  std::array<DacColour, 256> dac{};
  friend bool operator==(const PictureSnapshot&, const PictureSnapshot&) = default;
};

void TakeSnapshot(const VirtualPc& pc, PictureSnapshot& snapshot);

class PictureMailbox {
 public:
  // Show thread. False when the picture is the one already there (a still
  // title, a held page's text), so the window need not draw it again.
  bool Publish(const PictureSnapshot& picture);
  // Window thread. False when nothing new came since the last take.
  bool TakeNewest(PictureSnapshot& picture);

 private:
  std::mutex mutex_;
  PictureSnapshot picture_;
  std::uint64_t published_ = 0;
  std::uint64_t taken_ = 0;
};

struct ShowKeyEvent {
  Key key = Key::Esc;
  KeyAction action = KeyAction::Press;
  friend bool operator==(const ShowKeyEvent&, const ShowKeyEvent&) = default;
};

class KeyEventQueue {
 public:
  // Window thread. A queue that the show stopped draining drops new events,
  // as a keyboard with a full buffer does.
  void Push(const ShowKeyEvent& event);
  // Show thread: every waiting event into the keyboard, in order.
  void DrainInto(Keyboard& keyboard, bool irqMasked);

 private:
  static constexpr std::size_t kCapacity = 64;
  std::mutex mutex_;
  std::array<ShowKeyEvent, kCapacity> events_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace invtro
