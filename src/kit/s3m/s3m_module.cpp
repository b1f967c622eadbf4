// The loader reads the layout of s3m_format.hpp.
#include "kit/s3m/s3m_module.hpp"

#include "kit/s3m/s3m_format.hpp"

namespace invtro::s3m {
namespace {

namespace header = format::header;
namespace instrument = format::instrument;
using format::U16;
using format::U32;
constexpr std::uint16_t kTrackerScreamTracker = 1;  // the top nibble of the tracker version
constexpr std::uint32_t kMinC2spd = 1024;
constexpr std::uint16_t kVersion320 = 0x1320;
// Pattern events and orders only reach these many.
constexpr std::uint32_t kMaxSamples = 255;
constexpr std::uint32_t kMaxPatterns = 254;

// True when `length` bytes from `offset` lie inside a file of `size` bytes;
// written so that no sum can wrap.
bool Inside(std::uint32_t size, std::uint32_t offset, std::uint32_t length) {
  return offset <= size && length <= size - offset;
}

// Builds the reason text without any library formatting.
class Reason {
 public:
  explicit Reason(char* out) : out_(out) { out_[0] = 0; }
  Reason& Text(const char* text) {
    while (*text != 0 && used_ + 1 < kCapacity) out_[used_++] = *text++;
    out_[used_] = 0;
    return *this;
  }
  Reason& Number(std::uint32_t value) {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    char text[11];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = 0;
    return Text(text);
  }

 private:
  static constexpr std::uint32_t kCapacity = sizeof(LoadResult::reason);
  char* out_;
  std::uint32_t used_ = 0;
};

// The trackers whose files libopenmpt plays without Scream Tracker's effect
// memory: Imago Orpheus, Impulse Tracker and Schism Tracker by the tracker
// version's top nibble, ModPlug Tracker by what it leaves in a header that
// claims Scream Tracker 3.20.
bool MadeWithoutScreamTrackerMemory(std::uint16_t version, std::uint16_t special,
                                    std::uint32_t orderCount, std::uint8_t clickRemoval,
                                    std::uint16_t flags) {
  const std::uint32_t tracker = version >> 12;
  if (tracker == 2 || tracker == 3 || tracker == 4) return true;
  constexpr std::uint16_t kModPlugFlags = header::kFlagAmigaLimits | header::kFlagFastVolumeSlides;
  return version == kVersion320 && special == 0 && orderCount % 16 == 0 && clickRemoval == 0 &&
         (flags & ~kModPlugFlags) == 0;
}

LoadResult Fail(LoadError error, const char* what, std::uint32_t index, const char* problem) {
  LoadResult result;
  result.error = error;
  Reason reason(result.reason);
  reason.Text(what);
  if (index != 0xFFFFFFFFu) reason.Text(" ").Number(index);
  reason.Text(problem);
  return result;
}

LoadResult Fail(LoadError error, const char* text) {
  return Fail(error, text, 0xFFFFFFFFu, "");
}

class Loader {
 public:
  Loader(const Reader& reader, const Allocator& allocator, Module& module)
      : reader_(reader), size_(reader.size), module_(module) {
    module_ = Module{};
    module_.allocator = allocator;
  }

  LoadResult Run() {
    LoadResult result = Header();
    if (result.ok()) result = Instruments();
    if (result.ok()) result = Patterns();
    if (result.ok()) result = SampleData();
    if (!result.ok()) FreeModule(module_);
    return result;
  }

 private:
  // Bytes the pattern walk reads at a time: small, as it lives on the stack
  // of a 64 KB segment on DOS.
  static constexpr std::uint32_t kWindowBytes = 128;

  void* Allocate(std::uint32_t bytes) {
    return module_.allocator.allocate(module_.allocator.context, bytes == 0 ? 1 : bytes);
  }

  static LoadResult NoMemory() { return Fail(LoadError::kNotEnoughMemory, "Not enough memory"); }
  static LoadResult ReadFailed() {
    return Fail(LoadError::kReadFailed, "the file could not be read");
  }

  // Only ever asked for bytes inside the file.
  bool Read(std::uint32_t offset, void* into, std::uint32_t bytes) {
    return bytes == 0 || reader_.read(reader_.context, offset, into, bytes);
  }

  bool ReadU16(std::uint32_t offset, std::uint32_t& value) {
    std::uint8_t bytes[2];
    if (!Read(offset, bytes, 2)) return false;
    value = U16(bytes);
    return true;
  }

  // The byte at `at` through a small window of the file; false past the end
  // or when the reader fails (readFailed_ tells which).
  bool ByteAt(std::uint32_t at, std::uint8_t& value) {
    if (at >= size_) return false;
    if (at < windowStart_ || at - windowStart_ >= windowBytes_) {
      windowStart_ = at;
      windowBytes_ = size_ - at < kWindowBytes ? size_ - at : kWindowBytes;
      if (!Read(at, window_, windowBytes_)) {
        windowBytes_ = 0;
        readFailed_ = true;
        return false;
      }
    }
    value = window_[at - windowStart_];
    return true;
  }

  // Walks 64 packed rows from `at`; returns the bytes they take, or 0 when
  // the file ends first (or cannot be read).
  std::uint32_t PackedRowsBytes(std::uint32_t at) {
    const std::uint32_t start = at;
    for (std::uint32_t row = 0; row < kRowsPerPattern; ++row) {
      for (;;) {
        std::uint8_t what = 0;
        if (!ByteAt(at++, what)) return 0;
        if (what == 0) break;
        const std::uint32_t extra = format::EventBytes(what);
        if (!Inside(size_, at, extra)) return 0;
        at += extra;
      }
    }
    return at - start;
  }

  LoadResult Header() {
    if (size_ < header::kBytes) {
      return Fail(LoadError::kNotS3m, "file too short for an S3M header");
    }
    std::uint8_t fileHeader[header::kBytes];
    if (!Read(0, fileHeader, header::kBytes)) return ReadFailed();
    if (!format::HasTag(fileHeader + header::kSignature, "SCRM")) {
      return Fail(LoadError::kNotS3m, "no SCRM signature");
    }
    for (std::uint32_t i = 0; i < format::kNameBytes && fileHeader[header::kName + i] != 0; ++i) {
      module_.name[i] = static_cast<char>(fileHeader[header::kName + i]);
    }
    const format::Tables tables = format::TablesOf(fileHeader);
    instrumentCount_ = tables.instrumentCount;
    patternCount_ = tables.patternCount;
    instrumentTable_ = tables.instrumentTable;
    patternTable_ = tables.patternTable;
    const std::uint16_t flags = U16(fileHeader + header::kFlags);
    const std::uint16_t version = U16(fileHeader + header::kTrackerVersion);
    module_.screamTrackerMemory = !MadeWithoutScreamTrackerMemory(
        version, U16(fileHeader + header::kSpecial), tables.orderCount,
        fileHeader[header::kClickRemoval], flags);
    madeByScreamTracker_ = (version >> 12) == kTrackerScreamTracker && module_.screamTrackerMemory;
    signedSamples_ = U16(fileHeader + header::kSampleFormat) == header::kSignedSamples;
    const std::uint32_t tablesEnd = tables.end;
    if (!Inside(size_, 0, tablesEnd)) {
      return Fail(LoadError::kOutsideFile,
                  "order list or parapointer tables run beyond the end of the file");
    }
    const bool panningTable = tables.panningTable;
    if (panningTable && !Inside(size_, tablesEnd, format::kPanningTableBytes)) {
      return Fail(LoadError::kOutsideFile, "panning table runs beyond the end of the file");
    }
    std::uint8_t panning[format::kPanningTableBytes] = {};
    if (panningTable && !Read(tablesEnd, panning, format::kPanningTableBytes)) return ReadFailed();

    module_.orderCount = tables.orderCount < kMaxOrders ? tables.orderCount : kMaxOrders;
    if (!Read(header::kBytes, module_.orders, module_.orderCount)) return ReadFailed();
    // The header's values as Scream Tracker reads them (libopenmpt's way):
    // a global volume of 0 from before 3.20 is full, a speed of 255 or a
    // tempo of 32 or less is its default, and some master volumes stand
    // for others.
    const std::uint8_t globalVolume = fileHeader[header::kGlobalVolume];
    module_.globalVolume = globalVolume > 64 ? 64 : globalVolume;
    if (globalVolume == 0 && version < kVersion320) module_.globalVolume = 64;
    const std::uint8_t speed = fileHeader[header::kSpeed];
    module_.initialSpeed = speed == 0 || (speed == 255 && madeByScreamTracker_) ? 6 : speed;
    const std::uint8_t tempo = fileHeader[header::kTempo];
    module_.initialTempo = tempo > 32 ? tempo : (madeByScreamTracker_ ? 125 : 32);
    const std::uint8_t masterByte = fileHeader[header::kMasterVolume];
    const std::uint8_t master = masterByte & 0x7F;
    if (!signedSamples_ || masterByte >= 8) {
      if (masterByte == 2 || masterByte == 0x12) {
        module_.masterVolume = 32;
      } else {
        module_.masterVolume = master == 0 ? 48 : (master < 16 ? 16 : master);
      }
    } else {
      // The first format revision (signed samples) counted in sixteenths.
      const std::uint32_t old = (masterByte + 1u) * 16u;
      module_.masterVolume = static_cast<std::uint8_t>(old > 127 ? 127 : old);
    }
    module_.stereo = (masterByte & header::kMasterStereo) != 0;
    module_.fastVolumeSlides =
        (flags & header::kFlagFastVolumeSlides) != 0 || version == header::kVersionFastSlides;
    module_.amigaLimits = (flags & header::kFlagAmigaLimits) != 0;

    static_assert(kMaxChannels == format::kChannels);
    for (std::uint32_t c = 0; c < kMaxChannels; ++c) {
      const std::uint8_t setting = fileHeader[header::kChannelSettings + c];
      // 0..7 left and 8..15 right PCM voices; Adlib voices and disabled
      // channels stay silent.
      const bool pcm = (setting & header::kChannelDisabled) == 0 && (setting & 0x7F) < 16;
      module_.channelEnabled[c] = pcm;
      std::uint32_t pan = (setting & 0x7F) < 8 ? 3 : 12;
      if (panningTable && (panning[c] & format::kPanningSet) != 0) pan = panning[c] & 0x0F;
      module_.channelPan[c] = PanFrom4Bit(pan);
      if (pcm) module_.channelCount = c + 1;
    }
    return {};
  }

  static std::uint16_t PanFrom4Bit(std::uint32_t pan) {
    const std::uint32_t wide = (pan * 256 + 8) / 15;
    return static_cast<std::uint16_t>(wide > 256 ? 256 : wide);
  }

  bool InstrumentOffset(std::uint32_t index, std::uint32_t& offset) {
    if (!ReadU16(instrumentTable_ + 2 * index, offset)) return false;
    offset *= 16;
    return true;
  }

  bool PatternOffset(std::uint32_t index, std::uint32_t& offset) {
    if (!ReadU16(patternTable_ + 2 * index, offset)) return false;
    offset *= 16;
    return true;
  }

  LoadResult Instruments() {
    for (std::uint32_t i = 0; i < instrumentCount_; ++i) {
      std::uint32_t offset = 0;
      if (!InstrumentOffset(i, offset)) return ReadFailed();
      if (!Inside(size_, offset, instrument::kBytes)) {
        return Fail(LoadError::kOutsideFile, "instrument", i + 1,
                    " header lies beyond the end of the file");
      }
    }
    module_.sampleCount = instrumentCount_ < kMaxSamples ? instrumentCount_ : kMaxSamples;
    if (module_.sampleCount == 0) return {};
    module_.samples = static_cast<Sample*>(Allocate(module_.sampleCount * sizeof(Sample)));
    if (module_.samples == nullptr) return NoMemory();
    for (std::uint32_t i = 0; i < module_.sampleCount; ++i) module_.samples[i] = Sample{};
    return {};
  }

  LoadResult Patterns() {
    const std::uint32_t count = patternCount_ < kMaxPatterns ? patternCount_ : kMaxPatterns;
    if (count == 0) return {};
    // Checked before any memory is taken, so a cut file is reported as such.
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t offset = 0;
      if (!PatternOffset(i, offset)) return ReadFailed();
      if (offset == 0) continue;
      if (!Inside(size_, offset, 2)) {
        return Fail(LoadError::kOutsideFile, "pattern", i, " lies beyond the end of the file");
      }
      if (PackedRowsBytes(offset + 2) == 0) {
        if (readFailed_) return ReadFailed();
        return Fail(LoadError::kOutsideFile, "pattern", i, " data runs beyond the end of the file");
      }
    }
    module_.patterns = static_cast<Pattern*>(Allocate(count * sizeof(Pattern)));
    if (module_.patterns == nullptr) return NoMemory();
    module_.patternCount = count;
    for (std::uint32_t i = 0; i < count; ++i) module_.patterns[i] = Pattern{};
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t offset = 0;
      if (!PatternOffset(i, offset)) return ReadFailed();
      if (offset == 0) continue;
      // The stored length is often wrong; the rows themselves say where
      // the pattern ends.
      const std::uint32_t bytes = PackedRowsBytes(offset + 2);
      if (bytes == 0) return ReadFailed();  // it was there a moment ago
      auto* packed = static_cast<std::uint8_t*>(Allocate(bytes));
      if (packed == nullptr) return NoMemory();
      module_.patterns[i].packed = packed;
      module_.patterns[i].bytes = bytes;
      if (!Read(offset + 2, packed, bytes)) return ReadFailed();
    }
    return {};
  }

  LoadResult SampleData() {
    // All checks first, for the same reason as with the patterns.
    for (std::uint32_t i = 0; i < module_.sampleCount; ++i) {
      if (LoadResult r = CheckSample(i); !r.ok()) return r;
    }
    for (std::uint32_t i = 0; i < module_.sampleCount; ++i) {
      if (LoadResult r = ReadSample(i); !r.ok()) return r;
    }
    return {};
  }

  bool InstrumentHeader(std::uint32_t index, std::uint8_t* header) {
    std::uint32_t offset = 0;
    return InstrumentOffset(index, offset) && Read(offset, header, instrument::kBytes);
  }

  static std::uint32_t SampleOffset(const std::uint8_t* header) {
    return format::SampleParagraph(header) * 16;
  }

  LoadResult CheckSample(std::uint32_t index) {
    std::uint8_t header[instrument::kBytes];
    if (!InstrumentHeader(index, header)) return ReadFailed();
    if (header[instrument::kType] != instrument::kTypeSample) return {};
    const std::uint32_t length = U32(header + instrument::kLength);
    if (length == 0) return {};
    if (header[instrument::kPacking] != 0) {
      return Fail(LoadError::kUnsupported, "instrument", index + 1,
                  " holds packed sample data, which is not supported");
    }
    const std::uint32_t perFrame = format::SampleFrameBytes(header[instrument::kFlags]);
    if (length > size_ / perFrame || !Inside(size_, SampleOffset(header), length * perFrame)) {
      return Fail(LoadError::kOutsideFile, "instrument", index + 1,
                  " sample data lies beyond the end of the file");
    }
    return {};
  }

  // Only the left half of a stereo sample plays, as in Scream Tracker. The
  // data is read into its block as the file holds it and made signed there.
  LoadResult ReadSample(std::uint32_t index) {
    std::uint8_t header[instrument::kBytes];
    if (!InstrumentHeader(index, header)) return ReadFailed();
    Sample& sample = module_.samples[index];
    const std::uint32_t length = U32(header + instrument::kLength);
    const std::uint8_t volume = header[instrument::kVolume];
    sample.volume = volume > 64 ? 64 : volume;
    // Scream Tracker reads only 16 bits of c2spd, and plays none below 1024
    // Hz; other trackers' files keep their 32 (the pitch arithmetic takes any).
    std::uint32_t c2spd = U32(header + instrument::kC2spd);
    if (madeByScreamTracker_ && c2spd > 0xFFFF) c2spd = 0xFFFF;
    sample.c2spd = c2spd == 0 ? 8363 : (c2spd < kMinC2spd ? kMinC2spd : c2spd);
    if (header[instrument::kType] != instrument::kTypeSample || length == 0) return {};
    const std::uint8_t flags = header[instrument::kFlags];
    sample.length = length;
    sample.sixteenBit = (flags & instrument::kSample16Bit) != 0;
    const std::uint32_t loopStart = U32(header + instrument::kLoopStart);
    std::uint32_t loopEnd = U32(header + instrument::kLoopEnd);
    if (loopEnd > length) loopEnd = length;
    sample.loop = (flags & instrument::kSampleLoop) != 0 && loopStart < loopEnd && loopEnd >= 2;
    if (sample.loop) {
      sample.loopStart = loopStart;
      sample.loopEnd = loopEnd;
    }
    const std::uint32_t bytes = sample.sixteenBit ? 2 * length : length;
    auto* block = static_cast<std::uint8_t*>(Allocate(bytes));
    if (block == nullptr) return NoMemory();
    sample.data = block;
    if (!Read(SampleOffset(header), block, bytes)) return ReadFailed();
    if (sample.sixteenBit) {
      // In place: value i is made from the two bytes it lies on.
      auto* out = static_cast<std::int16_t*>(static_cast<void*>(block));
      const std::uint16_t flip = signedSamples_ ? 0 : 0x8000;
      for (std::uint32_t i = 0; i < length; ++i) {
        out[i] = static_cast<std::int16_t>(U16(block + 2 * i) ^ flip);
      }
    } else if (!signedSamples_) {
      for (std::uint32_t i = 0; i < length; ++i) block[i] ^= 0x80;
    }
    return {};
  }

  const Reader& reader_;
  std::uint32_t size_;
  Module& module_;
  std::uint32_t instrumentCount_ = 0;
  std::uint32_t patternCount_ = 0;
  std::uint32_t instrumentTable_ = 0;
  std::uint32_t patternTable_ = 0;
  bool signedSamples_ = false;
  bool madeByScreamTracker_ = false;
  bool readFailed_ = false;
  std::uint8_t window_[kWindowBytes] = {};
  std::uint32_t windowStart_ = 0;
  std::uint32_t windowBytes_ = 0;
};

struct Memory {
  const std::uint8_t* file;
  std::uint32_t size;
};

bool ReadMemory(void* context, std::uint32_t offset, void* into, std::uint32_t bytes) {
  const auto* memory = static_cast<const Memory*>(context);
  if (!Inside(memory->size, offset, bytes)) return false;
  auto* out = static_cast<std::uint8_t*>(into);
  for (std::uint32_t i = 0; i < bytes; ++i) out[i] = memory->file[offset + i];
  return true;
}

}  // namespace

LoadResult LoadModule(const Reader& reader, const Allocator& allocator, Module& module) {
  return Loader(reader, allocator, module).Run();
}

LoadResult LoadModule(const std::uint8_t* file, std::uint32_t size, const Allocator& allocator,
                      Module& module) {
  Memory memory{file, size};
  const Reader reader{&ReadMemory, size, &memory};
  return LoadModule(reader, allocator, module);
}

void FreeModule(Module& module) {
  const Allocator& a = module.allocator;
  if (module.samples != nullptr) {
    for (std::uint32_t i = 0; i < module.sampleCount; ++i) {
      if (module.samples[i].data != nullptr) {
        a.release(a.context, const_cast<void*>(module.samples[i].data));
      }
    }
    a.release(a.context, module.samples);
  }
  if (module.patterns != nullptr) {
    for (std::uint32_t i = 0; i < module.patternCount; ++i) {
      if (module.patterns[i].packed != nullptr) {
        a.release(a.context, const_cast<std::uint8_t*>(module.patterns[i].packed));
      }
    }
    a.release(a.context, module.patterns);
  }
  const Allocator keep = a;
  module = Module{};
  module.allocator = keep;
}

}  // namespace invtro::s3m
