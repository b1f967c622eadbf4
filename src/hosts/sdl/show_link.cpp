/*
 * Hands the newest picture from the show to the window through one mutex-guarded slot, where an
 * untaken picture is overwritten, and key events back through a fixed ring.
 */
#include "hosts/sdl/show_link.hpp"

#include <algorithm>

namespace invtro {

void TakeSnapshot(const VirtualPc& pc, PictureSnapshot& snapshot) {
  if (pc.videoMode == VideoMode::Graphics) {
    std::copy_n(pc.screen.data(), kPictureBytes, snapshot.indices.begin());
    snapshot.dac = pc.dac.entries;
  } else {
    snapshot.indices.fill(0);
    snapshot.dac.fill(DacColour{});
  }
}

bool PictureMailbox::Publish(const PictureSnapshot& picture) {
  std::lock_guard lock(mutex_);
  // The count check lets a first all-black picture through, which would otherwise equal the slot's
  // initial contents.
  if (published_ != 0 && picture == picture_) return false;
  picture_ = picture;
  ++published_;
  return true;
}

bool PictureMailbox::TakeNewest(PictureSnapshot& picture) {
  std::lock_guard lock(mutex_);
  if (taken_ == published_) return false;
  picture = picture_;
  taken_ = published_;
  return true;
}

void KeyEventQueue::Push(const ShowKeyEvent& event) {
  std::lock_guard lock(mutex_);
  if (count_ == kCapacity) return;
  events_[(head_ + count_) % kCapacity] = event;
  ++count_;
}

void KeyEventQueue::DrainInto(Keyboard& keyboard, bool irqMasked) {
  std::array<ShowKeyEvent, kCapacity> waiting;
  std::size_t n = 0;
  {
    // Copied out first, so that Push never waits on the lock while SendKeyEvent runs.
    std::lock_guard lock(mutex_);
    for (; n < count_; ++n) waiting[n] = events_[(head_ + n) % kCapacity];
    head_ = 0;
    count_ = 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    SendKeyEvent(keyboard, irqMasked, waiting[i].key, waiting[i].action);
  }
}

}  // namespace invtro
