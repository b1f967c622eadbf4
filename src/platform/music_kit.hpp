// The music kit: the calls the driver makes to set up sound and play the
// module in the background, in the driver's order:
//   KitSetDefaults, [KitConfigure], KitInit, KitLoadModule, KitPlayModule,
//   ... show ..., KitStopModule, KitFreeModule, KitClose.
// A failure ends the run: the kit undoes what it started, returns the screen
// to text mode, writes "MIDAS Error: <message>" to standard output and throws
// EndOfRun with exit code 0. The driver is written against this interface so
// that a recording fake can stand in for it in tests.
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
  virtual void KitInit() = 0;
  virtual ModuleHandle KitLoadModule(const char* fileName) = 0;
  virtual void KitPlayModule(ModuleHandle module, int extraChannels) = 0;
  virtual void KitStopModule(ModuleHandle module) = 0;
  virtual void KitFreeModule(ModuleHandle module) = 0;
  virtual void KitClose() = 0;
};

}  // namespace invtro
