/*
 * Reads a PCF bitmap font from memory and hands out its glyphs as 8x16 cells by code point. The
 * constructor does the parsing once: it finds four tables through the table of contents and copies
 * what it needs into members, so the file's bytes may be released afterwards. Glyph then goes from
 * code point to glyph index to metrics and bitmap, and draws the pixels into a cell. File integers
 * are read through Reader, which checks bounds, and a font that cannot be used ends in Fail, which
 * throws.
 */
#include "fontconv/pcf.hpp"

#include <stdexcept>
#include <string>

namespace invtro::fontconv {

namespace {

// Table types in the file's table of contents.
constexpr std::uint32_t kAccelerators = 1u << 1;
constexpr std::uint32_t kMetrics = 1u << 2;
constexpr std::uint32_t kBitmaps = 1u << 3;
constexpr std::uint32_t kEncodings = 1u << 5;
constexpr std::uint32_t kBdfAccelerators = 1u << 8;

// Bits of a table's format word.
constexpr std::uint32_t kMostSignificantByteFirst = 1u << 2;
constexpr std::uint32_t kMostSignificantBitFirst = 1u << 3;
constexpr std::uint32_t kCompressedMetrics = 0x100;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("not a usable PCF font: " + what);
}

// Reads the integers of one table. The table of contents is always least
// significant byte first; each table says its own byte order in its format.
class Reader {
 public:
  // The start offset is not checked here; the first read or skip does that.
  Reader(std::span<const std::uint8_t> file, std::size_t at, bool bigEndian)
      : file_(file), at_(at), bigEndian_(bigEndian) {}

  std::uint32_t U32() { return static_cast<std::uint32_t>(Bytes(4)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Bytes(2)); }
  // The narrowing cast restores the sign: 0xFFFE becomes -2.
  int I16() { return static_cast<std::int16_t>(U16()); }
  int I32() { return static_cast<std::int32_t>(U32()); }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Bytes(1)); }
  void Skip(std::size_t n) {
    Need(n);
    at_ += n;
  }
  std::size_t at() const { return at_; }

 private:
  void Need(std::size_t n) const {
    // The position is compared first because the unsigned subtraction would wrap if it lay past
    // the end. Subtracting instead of adding n to the position also avoids an overflow.
    if (at_ > file_.size() || file_.size() - at_ < n) Fail("a table runs past the end");
  }
  // The bytes 01 02 give 0x0102 in big-endian order and 0x0201 in the other. The position moves
  // on, so the order of calls must follow the layout of the table.
  std::uint64_t Bytes(std::size_t n) {
    Need(n);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t byte = file_[at_ + i];
      value |= bigEndian_ ? byte << (8 * (n - 1 - i)) : byte << (8 * i);
    }
    at_ += n;
    return value;
  }

  // A view, not a copy: the file's bytes must outlive the reader.
  std::span<const std::uint8_t> file_;
  std::size_t at_;
  bool bigEndian_;
};

struct Table {
  std::uint32_t format = 0;
  // Counted from the start of the file, and unchecked until Open reads there.
  std::size_t offset = 0;
};

// A table's reader placed after its format word, which must match the one
// in the table of contents.
Reader Open(std::span<const std::uint8_t> file, const Table& table) {
  // The format word itself is least significant byte first in every table; the byte order it
  // announces applies from the fourth byte on.
  Reader format(file, table.offset, false);
  if (format.U32() != table.format) Fail("a table's format disagrees with the contents");
  return Reader(file, table.offset + 4, (table.format & kMostSignificantByteFirst) != 0);
}

// Mirrors a byte: 0xC0 becomes 0x03.
std::uint8_t ReverseBits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r | (((b >> i) & 1) << (7 - i)));
  return r;
}

}  // namespace

// The tables are read in a fixed order, as the bitmaps are checked against the number of metrics.
// A failure on the way throws, so no half-read font comes into being.
PcfFont::PcfFont(std::span<const std::uint8_t> file) {
  Reader contents(file, 0, false);
  if (contents.U32() != 0x70636601u) Fail("no PCF signature");  // "\1fcp"
  const std::uint32_t tableCount = contents.U32();
  if (tableCount > 64) Fail("too many tables");
  std::optional<Table> accelerators, metrics, bitmaps, encodings;
  for (std::uint32_t i = 0; i < tableCount; ++i) {
    const std::uint32_t type = contents.U32();
    Table table;
    table.format = contents.U32();
    contents.Skip(4);  // size
    table.offset = contents.U32();
    // The BDF accelerators win wherever they stand in the list: they replace plain ones, and plain
    // ones do not replace them.
    if (type == kBdfAccelerators || (type == kAccelerators && !accelerators)) accelerators = table;
    if (type == kMetrics) metrics = table;
    if (type == kBitmaps) bitmaps = table;
    if (type == kEncodings) encodings = table;
  }
  if (!accelerators || !metrics || !bitmaps || !encodings) Fail("a table is missing");

  {
    // Flags (8 bytes: overlap, constant metrics, and so on), then the face's
    // ascent and descent; the rest is not needed here.
    Reader r = Open(file, *accelerators);
    r.Skip(8);
    fontAscent_ = r.I32();
    const int fontDescent = r.I32();
    // Glyph uses the ascent as the baseline's row in the cell, so ascent and descent together must
    // fill it exactly, for example 12 + 4.
    if (fontAscent_ + fontDescent != kCellHeight) Fail("the face is not 16 pixels high");
  }

  {
    Reader r = Open(file, *metrics);
    const bool compressed = (metrics->format & kCompressedMetrics) != 0;
    // The compressed form also shortens the count to 16 bits. The sign test below rejects a
    // negative count before it can become a huge size.
    const int count = compressed ? r.I16() : r.I32();
    if (count <= 0) Fail("no glyph metrics");
    metrics_.resize(static_cast<std::size_t>(count));
    for (Metrics& m : metrics_) {
      int width = 0;
      if (compressed) {
        // Each value stored as an unsigned byte biased by 128.
        m.left = r.U8() - 0x80;
        m.right = r.U8() - 0x80;
        width = r.U8() - 0x80;
        m.ascent = r.U8() - 0x80;
        m.descent = r.U8() - 0x80;
      } else {
        m.left = r.I16();
        m.right = r.I16();
        width = r.I16();
        m.ascent = r.I16();
        m.descent = r.I16();
        r.Skip(2);  // attributes
      }
      // The advance width is checked for every glyph but not stored, since from here on it is the
      // same for all.
      if (width != kCellWidth) Fail("the face is not 8 pixels wide");
      // An empty box passes: with left equal to right, Glyph draws nothing and returns a blank
      // cell.
      if (m.left > m.right || m.ascent + m.descent < 0) Fail("a glyph has negative size");
    }
  }

  {
    Reader r = Open(file, *bitmaps);
    const std::uint32_t format = bitmaps->format;
    const int count = r.I32();
    // Offsets and metrics share one index, so a single range check in Glyph covers both.
    if (count != static_cast<int>(metrics_.size())) Fail("bitmaps and metrics disagree");
    bitmapOffsets_.resize(static_cast<std::size_t>(count));
    for (std::uint32_t& offset : bitmapOffsets_) offset = r.U32();
    std::array<std::uint32_t, 4> sizes{};
    for (std::uint32_t& size : sizes) size = r.U32();
    // The low two format bits choose the row padding of 1, 2, 4 or 8 bytes, and the table lists a
    // total size for each choice. A value of 2 means 4-byte rows and sizes[2].
    rowPad_ = 1 << (format & 3);
    const std::uint32_t size = sizes[format & 3];
    const std::size_t start = r.at();
    // Must come before the copy, as iterators past the end of the file would be undefined
    // behaviour.
    if (start > file.size() || file.size() - start < size) Fail("the bitmaps run past the end");
    bitmaps_.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
                    file.begin() + static_cast<std::ptrdiff_t>(start + size));
    // Turn every row into most significant bit and byte first: bits reversed
    // when stored the other way, and bytes swapped within each scan unit when
    // the byte order differs from the bit order.
    const bool msbBit = (format & kMostSignificantBitFirst) != 0;
    const bool msbByte = (format & kMostSignificantByteFirst) != 0;
    const std::size_t unit = std::size_t{1} << ((format >> 4) & 3);
    if (!msbBit) {
      for (std::uint8_t& b : bitmaps_) b = ReverseBits(b);
    }
    // With a unit of 4, the bytes a b c d become d c b a. Single-byte units have nothing to swap.
    if (msbBit != msbByte && unit > 1) {
      for (std::size_t i = 0; i + unit <= bitmaps_.size(); i += unit) {
        for (std::size_t k = 0; k < unit / 2; ++k)
          std::swap(bitmaps_[i + k], bitmaps_[i + unit - 1 - k]);
      }
    }
  }

  {
    Reader r = Open(file, *encodings);
    firstByte2_ = r.I16();
    lastByte2_ = r.I16();
    firstByte1_ = r.I16();
    lastByte1_ = r.I16();
    r.Skip(2);  // the default character
    // Guarantees at least one row and one column, so the count below is positive.
    if (firstByte2_ > lastByte2_ || firstByte1_ > lastByte1_) Fail("an empty encoding");
    // The map is a grid with a row for each high byte and a column for each low byte; the full
    // range is 256 * 256 = 65536 entries.
    const auto count =
        static_cast<std::size_t>((lastByte2_ - firstByte2_ + 1) * (lastByte1_ - firstByte1_ + 1));
    glyphIndices_.resize(count);
    for (std::uint16_t& index : glyphIndices_) index = r.U16();
  }
}

// Returns nullopt when the font has no glyph for the code point, and throws when the font's own
// data is inconsistent.
std::optional<Cell> PcfFont::Glyph(char32_t codePoint) const {
  const int byte1 = static_cast<int>(codePoint >> 8);
  const int byte2 = static_cast<int>(codePoint & 0xFF);
  if (codePoint > 0xFFFF || byte1 < firstByte1_ || byte1 > lastByte1_ || byte2 < firstByte2_ ||
      byte2 > lastByte2_) {
    return std::nullopt;
  }
  // In a full grid starting at 0, U+2502 has the bytes 0x25 and 0x02 and lands in slot 37 * 256 +
  // 2 = 9474.
  const std::size_t slot = static_cast<std::size_t>(
      (byte1 - firstByte1_) * (lastByte2_ - firstByte2_ + 1) + byte2 - firstByte2_);
  const std::uint16_t index = glyphIndices_[slot];
  if (index == 0xFFFF) return std::nullopt;
  if (index >= metrics_.size()) Fail("an encoding names a glyph that is not there");

  // The glyph's bitmap covers only its inked box; place it in the cell by
  // its bearings and its height over the baseline.
  const Metrics& m = metrics_[index];
  const int width = m.right - m.left;
  // Rounds up to whole bytes, then to the padding: 5 pixels need 1 byte, which 4-byte padding
  // makes 4.
  const int rowBytes = ((width + 7) / 8 + rowPad_ - 1) / rowPad_ * rowPad_;
  const std::size_t start = bitmapOffsets_[index];
  const std::size_t end = start + static_cast<std::size_t>(rowBytes * (m.ascent + m.descent));
  // Checked once for the whole glyph, so the pixel loops can index without a test of their own.
  if (end > bitmaps_.size()) Fail("a glyph's bitmap runs past the end");
  Cell cell{};
  for (int y = 0; y < m.ascent + m.descent; ++y) {
    // With a font ascent of 12 and a glyph ascent of 10, the box starts in row 2.
    const int cellRow = fontAscent_ - m.ascent + y;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t byte = bitmaps_[start + static_cast<std::size_t>(y * rowBytes + x / 8)];
      if (((byte >> (7 - x % 8)) & 1) == 0) continue;
      const int cellColumn = m.left + x;
      // Reached for inked pixels only, so a box may stick out of the cell as long as the part
      // outside is blank.
      if (cellRow < 0 || cellRow >= kCellHeight || cellColumn < 0 || cellColumn >= kCellWidth) {
        Fail("a glyph reaches outside the 8x16 cell");
      }
      cell[static_cast<std::size_t>(cellRow)] |= static_cast<std::uint8_t>(0x80 >> cellColumn);
    }
  }
  return cell;
}

}  // namespace invtro::fontconv
