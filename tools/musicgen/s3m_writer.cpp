/*
 * Serialises a module into S3M bytes in one forward pass over a growing buffer. WriteS3m checks
 * the module's shape, then writes the header, orders and zeroed pointer tables, and after them
 * instrument headers, patterns and sample data. A block's address is known only once the buffer
 * has been padded up to it, so each pointer is patched back into space reserved earlier.
 * WritePattern packs the rows, and S3mNote is a separate helper for callers that fill in the
 * cells.
 */
#include "s3m_writer.hpp"

#include <algorithm>
#include <stdexcept>

#include "kit/s3m/s3m_format.hpp"

namespace invtro::musicgen {
namespace {

namespace format = s3m::format;
namespace header = s3m::format::header;
namespace instrument = s3m::format::instrument;

constexpr std::uint8_t kOrderEnd = 255;

// A byte buffer that writes little-endian values at its end or over bytes already there. The patch
// methods do not grow it, so the range they touch must have been written or reserved first.
class Bytes {
 public:
  void U8(std::uint8_t v) { data_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v & 0xFF));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void Zeros(std::size_t count) { data_.insert(data_.end(), count, 0); }
  // Pads to the next paragraph and returns its number.
  std::uint32_t AlignParagraph() {
    while (data_.size() % 16 != 0) U8(0);
    return static_cast<std::uint32_t>(data_.size() / 16);
  }
  void PatchU16(std::size_t at, std::uint16_t v) {
    data_[at] = static_cast<std::uint8_t>(v & 0xFF);
    data_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void PatchU8(std::size_t at, std::uint8_t v) { data_[at] = v; }
  void PatchU32(std::size_t at, std::uint32_t v) {
    PatchU16(at, static_cast<std::uint16_t>(v & 0xFFFF));
    PatchU16(at + 2, static_cast<std::uint16_t>(v >> 16));
  }
  // Longer text is cut at width without a terminator; after shorter text the zeros of the block
  // remain as padding.
  void PatchText(std::size_t at, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width && i < text.size(); ++i) {
      data_[at + i] = static_cast<std::uint8_t>(text[i]);
    }
  }
  // Zeros for a block of `bytes` whose fields are patched in; where it starts.
  std::size_t Block(std::size_t bytes) {
    const std::size_t start = data_.size();
    Zeros(bytes);
    return start;
  }
  std::size_t size() const { return data_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(data_); }

 private:
  std::vector<std::uint8_t> data_;
};

// Sixteen bits of 16-byte paragraphs reach just under 1 MB. Throwing here prevents a pointer that
// has silently wrapped round to an earlier block.
std::uint16_t Paragraph(std::uint32_t paragraph) {
  if (paragraph > 0xFFFF) throw std::length_error("S3M block beyond the 1 MB parapointer range");
  return static_cast<std::uint16_t>(paragraph);
}

// Packed rows: per event a byte of channel | 0x20 (note and instrument follow)
// | 0x40 (volume follows) | 0x80 (command and info follow); 0 ends a row.
void WritePattern(Bytes& out, const S3mPattern& pattern) {
  const std::size_t start = out.size();
  out.U16(0);  // the packed length, patched below; it counts these two bytes
  for (const auto& row : pattern.rows) {
    for (std::size_t channel = 0; channel < row.size(); ++channel) {
      const S3mCell& cell = row[channel];
      std::uint8_t what = static_cast<std::uint8_t>(channel);
      // Note and instrument share one flag, so a cell with only one of them still writes both, the
      // other as kNoNote or 0.
      if (cell.note != kNoNote || cell.instrument != 0) what |= format::kEventNoteInstrument;
      if (cell.volume != kNoVolume) what |= format::kEventVolume;
      if (cell.command != 0) what |= format::kEventCommand;
      // An empty cell must be skipped: on channel 0 its byte would be 0, which ends the row.
      if (what == channel) continue;
      out.U8(what);
      if ((what & format::kEventNoteInstrument) != 0) {
        out.U8(cell.note);
        out.U8(cell.instrument);
      }
      if ((what & format::kEventVolume) != 0) out.U8(cell.volume);
      if ((what & format::kEventCommand) != 0) {
        out.U8(cell.command);
        out.U8(cell.info);
      }
    }
    out.U8(0);
  }
  // The length fits 16 bits: an event takes at most 6 bytes, so 64 rows of 16 channels need at
  // most 6144, plus 64 row ends and these 2 bytes, 6210 in all.
  out.PatchU16(start, static_cast<std::uint16_t>(out.size() - start));
}

}  // namespace

// The octave is one lower than midiNote / 12: 60 gives octave 4 and semitone 0, so 0x40, while 69
// gives 0x49. The highest note taken, 107, gives 0x7B.
std::uint8_t S3mNote(int midiNote) {
  if (midiNote < 12 || midiNote >= 12 * 9) throw std::out_of_range("note outside C-0..B-7");
  return static_cast<std::uint8_t>(((midiNote / 12 - 1) << 4) | (midiNote % 12));
}

std::vector<std::uint8_t> WriteS3m(const S3mModule& module) {
  const std::size_t channels = module.channelPan.size();
  if (channels == 0 || channels > 16) throw std::invalid_argument("1 to 16 channels");
  // Checking every row up front lets WritePattern use a cell's position as its channel number,
  // which has to stay below 16 to leave the flag bits free.
  for (const S3mPattern& pattern : module.patterns) {
    if (pattern.rows.size() != kRowsPerPattern) throw std::invalid_argument("64 rows a pattern");
    for (const auto& row : pattern.rows) {
      if (row.size() != channels) throw std::invalid_argument("a cell for every channel");
    }
  }

  // Players expect an even order count; the end markers pad it.
  std::vector<std::uint8_t> orders = module.orders;
  // At least one end marker is always added: 3 orders become 4 entries, and 4 orders become 6.
  orders.push_back(kOrderEnd);
  if (orders.size() % 2 != 0) orders.push_back(kOrderEnd);

  Bytes out;
  const std::size_t h = out.Block(header::kBytes);
  out.PatchText(h + header::kName, module.name, format::kNameBytes);
  out.PatchU8(h + header::kEndOfText, header::kEndOfTextByte);
  out.PatchU8(h + header::kType, header::kTypeScreamTracker3);
  // The count includes the end markers, since the pointer tables are found right after that many
  // order bytes.
  out.PatchU16(h + header::kOrderCount, static_cast<std::uint16_t>(orders.size()));
  out.PatchU16(h + header::kInstrumentCount, static_cast<std::uint16_t>(module.samples.size()));
  out.PatchU16(h + header::kPatternCount, static_cast<std::uint16_t>(module.patterns.size()));
  out.PatchU16(h + header::kFlags, module.flags);
  out.PatchU16(h + header::kTrackerVersion, module.trackerVersion);
  out.PatchU16(h + header::kSampleFormat,
               module.signedSamples ? header::kSignedSamples : header::kUnsignedSamples);
  out.PatchText(h + header::kSignature, "SCRM", format::kTagBytes);
  out.PatchU8(h + header::kGlobalVolume, module.globalVolume);
  out.PatchU8(h + header::kSpeed, module.initialSpeed);
  out.PatchU8(h + header::kTempo, module.initialTempo);
  // The stereo flag is the top bit of the same byte, so the volume is held to 127 at most; a
  // masterVolume of 5 is written as 16.
  out.PatchU8(h + header::kMasterVolume,
              static_cast<std::uint8_t>((module.stereo ? header::kMasterStereo : 0) |
                                        std::clamp<int>(module.masterVolume, 16, 127)));
  // No click removal channels and no special data: they stay 0.
  out.PatchU8(h + header::kPanningFlag, header::kPanningTablePresent);
  // Channel settings: each channel takes its own one of the left (0..7) or
  // right (8..15) mixer voices; the panning table below sets the exact
  // positions.
  std::uint8_t nextLeft = 0;
  std::uint8_t nextRight = 8;
  for (std::size_t c = 0; c < format::kChannels; ++c) {
    std::uint8_t setting = header::kChannelUnused;
    if (c < channels) {
      // A side whose eight voices are taken spills over to the other, and with at most 16 channels
      // one is always free. Pans of 0, 15 and 3 get the voices 0, 8 and 1.
      const bool left = (module.channelPan[c] < 8 && nextLeft < 8) || nextRight == 16;
      setting = left ? nextLeft++ : nextRight++;
    }
    out.PatchU8(h + header::kChannelSettings + c, setting);
  }
  for (std::uint8_t order : orders) out.U8(order);
  // Both tables are reserved as zeros, two bytes an entry, and filled in as the loops below reach
  // each block.
  const std::size_t instrumentTable = out.size();
  out.Zeros(2 * module.samples.size());
  const std::size_t patternTable = out.size();
  out.Zeros(2 * module.patterns.size());
  for (std::size_t c = 0; c < format::kPanningTableBytes; ++c) {
    out.U8(c < channels
               ? static_cast<std::uint8_t>(format::kPanningSet | (module.channelPan[c] & 15))
               : 0);
  }

  // Where each instrument header keeps its data pointer, in sample order, for the last loop to
  // fill in.
  std::vector<std::size_t> dataPointerAt;
  for (std::size_t i = 0; i < module.samples.size(); ++i) {
    const S3mSample& sample = module.samples[i];
    // Aligning comes first: the returned paragraph is the address of the block appended next, so
    // nothing may be written between the two.
    out.PatchU16(instrumentTable + 2 * i, Paragraph(out.AlignParagraph()));
    const std::size_t at = out.Block(instrument::kBytes);
    out.PatchU8(at + instrument::kType, instrument::kTypeSample);
    dataPointerAt.push_back(at + instrument::kDataParagraph);  // patched below
    out.PatchU32(at + instrument::kLength, static_cast<std::uint32_t>(sample.data.size()));
    // The loop points of a sample that does not loop are written as 0, whatever the sample holds.
    out.PatchU32(at + instrument::kLoopStart, sample.loop ? sample.loopStart : 0);
    out.PatchU32(at + instrument::kLoopEnd, sample.loop ? sample.loopEnd : 0);
    out.PatchU8(at + instrument::kVolume, sample.volume);
    // Packing 0: plain PCM.
    out.PatchU8(at + instrument::kFlags,
                static_cast<std::uint8_t>((sample.eightBit ? 0 : instrument::kSample16Bit) |
                                          (sample.loop ? instrument::kSampleLoop : 0)));
    out.PatchU32(at + instrument::kC2spd, sample.c2spd);
    out.PatchText(at + instrument::kName, sample.name, format::kNameBytes);
    out.PatchText(at + instrument::kSignature, "SCRS", format::kTagBytes);
  }

  for (std::size_t i = 0; i < module.patterns.size(); ++i) {
    out.PatchU16(patternTable + 2 * i, Paragraph(out.AlignParagraph()));
    WritePattern(out, module.patterns[i]);
  }

  // Sample data comes last because its pointers have 24 bits; instruments and patterns, with
  // 16-bit pointers, must stay within the first megabyte.
  for (std::size_t i = 0; i < module.samples.size(); ++i) {
    const std::uint32_t paragraph = out.AlignParagraph();
    if (paragraph > 0xFFFFFF) throw std::length_error("sample data too far into the file");
    // The pointer is stored with its high byte first and then the low 16 bits in little-endian
    // order: paragraph 0x012345 becomes the bytes 01 45 23.
    out.PatchU8(dataPointerAt[i], static_cast<std::uint8_t>(paragraph >> 16));
    out.PatchU16(dataPointerAt[i] + 1, static_cast<std::uint16_t>(paragraph & 0xFFFF));
    // Unsigned samples have the sign bit flipped.
    const std::uint16_t flip = module.signedSamples ? 0 : 0x8000u;
    for (std::int16_t v : module.samples[i].data) {
      // Flipping the top bit moves silence to the middle of the unsigned range: 0 becomes 0x8000,
      // -32768 becomes 0 and 32767 becomes 0xFFFF.
      const auto bits = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) ^ flip);
      if (module.samples[i].eightBit) {
        // The flip is done before the low byte is dropped, so it serves 8-bit samples too: silence
        // comes out as 0x80.
        out.U8(static_cast<std::uint8_t>(bits >> 8));
      } else {
        out.U16(bits);
      }
    }
  }
  return out.Take();
}

}  // namespace invtro::musicgen
