// The folder's picture and module, and the folder read as a whole.
#include <algorithm>
#include <cstdlib>

#include "content/content.hpp"
#include "kit/s3m/s3m_check.hpp"
#include "kit/s3m/s3m_format.hpp"
#include "kit/s3m/s3m_module.hpp"
#include "system/input_file.hpp"

namespace invtro::content {
namespace {

// Low byte first: 3Fh 01h reads as 319. Nothing is checked here, so the caller must know that at +
// 1 lies inside the bytes.
int U16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

std::uint32_t U32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(U16(bytes, at)) |
         (static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16);
}

// "1,234,567"
std::string Grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 (six left) and the 5 (three left). The test of i keeps 123456 from starting
    // with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Ends in a space because CheckTitlePicture appends the picture's path to complete the command.
constexpr std::string_view kTitleWay =
    "; the title is a 320x200 PCX in 256 colours: make one from any picture with "
    "tools/titlemake.sh PICTURE ";

// What the DOS program's loader would ask of DOS for the module: each block
// it allocates, summed.
struct Counted {
  std::uint64_t bytes = 0;
};

void* CountedAllocate(void* context, std::uint32_t bytes) {
  // A block of 1 byte counts as 16, one of 17 as 32.
  static_cast<Counted*>(context)->bytes += (bytes + 15u) / 16u * 16u;  // whole paragraphs
  // malloc may answer a request for 0 bytes with null, which would look like a lack of memory; one
  // byte avoids that.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

// The count is not lowered here, so it still holds the sum of all blocks after FreeModule.
void CountedRelease(void*, void* block) {
  std::free(block);
}

// The sample data a GUS would hold: every sample instrument's length, in
// bytes (16-bit samples take two, stereo ones twice as many).
std::uint64_t SampleBytes(const Bytes& file) {
  namespace header = s3m::format::header;
  namespace instrument = s3m::format::instrument;
  // The header and the pointer table are read without bounds checks: CheckModule must call this
  // only after the structure check and the load have passed.
  const int orders = U16(file, header::kOrderCount);
  const int instruments = U16(file, header::kInstrumentCount);
  std::uint64_t total = 0;
  for (int i = 0; i < instruments; ++i) {
    // The instrument pointers follow the header and the order list, one byte an order and two a
    // pointer: with 10 orders, instrument 3's is 16 bytes past the header.
    const std::size_t pointer = header::kBytes + static_cast<std::size_t>(orders + 2 * i);
    // Pointers count 16-byte paragraphs: 20h means byte 512.
    const std::size_t at = static_cast<std::size_t>(U16(file, pointer)) * 16;
    if (at + instrument::kBytes > file.size() || file[at] != instrument::kTypeSample) continue;
    const std::uint8_t flags = file[at + instrument::kFlags];
    std::uint64_t bytes = U32(file, at + instrument::kLength);
    // Each flag doubles on its own, so a length of 10,000 in 16-bit stereo comes to 40,000 bytes.
    if (flags & instrument::kSample16Bit) bytes *= 2;
    if (flags & instrument::kSampleStereo) bytes *= 2;
    total += bytes;
  }
  return total;
}

std::optional<Bytes> ReadWhole(const std::filesystem::path& path, std::string& problem) {
  InputFile file;
  if (!file.Open(path)) {
    problem = file.Problem();
    return std::nullopt;
  }
  Bytes bytes(static_cast<std::size_t>(file.Size()));
  // A short read with no problem reported by InputFile means that the file no longer has the size
  // it was opened with.
  if (file.Read(bytes) != bytes.size()) {
    problem = file.Problem().empty() ? "the file changed while it was read" : file.Problem();
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

namespace {

constexpr std::uint8_t kPcxMark = 0x0A;

// A picture of another kind, named by its first bytes.
std::optional<std::string_view> OtherPictureKind(std::span<const std::uint8_t> header) {
  // The cast matters where char is signed: 89h would be -119 there and never equal the byte 137.
  const auto startsWith = [&](std::string_view magic) {
    return header.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), header.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
  };
  if (startsWith("\x89PNG")) return "a PNG picture";
  if (startsWith("GIF8")) return "a GIF picture";
  if (startsWith("\xFF\xD8\xFF")) return "a JPEG picture";
  if (startsWith("BM")) return "a BMP picture";
  return std::nullopt;
}

// Takes the high half, then the low half: 137 gives "89h".
std::string Hex(int byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[(byte >> 4) & 15], kDigits[byte & 15]} + "h";
}

}  // namespace

std::optional<std::string> PcxHeaderProblem(std::span<const std::uint8_t> header,
                                            std::uint64_t size) {
  // Asked before the size, so that a tiny PNG is called a PNG and not a short PCX.
  if (const auto kind = OtherPictureKind(header)) return std::string(*kind) + ", not a PCX one";
  // At least 896 bytes in the file and 128 in hand; the fixed offsets read below, up to 65, rely
  // on this.
  if (size < kPcxHeaderBytes + kPcxPaletteBytes || header.size() < kPcxHeaderBytes) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes") +
           ", shorter than a PCX header and palette (" +
           std::to_string(kPcxHeaderBytes + kPcxPaletteBytes) + " bytes)";
  }
  if (header[0] != kPcxMark) {
    return "not a PCX picture (it starts with " + Hex(header[0]) + ", not " + Hex(kPcxMark) + ")";
  }
  // The window's corners, inclusive: 0,0 to 319,199 for the show's picture.
  const int left = U16(header, 4);
  const int top = U16(header, 6);
  const int right = U16(header, 8);
  const int bottom = U16(header, 10);
  // Must come before the sizes are worked out, which would otherwise be zero or negative in the
  // message.
  if (right < left || bottom < top) {
    return "its picture window (" + std::to_string(left) + "," + std::to_string(top) + " to " +
           std::to_string(right) + "," + std::to_string(bottom) + ") is empty, not 320x200";
  }
  // Both corners belong to the picture, hence the 1: 319 - 0 + 1 = 320.
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  if (width != 320 || height != 200) {
    return std::to_string(width) + "x" + std::to_string(height) + ", not 320x200";
  }
  // Bits are per pixel in one plane, so a 16-colour picture may show up as "1 bit in 4 planes".
  const int bits = header[3];
  const int planes = header[65];
  if (bits != 8 || planes != 1) {
    return std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " in " + std::to_string(planes) +
           (planes == 1 ? " plane" : " planes") + ", not 8 bits in one";
  }
  return std::nullopt;
}

void CheckTitlePicture(const Bytes& file, const std::string& name, std::vector<Fault>& faults) {
  const std::string way = std::string(kTitleWay) + name;
  // PcxHeaderProblem is therefore asked only about files that begin with the PCX mark.
  if (file.size() < 4 || file[0] != 10) {
    faults.push_back({name, 0, 0, "not a PCX file" + way});
    return;
  }
  // Passing this also proves the file has 896 bytes or more, so taking the palette's size off
  // below cannot wrap around.
  if (const auto problem = PcxHeaderProblem(file, file.size())) {
    faults.push_back({name, 0, 0, "the picture is " + *problem + way});
    return;
  }
  // The show decodes 64,000 pixels from byte 128 on; they must all come
  // before the palette, the last 768 bytes.
  const std::size_t end = file.size() - kPcxPaletteBytes;
  std::size_t at = kPcxHeaderBytes;
  std::size_t pixels = 0;
  while (pixels < 64000 && at < end) {
    const std::uint8_t b = file[at++];
    // Run-length coding: a byte above 192 is a count, with the colour in the byte after it, and
    // any other byte is one pixel. C5h 07h is 197 - 192 = 5 pixels of colour 7; 192 itself counts
    // as a single pixel.
    pixels += b > 192 ? b - 192u : 1u;
    if (b > 192) ++at;
  }
  if (pixels < 64000) {
    faults.push_back({name, 0, 0,
                      "the picture's pixels end after " + Grouped(pixels) +
                          " of 64,000, before its palette (the file is cut short?)" + way});
  }
}

// Goes from structure to loading, then DOS memory, then GUS memory, and stops at the first fault,
// so a module adds one at most.
void CheckModule(const Bytes& file, const std::string& name, std::vector<Fault>& faults) {
  const S3mCheckResult structure = CheckS3mStructure(file);
  if (!structure.valid) {
    faults.push_back({name, 0, 0, "not a module the show can play: " + structure.problem});
    return;
  }
  Counted counted;
  s3m::Module module;
  // A real load through the counting allocator: the memory figure comes from the blocks the loader
  // asks for, not from an estimate.
  const s3m::LoadResult loaded =
      s3m::LoadModule(file.data(), static_cast<std::uint32_t>(file.size()),
                      {&CountedAllocate, &CountedRelease, &counted}, module);
  if (!loaded.ok()) {
    faults.push_back({name, 0, 0, std::string("not a module the show can play: ") + loaded.reason});
    return;
  }
  // Only the count was wanted; the check below uses that and not the module.
  s3m::FreeModule(module);
  // Exactly 393,216 bytes still fits; 400,000 would be reported as 6,784 too many.
  if (counted.bytes > kDosModuleBytes) {
    faults.push_back({name, 0, 0,
                      "the module needs " + Grouped(counted.bytes) + " bytes of memory on DOS, " +
                          Grouped(counted.bytes - kDosModuleBytes) + " more than the " +
                          Grouped(kDosModuleBytes) +
                          " the DOS program has for it; use fewer or shorter samples"});
    return;
  }
  const std::uint64_t samples = SampleBytes(file);
  if (samples > kGusSampleBytes) {
    faults.push_back({name, 0, 0,
                      "the samples take " + Grouped(samples) + " bytes, " +
                          Grouped(samples - kGusSampleBytes) + " more than the " +
                          Grouped(kGusSampleBytes) + " of a GUS's memory"});
  }
}

std::vector<std::filesystem::path> FolderFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  // LoadFolder picks its compiler or check by position in this list, so a name moved or added here
  // needs the same change there.
  for (const std::string_view name :
       {kPagesFile, kMenuFile, kExitArtFile, kFactsFile, kTitleFile, kModuleFile}) {
    files.push_back(dir / name);
  }
  return files;
}

// Reads all six files first, then checks each one that could be read, so one call reports the
// faults of the whole folder. Files that cannot be read head the list.
Loaded LoadFolder(const std::filesystem::path& dir) {
  Loaded loaded;
  std::vector<Fault>& faults = loaded.faults;
  Folder folder;
  std::array<std::optional<Bytes>, 6> files;
  const std::vector<std::filesystem::path> paths = FolderFiles(dir);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string problem;
    files[i] = ReadWhole(paths[i], problem);
    if (!files[i]) faults.push_back({paths[i].string(), 0, 0, "cannot be read: " + problem});
  }
  // The view points into files[i], so it may be called only for a file that was read, and the
  // bytes must stay put while the view is in use.
  const auto text = [&](std::size_t i) {
    return std::string_view(reinterpret_cast<const char*>(files[i]->data()), files[i]->size());
  };
  if (files[0]) {
    if (auto pages = CompilePages(text(0), paths[0].string(), faults)) {
      folder.texts.pageText = std::move(*pages);
    }
  }
  if (files[1]) {
    if (auto titles = CompileMenu(text(1), paths[1].string(), faults)) {
      folder.texts.menuTitles = std::move(*titles);
    }
  }
  if (files[2]) {
    if (auto art = CompileExitArt(text(2), paths[2].string(), faults)) {
      folder.texts.exitArt = std::move(*art);
    }
  }
  if (files[3]) {
    if (auto facts = CompileFacts(text(3), paths[3].string(), faults)) {
      folder.facts = std::move(*facts);
    }
  }
  if (files[4]) CheckTitlePicture(*files[4], paths[4].string(), faults);
  if (files[5]) CheckModule(*files[5], paths[5].string(), faults);
  // No faults also means that every file was read, since a failed read adds one; that is why files
  // 4 and 5 can be taken without a test. With any fault the folder stays empty, even if other
  // parts compiled.
  if (faults.empty()) {
    folder.title = std::move(*files[4]);
    folder.module = std::move(*files[5]);
    loaded.folder = std::move(folder);
  }
  return loaded;
}

}  // namespace invtro::content
