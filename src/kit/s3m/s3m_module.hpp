// A Scream Tracker 3 module loaded into memory the caller hands out, read
// piece by piece through a Reader: the tables and patterns in small reads,
// each sample straight into its own block, so that the file never has to be
// in memory whole (on DOS it would not fit beside the show). Plain portable
// C++: no exceptions, no allocating containers, no floating point, so that
// the same code builds for a 386 under DOS.
#pragma once

#include <cstdint>

namespace invtro::s3m {

// Where sample and pattern memory comes from. DOS gives each block its own
// memory block; the host build wraps malloc. allocate returns nullptr when
// there is no memory left.
struct Allocator {
  void* (*allocate)(void* context, std::uint32_t bytes) = nullptr;
  void (*release)(void* context, void* block) = nullptr;
  void* context = nullptr;
};

// Where the file's bytes come from: memory natively, DOS's file calls on
// DOS. read copies `bytes` bytes from `offset` into `into` and is false when
// it could not; the loader asks only for bytes inside `size`.
struct Reader {
  bool (*read)(void* context, std::uint32_t offset, void* into, std::uint32_t bytes) = nullptr;
  std::uint32_t size = 0;
  void* context = nullptr;
};

inline constexpr std::uint32_t kMaxChannels = 32;
inline constexpr std::uint32_t kRowsPerPattern = 64;
inline constexpr std::uint32_t kMaxOrders = 256;
inline constexpr std::uint8_t kOrderSkip = 254;
inline constexpr std::uint8_t kOrderEnd = 255;

// PCM data in signed form whatever the file held: int8_t values when
// !sixteenBit, int16_t values otherwise. A sample without data is silent.
struct Sample {
  const void* data = nullptr;
  bool sixteenBit = false;
  bool loop = false;
  std::uint32_t length = 0;  // in sample frames
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;   // exclusive; loopStart < loopEnd <= length when loop
  std::uint8_t volume = 0;     // 0..64
  std::uint32_t c2spd = 8363;  // 1024 and above
};

// The packed rows as the file holds them, checked to decode into 64 rows
// without running out. No data is an empty pattern.
struct Pattern {
  const std::uint8_t* packed = nullptr;
  std::uint32_t bytes = 0;
};

struct Module {
  char name[29] = {};
  std::uint8_t orders[kMaxOrders] = {};
  std::uint32_t orderCount = 0;
  Sample* samples = nullptr;  // instrument n is samples[n - 1]
  std::uint32_t sampleCount = 0;
  Pattern* patterns = nullptr;
  std::uint32_t patternCount = 0;
  std::uint32_t channelCount = 0;  // up to the last enabled PCM channel
  bool channelEnabled[kMaxChannels] = {};
  std::uint16_t channelPan[kMaxChannels] = {};  // 0 left .. 256 right
  std::uint8_t initialSpeed = 6;
  std::uint8_t initialTempo = 125;
  std::uint8_t globalVolume = 64;  // 0..64
  std::uint8_t masterVolume = 48;  // 16..127, the mixer's pre-amplification
  bool stereo = true;
  bool fastVolumeSlides = false;  // Scream Tracker 3.00 slid volumes on tick 0 too
  bool amigaLimits = false;       // periods kept within the Amiga's range
  // Scream Tracker's one effect memory a channel, one vibrato depth and a
  // portamento going on from an arpeggio; false for the files of trackers
  // that libopenmpt plays without them (Impulse Tracker, Schism Tracker,
  // Imago Orpheus, ModPlug Tracker), where each effect keeps its own.
  bool screamTrackerMemory = true;
  Allocator allocator;  // what the blocks above came from
};

enum class LoadError : std::uint8_t {
  kNone,
  kNotS3m,           // too short or no SCRM signature
  kOutsideFile,      // a table, header, pattern or sample lies beyond the end
  kUnsupported,      // packed sample data
  kNotEnoughMemory,  // the allocator said no
  kReadFailed,       // the reader could not give bytes inside the file
};

struct LoadResult {
  LoadError error = LoadError::kNone;
  char reason[96] = {};  // for messages: which block and what is wrong with it
  bool ok() const { return error == LoadError::kNone; }
};

// Reads an S3M file. On failure nothing stays allocated and `module` holds
// no blocks.
LoadResult LoadModule(const Reader& reader, const Allocator& allocator, Module& module);
// The same over a whole file in memory, read through a Reader of its own.
LoadResult LoadModule(const std::uint8_t* file, std::uint32_t size, const Allocator& allocator,
                      Module& module);

// Gives every block back to the allocator the module was loaded with.
void FreeModule(Module& module);

}  // namespace invtro::s3m
