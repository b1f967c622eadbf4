// What plays a module for the kit: libopenmpt, or our own S3M player (the one
// the DOS build plays with). The kit reads and checks the file; a player
// takes its bytes, starts from the first order when asked and renders
// interleaved 16-bit stereo at the device's rate, looping forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "kit/setup/kit_settings.hpp"

namespace invtro {

enum class ModulePlayerKind : std::uint8_t { OpenMpt, Builtin };

class ModulePlayer {
 public:
  struct Refusal {
    std::string kitMessage;  // the kit's own words: "Invalid module file", ...
    std::string reason;      // what was found, for a user
  };

  virtual ~ModulePlayer() = default;
  // False (and why) when this player cannot play these bytes.
  virtual bool Load(std::span<const std::uint8_t> file, Refusal& refusal) = 0;
  // From the first order, with the setup's stereo or mono and interpolation.
  virtual void Start(const KitSettings& settings) = 0;
  // Fills `frames` frames at `rate`; returns how many hold sound (the rest
  // the caller clears).
  virtual std::size_t Render(int rate, std::size_t frames, std::int16_t* interleavedStereo) = 0;
};

std::unique_ptr<ModulePlayer> MakeModulePlayer(ModulePlayerKind kind);

// Does the player's one-time set-up now: libopenmpt builds its resampler's
// tables for its first module, whatever the module (some 15 ms, which the
// first load would otherwise take), ours has none. For a thread of the
// caller's own while the window opens, so that the module's load before the
// first frame is quick. Players of their own modules may play meanwhile:
// libopenmpt's modules are independent of each other.
void WarmUpModulePlayer(ModulePlayerKind kind);

}  // namespace invtro
