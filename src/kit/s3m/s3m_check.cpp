// The check walks the layout of s3m_format.hpp, block by block, and says
// of the first block that does not fit how far past the end it reaches.
#include "kit/s3m/s3m_check.hpp"

#include "kit/s3m/s3m_format.hpp"

#include <string>
#include <utility>

namespace invtro {
namespace {

namespace f = s3m::format;
namespace instrument = s3m::format::instrument;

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
  if (!Inside(file, offset, instrument::kBytes)) {
    return Fail(PastTheEnd(file, InstrumentPart(index, "header"), offset, instrument::kBytes));
  }
  const std::uint8_t* header = file.data() + offset;
  if (header[instrument::kType] == instrument::kTypeSample &&
      !f::HasTag(header + instrument::kSignature, "SCRS")) {
    return Fail(InstrumentName(index) + " has no SCRS signature");
  }
  return {true, {}};
}

// Empty and Adlib instruments carry no sample data.
S3mCheckResult CheckSampleData(std::span<const std::uint8_t> file, std::size_t index,
                               std::uint64_t offset) {
  const std::uint8_t* header = file.data() + offset;
  if (header[instrument::kType] != instrument::kTypeSample) return {true, {}};
  const std::uint64_t dataParagraph = f::SampleParagraph(header);
  const std::uint64_t bytes = std::uint64_t{f::U32(header + instrument::kLength)} *
                              f::SampleFrameBytes(header[instrument::kFlags]);
  if (bytes != 0 && !Inside(file, dataParagraph * 16, bytes)) {
    return Fail(PastTheEnd(file, InstrumentPart(index, "sample data"), dataParagraph * 16, bytes));
  }
  return {true, {}};
}

S3mCheckResult CheckPattern(std::span<const std::uint8_t> file, std::size_t index,
                            std::uint64_t offset) {
  const std::string name = "pattern " + std::to_string(index);
  if (!Inside(file, offset, 2)) return Fail(PastTheEnd(file, name, offset, 2));
  const std::uint16_t packedLength = f::U16(file.data() + offset);
  if (!Inside(file, offset, packedLength)) {
    return Fail(PastTheEnd(file, name, offset, packedLength));
  }
  return {true, {}};
}

}  // namespace

S3mCheckResult CheckS3mStructure(std::span<const std::uint8_t> file) {
  if (file.size() < f::header::kBytes) {
    return Fail("the file is " + WithSeparators(file.size()) +
                " bytes, too short for an S3M header");
  }
  if (!f::HasTag(file.data() + f::header::kSignature, "SCRM")) {
    return Fail("no SCRM signature: not an S3M module");
  }

  const f::Tables tables = f::TablesOf(file.data());
  if (!Inside(file, 0, tables.end)) {
    return Fail(PastTheEnd(file, "the order list and parapointer tables", 0, tables.end));
  }
  if (tables.panningTable && !Inside(file, tables.end, f::kPanningTableBytes)) {
    return Fail(PastTheEnd(file, "the panning table", tables.end, f::kPanningTableBytes));
  }

  // In the order the blocks usually lie in the file, so that a cut file is
  // reported at the first block it lost.
  auto instrumentOffset = [&](std::size_t i) {
    return std::uint64_t{f::U16(file.data() + tables.instrumentTable + 2 * i)} * 16;
  };
  for (std::size_t i = 0; i < tables.instrumentCount; ++i) {
    if (S3mCheckResult r = CheckInstrumentHeader(file, i, instrumentOffset(i)); !r.valid) return r;
  }
  for (std::size_t i = 0; i < tables.patternCount; ++i) {
    const std::uint16_t paragraph = f::U16(file.data() + tables.patternTable + 2 * i);
    if (paragraph == 0) continue;  // an empty pattern
    if (S3mCheckResult r = CheckPattern(file, i, std::uint64_t{paragraph} * 16); !r.valid) {
      return r;
    }
  }
  for (std::size_t i = 0; i < tables.instrumentCount; ++i) {
    if (S3mCheckResult r = CheckSampleData(file, i, instrumentOffset(i)); !r.valid) return r;
  }
  return {true, {}};
}

}  // namespace invtro
