// The S3M layout this walks (little-endian; a "parapointer" is an offset in
// 16-byte paragraphs):
//   0x00  song name, 28 bytes         0x20  order count (u16)
//   0x22  instrument count (u16)      0x24  pattern count (u16)
//   0x2C  "SCRM"                      0x35  252 = panning table present
//   0x60  order list (1 byte each), then instrument parapointers and pattern
//         parapointers (u16 each), then the 32-byte panning table if present
// Instrument header, 80 bytes: type at 0x00 (0 empty, 1 sample, 2..7 Adlib),
// sample data paragraph at 0x0D (high byte) and 0x0E (low word), length in
// samples at 0x10 (u32), flags at 0x1F (2 stereo, 4 16-bit), "SCRS" at 0x4C
// for a sample. A pattern starts with a u16 packed length that counts its own
// two bytes; a pattern parapointer of 0 is an empty pattern with no data.
#include "kit/s3m/s3m_check.hpp"

#include "kit/s3m/s3m_format.hpp"

#include <string>
#include <utility>

namespace invtro {
namespace {

constexpr std::size_t kHeaderBytes = s3m::format::kHeaderBytes;
constexpr std::size_t kInstrumentHeaderBytes = s3m::format::kInstrumentBytes;
constexpr std::size_t kPanningTableBytes = s3m::format::kPanningTableBytes;
using s3m::format::kPanningTablePresent;
using s3m::format::kTypeSample;
constexpr std::uint8_t kFlagStereo = s3m::format::kSampleStereo;
constexpr std::uint8_t kFlag16Bit = s3m::format::kSample16Bit;

std::uint16_t U16(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint32_t>(U16(file, at)) |
         (static_cast<std::uint32_t>(U16(file, at + 2)) << 16);
}

bool HasTag(std::span<const std::uint8_t> file, std::size_t at, const char* tag) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (file[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}

// True when `length` bytes starting at `offset` lie inside the file. Sizes
// are 64-bit so that no sum of header fields can wrap.
bool Inside(std::span<const std::uint8_t> file, std::uint64_t offset, std::uint64_t length) {
  return offset <= file.size() && length <= file.size() - offset;
}

// "1,204": the count a user reads in a message.
std::string WithSeparators(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// The reason for a block that does not fit: how far past the end it reaches,
// which is what a cut file shows.
std::string PastTheEnd(std::span<const std::uint8_t> file, const std::string& block,
                       std::uint64_t offset, std::uint64_t length) {
  const std::uint64_t over = offset + length - file.size();
  return block + " ends " + WithSeparators(over) + (over == 1 ? " byte" : " bytes") +
         " past the end of the file (the file is cut short?)";
}

S3mCheckResult Fail(std::string problem) {
  return {false, std::move(problem)};
}

std::string InstrumentName(std::size_t index) {
  return "instrument " + std::to_string(index + 1);
}

std::string InstrumentPart(std::size_t index, const char* part) {
  return InstrumentName(index) + "'s " + part;
}

S3mCheckResult CheckInstrumentHeader(std::span<const std::uint8_t> file, std::size_t index,
                                     std::uint64_t offset) {
  if (!Inside(file, offset, kInstrumentHeaderBytes)) {
    return Fail(PastTheEnd(file, InstrumentPart(index, "header"), offset, kInstrumentHeaderBytes));
  }
  const auto at = static_cast<std::size_t>(offset);
  if (file[at] == kTypeSample && !HasTag(file, at + 0x4C, "SCRS")) {
    return Fail(InstrumentName(index) + " has no SCRS signature");
  }
  return {true, {}};
}

// Empty and Adlib instruments carry no sample data.
S3mCheckResult CheckSampleData(std::span<const std::uint8_t> file, std::size_t index,
                               std::uint64_t offset) {
  const auto at = static_cast<std::size_t>(offset);
  if (file[at] != kTypeSample) return {true, {}};
  const std::uint64_t dataParagraph =
      (static_cast<std::uint64_t>(file[at + 0x0D]) << 16) | U16(file, at + 0x0E);
  const std::uint8_t flags = file[at + 0x1F];
  std::uint64_t bytes = U32(file, at + 0x10);
  if ((flags & kFlag16Bit) != 0) bytes *= 2;
  if ((flags & kFlagStereo) != 0) bytes *= 2;
  if (bytes != 0 && !Inside(file, dataParagraph * 16, bytes)) {
    return Fail(PastTheEnd(file, InstrumentPart(index, "sample data"), dataParagraph * 16, bytes));
  }
  return {true, {}};
}

S3mCheckResult CheckPattern(std::span<const std::uint8_t> file, std::size_t index,
                            std::uint64_t offset) {
  const std::string name = "pattern " + std::to_string(index);
  if (!Inside(file, offset, 2)) return Fail(PastTheEnd(file, name, offset, 2));
  const std::uint16_t packedLength = U16(file, static_cast<std::size_t>(offset));
  if (!Inside(file, offset, packedLength)) {
    return Fail(PastTheEnd(file, name, offset, packedLength));
  }
  return {true, {}};
}

}  // namespace

S3mCheckResult CheckS3mStructure(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderBytes) {
    return Fail("the file is " + WithSeparators(file.size()) +
                " bytes, too short for an S3M header");
  }
  if (!HasTag(file, 0x2C, "SCRM")) return Fail("no SCRM signature: not an S3M module");

  const std::size_t orderCount = U16(file, 0x20);
  const std::size_t instrumentCount = U16(file, 0x22);
  const std::size_t patternCount = U16(file, 0x24);
  const std::size_t instrumentTable = kHeaderBytes + orderCount;
  const std::size_t patternTable = instrumentTable + 2 * instrumentCount;
  const std::size_t tablesEnd = patternTable + 2 * patternCount;
  if (!Inside(file, 0, tablesEnd)) {
    return Fail(PastTheEnd(file, "the order list and parapointer tables", 0, tablesEnd));
  }
  if (file[0x35] == kPanningTablePresent && !Inside(file, tablesEnd, kPanningTableBytes)) {
    return Fail(PastTheEnd(file, "the panning table", tablesEnd, kPanningTableBytes));
  }

  // In the order the blocks usually lie in the file, so that a cut file is
  // reported at the first block it lost.
  auto instrumentOffset = [&](std::size_t i) {
    return std::uint64_t{U16(file, instrumentTable + 2 * i)} * 16;
  };
  for (std::size_t i = 0; i < instrumentCount; ++i) {
    if (S3mCheckResult r = CheckInstrumentHeader(file, i, instrumentOffset(i)); !r.valid) return r;
  }
  for (std::size_t i = 0; i < patternCount; ++i) {
    const std::uint16_t paragraph = U16(file, patternTable + 2 * i);
    if (paragraph == 0) continue;  // an empty pattern
    if (S3mCheckResult r = CheckPattern(file, i, std::uint64_t{paragraph} * 16); !r.valid) {
      return r;
    }
  }
  for (std::size_t i = 0; i < instrumentCount; ++i) {
    if (S3mCheckResult r = CheckSampleData(file, i, instrumentOffset(i)); !r.valid) return r;
  }
  return {true, {}};
}

}  // namespace invtro
