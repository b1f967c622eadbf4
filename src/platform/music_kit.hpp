// The music kit: the calls the driver makes to set up sound and play the
// module in the background, in the driver's order:
//   KitSetDefaults, [KitConfigure], KitInit, KitLoadModule, KitPlayModule,
//   ... show ..., KitStopModule, KitFreeModule, KitClose.
// A failure ends the run: the kit undoes what it started, returns the screen
// to text mode, writes "MIDAS Error: <message>" to standard output and says
// so by its result (false, or the handle 0); the driver then ends the run
// with exit code 0. The driver is written against this interface so that a
// recording fake can stand in for it in tests.
#pragma once

#include <cstdint>

namespace invtro {

// The kit's handle of a loaded module; 0 is no module.
using ModuleHandle = std::uint32_t;

class MusicKit {
 public:
  virtual ~MusicKit() = default;
  virtual void KitSetDefaults() = 0;
  // The interactive sound setup. Nonzero when the user confirmed, 0 when
  // they left it; the driver does not look at the result.
  virtual int KitConfigure() = 0;
  // False, as every call below, when the kit failed and the run is over.
  [[nodiscard]] virtual bool KitInit() = 0;
  // 0 when the kit failed.
  [[nodiscard]] virtual ModuleHandle KitLoadModule(const char* fileName) = 0;
  [[nodiscard]] virtual bool KitPlayModule(ModuleHandle module, int extraChannels) = 0;
  [[nodiscard]] virtual bool KitStopModule(ModuleHandle module) = 0;
  [[nodiscard]] virtual bool KitFreeModule(ModuleHandle module) = 0;
  [[nodiscard]] virtual bool KitClose() = 0;
};

}  // namespace invtro
