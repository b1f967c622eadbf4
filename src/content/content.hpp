// A content folder: everything that makes one party's invitation, in files
// an organiser edits (ORGANISERS.md): the nine pages, the ten menu titles,
// the exit screen, the title picture, the module and the party's facts.
//
// Reading a folder checks every file against what the show can draw, and
// names each fault by file, line and column with what would fit, so that
// the build, `invtro --content DIR --check` and the live preview all say the
// same thing in the same words. Nothing here throws: a fault is a value.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace invtro::content {

using Bytes = std::vector<std::uint8_t>;

// The files of a folder. The picture and the module keep the names the
// show opens (DOS names, the same in every release).
inline constexpr std::string_view kPagesFile = "pages.txt";
inline constexpr std::string_view kMenuFile = "menu.txt";
inline constexpr std::string_view kExitArtFile = "exit_art.txt";
inline constexpr std::string_view kFactsFile = "party.txt";
inline constexpr std::string_view kTitleFile = "vesk!low.pcx";
inline constexpr std::string_view kModuleFile = "WUXINV.S3M";

// What fits. A page line is a row of the page grid; a heading is drawn at
// 12 pixels a character, so 26 stay on the 320 pixels of the screen; a menu
// title is drawn at 10 pixels a character and 14 stay on the selection bar.
inline constexpr int kPageCount = 9;
inline constexpr int kPageLines = 15;
inline constexpr int kTrailingEmptyLines = 3;
inline constexpr int kPageTextLines = kPageCount * kPageLines + kTrailingEmptyLines;  // 138
inline constexpr int kPageLineChars = 40;
inline constexpr int kHeadingChars = 26;
inline constexpr int kMenuEntries = 10;
inline constexpr int kMenuTitleChars = 14;
// The show's glyphs: codes 32 (space) to 125 ('}').
inline constexpr int kFirstGlyph = 32;
inline constexpr int kLastGlyph = 125;
// The exit screen: up to 25 rows of 78 characters. Each line is written one
// cell right of its place and followed by CR LF, which take the last cell of
// its row and the first of the next: 80 cells a line.
inline constexpr int kExitArtMaxLines = 25;
inline constexpr int kExitArtColumns = 78;
// The module: what the DOS program has left for it in conventional memory
// (about 200 KB of 640 KB go to the program, DOS and its drivers), and the
// sample memory of a GUS with its largest fitting, 1 MB.
inline constexpr std::uint64_t kDosModuleBytes = 384 * 1024;
inline constexpr std::uint64_t kGusSampleBytes = 1024 * 1024;

// One fault. line and column are 1-based; 0 for a fault of the file as a
// whole (a picture, a module, a missing file).
struct Fault {
  std::string file;
  int line = 0;
  int column = 0;
  std::string what;
  // "file:line:column: error: what" (or "file: error: what").
  std::string Message() const;
};

// The party's facts (party.txt): the words everything outside the show
// takes: window title, web page, desktop entry, package, READMEs, video.
struct Facts {
  std::string name;         // "NIGHT OWLS"
  std::string year;         // "2031"
  std::string dates;        // "Friday 2 to Sunday 4 May 2031"
  std::string place;        // "The Barn, Eastmoor"
  std::string web;          // "https://..."
  std::string description;  // one line
  std::string contact;      // the organisers' e-mail address
};

// "NIGHT OWLS 2031 invitation": the window's title, the web page's.
std::string InvitationTitle(const Facts& facts);

// The show's texts in the forms the show takes them.
struct Texts {
  Bytes pageText;  // 138 lines, each ended by CR LF
  std::array<std::string, kMenuEntries> menuTitles;
  Bytes exitArt;  // code page 437, every line then CR LF
};

// A line of a text file, numbered from 1 for the messages.
struct Line {
  int number = 0;
  std::string_view text;
};
// Splits at LF. A CR before the LF is dropped so that a file saved with
// DOS line ends reads the same; a last line without LF still counts.
std::vector<Line> SplitLines(std::string_view text);

// Each compiles one file's text, `file` naming it in the faults; nothing
// comes back when `faults` gained one.
std::optional<Bytes> CompilePages(std::string_view text, const std::string& file,
                                  std::vector<Fault>& faults);
std::optional<std::array<std::string, kMenuEntries>> CompileMenu(std::string_view text,
                                                                 const std::string& file,
                                                                 std::vector<Fault>& faults);
std::optional<Bytes> CompileExitArt(std::string_view text, const std::string& file,
                                    std::vector<Fault>& faults);
std::optional<Facts> CompileFacts(std::string_view text, const std::string& file,
                                  std::vector<Fault>& faults);
// The PCX header and palette the show relies on: what is wrong with a file
// of `size` bytes that starts with `header` ("640x480, not 320x200"), or
// nothing for a 320x200 picture of 8 bits in one plane.
inline constexpr std::size_t kPcxHeaderBytes = 128;
inline constexpr std::size_t kPcxPaletteBytes = 768;
std::optional<std::string> PcxHeaderProblem(std::span<const std::uint8_t> header,
                                            std::uint64_t size);
// The title picture and the module, whole files.
void CheckTitlePicture(const Bytes& file, const std::string& name, std::vector<Fault>& faults);
void CheckModule(const Bytes& file, const std::string& name, std::vector<Fault>& faults);

// Takes one UTF-8 character from the front of `text`; nothing (and `text`
// as it was) when the bytes there are not well-formed UTF-8.
std::optional<char32_t> DecodeUtf8(std::string_view& text);

// The code page 437 byte that shows the Unicode character, or -1 if none.
// Bytes 1..31 come back for the PC's glyphs of the control codes (a smiley
// for 1, say) so that a caller can say why they are no good.
int Cp437FromUnicode(char32_t codePoint);

struct Folder {
  Texts texts;
  Facts facts;
  Bytes title;
  Bytes module;
};

struct Loaded {
  std::optional<Folder> folder;  // when there are no faults
  std::vector<Fault> faults;     // in the order of the files above
};

// Reads and checks every file of the folder. A fault's file is named as
// `dir / name`, as the organiser would type it.
Loaded LoadFolder(const std::filesystem::path& dir);

// The names of a folder's files, for a watcher.
std::vector<std::filesystem::path> FolderFiles(const std::filesystem::path& dir);

}  // namespace invtro::content
