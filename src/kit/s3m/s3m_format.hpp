// The S3M file's layout, described once for everything that reads or writes
// it: the structure check (s3m_check.cpp), our player's loader
// (s3m_module.cpp) and the module generator's writer (tools/musicgen).
// Little-endian throughout; a "parapointer" counts 16-byte paragraphs from
// the start of the file.
//
//   header (0x60 bytes), the order list (1 byte an order), the instrument
//   parapointers and the pattern parapointers (u16 each), the panning table
//   (32 bytes) when the header says so; then, where the parapointers point,
//   instrument headers (80 bytes each), patterns (a u16 packed length that
//   counts its own two bytes, then the packed rows) and sample data.
//
// Header-only and freestanding: the loader builds for a 386 in real mode.
#pragma once

#include <cstdint>

namespace invtro::s3m::format {

inline constexpr std::uint32_t kChannels = 32;  // channel settings and panning entries
inline constexpr std::uint32_t kNameBytes = 28;
inline constexpr std::uint32_t kTagBytes = 4;  // "SCRM", "SCRS"

// The file header.
namespace header {
inline constexpr std::uint32_t kName = 0x00;             // kNameBytes, NUL-padded
inline constexpr std::uint32_t kEndOfText = 0x1C;        // 0x1A
inline constexpr std::uint32_t kType = 0x1D;             // 16: Scream Tracker 3
inline constexpr std::uint32_t kOrderCount = 0x20;       // u16
inline constexpr std::uint32_t kInstrumentCount = 0x22;  // u16
inline constexpr std::uint32_t kPatternCount = 0x24;     // u16
inline constexpr std::uint32_t kFlags = 0x26;            // u16
inline constexpr std::uint32_t kTrackerVersion = 0x28;   // u16
inline constexpr std::uint32_t kSampleFormat = 0x2A;     // u16: 1 signed, 2 unsigned
inline constexpr std::uint32_t kSignature = 0x2C;        // "SCRM"
inline constexpr std::uint32_t kGlobalVolume = 0x30;     // 0..64
inline constexpr std::uint32_t kSpeed = 0x31;
inline constexpr std::uint32_t kTempo = 0x32;
inline constexpr std::uint32_t kMasterVolume = 0x33;  // bits 0..6; bit 7 stereo
inline constexpr std::uint32_t kClickRemoval = 0x34;
inline constexpr std::uint32_t kPanningFlag = 0x35;      // kPanningTablePresent or not
inline constexpr std::uint32_t kSpecial = 0x3E;          // u16 parapointer, 0 for none
inline constexpr std::uint32_t kChannelSettings = 0x40;  // kChannels bytes
inline constexpr std::uint32_t kBytes = 0x60;            // then the order list

inline constexpr std::uint8_t kEndOfTextByte = 0x1A;
inline constexpr std::uint8_t kTypeScreamTracker3 = 16;
inline constexpr std::uint8_t kPanningTablePresent = 252;
inline constexpr std::uint16_t kFlagAmigaLimits = 0x10;
inline constexpr std::uint16_t kFlagFastVolumeSlides = 0x40;
inline constexpr std::uint16_t kVersionFastSlides = 0x1300;  // Scream Tracker 3.00
inline constexpr std::uint16_t kSignedSamples = 1;
inline constexpr std::uint16_t kUnsignedSamples = 2;
inline constexpr std::uint8_t kMasterStereo = 0x80;
inline constexpr std::uint8_t kChannelUnused = 255;
inline constexpr std::uint8_t kChannelDisabled = 0x80;  // bit 7 of a channel setting

static_assert(kSignature + kTagBytes == kGlobalVolume);
static_assert(kChannelSettings + kChannels == kBytes);
}  // namespace header

// After the parapointers, when the header's panning flag says so: bit 5 of
// an entry says its low four bits hold the channel's position (0 left..15).
inline constexpr std::uint32_t kPanningTableBytes = kChannels;
inline constexpr std::uint8_t kPanningSet = 0x20;

// An instrument header.
namespace instrument {
inline constexpr std::uint32_t kType = 0x00;           // 0 empty, kTypeSample, 2..7 Adlib
inline constexpr std::uint32_t kFileName = 0x01;       // 12 bytes
inline constexpr std::uint32_t kDataParagraph = 0x0D;  // high byte, then the low word at 0x0E
inline constexpr std::uint32_t kLength = 0x10;         // u32, in sample frames
inline constexpr std::uint32_t kLoopStart = 0x14;      // u32
inline constexpr std::uint32_t kLoopEnd = 0x18;        // u32
inline constexpr std::uint32_t kVolume = 0x1C;         // 0..64
inline constexpr std::uint32_t kPacking = 0x1E;        // 0 for plain PCM
inline constexpr std::uint32_t kFlags = 0x1F;          // kSampleLoop | kSampleStereo | kSample16Bit
inline constexpr std::uint32_t kC2spd = 0x20;          // u32
inline constexpr std::uint32_t kName = 0x30;           // kNameBytes
inline constexpr std::uint32_t kSignature = 0x4C;      // "SCRS" for a sample
inline constexpr std::uint32_t kBytes = 80;

inline constexpr std::uint8_t kTypeSample = 1;
inline constexpr std::uint8_t kSampleLoop = 1;
inline constexpr std::uint8_t kSampleStereo = 2;
inline constexpr std::uint8_t kSample16Bit = 4;

static_assert(kFileName + 12 == kDataParagraph);
static_assert(kC2spd + 4 + 12 == kName);
static_assert(kName + kNameBytes == kSignature);
static_assert(kSignature + kTagBytes == kBytes);
}  // namespace instrument

// A packed row: events until a 0 byte, each a byte of channel (bits 0..4)
// and what follows it.
inline constexpr std::uint8_t kEventNoteInstrument = 0x20;  // note and instrument
inline constexpr std::uint8_t kEventVolume = 0x40;          // volume
inline constexpr std::uint8_t kEventCommand = 0x80;         // command and info
// The bytes after an event's first.
constexpr std::uint32_t EventBytes(std::uint8_t what) {
  return ((what & kEventNoteInstrument) != 0 ? 2u : 0u) + ((what & kEventVolume) != 0 ? 1u : 0u) +
         ((what & kEventCommand) != 0 ? 2u : 0u);
}

constexpr std::uint16_t U16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

constexpr std::uint32_t U32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(U16(at)) | (static_cast<std::uint32_t>(U16(at + 2)) << 16);
}

constexpr bool HasTag(const std::uint8_t* at, const char* tag) {
  for (std::uint32_t i = 0; i < kTagBytes; ++i) {
    if (at[i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}

// Where the order list's followers lie, as the header gives them. Every sum
// fits in 32 bits (the counts are u16).
struct Tables {
  std::uint32_t orderCount = 0;
  std::uint32_t instrumentCount = 0;
  std::uint32_t patternCount = 0;
  std::uint32_t instrumentTable = 0;  // the instrument parapointers
  std::uint32_t patternTable = 0;     // the pattern parapointers
  std::uint32_t end = 0;              // where the panning table would start
  bool panningTable = false;
};

constexpr Tables TablesOf(const std::uint8_t* fileHeader) {
  Tables t;
  t.orderCount = U16(fileHeader + header::kOrderCount);
  t.instrumentCount = U16(fileHeader + header::kInstrumentCount);
  t.patternCount = U16(fileHeader + header::kPatternCount);
  t.instrumentTable = header::kBytes + t.orderCount;
  t.patternTable = t.instrumentTable + 2 * t.instrumentCount;
  t.end = t.patternTable + 2 * t.patternCount;
  t.panningTable = fileHeader[header::kPanningFlag] == header::kPanningTablePresent;
  return t;
}

// The paragraph an instrument's sample data starts at (24 bits).
constexpr std::uint32_t SampleParagraph(const std::uint8_t* instrumentHeader) {
  return (static_cast<std::uint32_t>(instrumentHeader[instrument::kDataParagraph]) << 16) |
         U16(instrumentHeader + instrument::kDataParagraph + 1);
}

// The bytes a sample frame takes in the file: 16-bit doubles it, and a
// stereo sample holds both halves.
constexpr std::uint32_t SampleFrameBytes(std::uint8_t flags) {
  return ((flags & instrument::kSample16Bit) != 0 ? 2u : 1u) *
         ((flags & instrument::kSampleStereo) != 0 ? 2u : 1u);
}

}  // namespace invtro::s3m::format
