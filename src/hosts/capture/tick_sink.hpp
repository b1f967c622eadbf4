#pragma once

#include <cstdint>
#include <span>

#include "platform/door.hpp"

namespace invtro {

// Receives one picture and the tick's audio for every display tick of a run.
class TickSink {
 public:
  virtual ~TickSink() = default;
  virtual void Tick(const Picture& picture, std::span<const std::int16_t> interleavedStereo) = 0;
  // True once the sink cannot write what it is given.
  virtual bool Failed() const { return false; }
};

}  // namespace invtro
