// A content folder, as an organiser uses one: checked (every fault with its
// file, line, column and what fits, exit code 2), run with --content, and
// previewed with --watch, which reloads a saved edit on the same page and
// keeps the last good content through a broken one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/content_preview.hpp"
#include "app/run.hpp"
#include "goldens.hpp"
#include "hosts/headless/headless_host.hpp"
#include "kit/setup/text_screen_setup.hpp"
#include "run_program.hpp"
#include "text/page_text.hpp"

namespace invtro::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kKestrel = fs::path(INVTRO_FIXTURES) / "kestrel";
const fs::path kShipped = fs::path(INVTRO_FIXTURES) / ".." / ".." / "content";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Spit(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A copy of a content folder (links followed) at `to`.
void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    fs::copy_file(fs::canonical(entry.path()), to / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
}

// The file's lines, line `number` (from 1) replaced by `text`.
std::string WithLine(const fs::path& file, int number, const std::string& text) {
  std::istringstream in(Slurp(file));
  std::string out;
  int n = 0;
  for (std::string line; std::getline(in, line);) out += (++n == number ? text : line) + "\n";
  return out;
}

std::string WithoutLine(const fs::path& file, const std::string& starting) {
  std::istringstream in(Slurp(file));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(starting, 0) != 0) out += line + "\n";
  }
  return out;
}

// A minimal S3M: no patterns, one order, one 8-bit sample of `length` bytes.
std::string ModuleWithSample(std::uint32_t length) {
  std::string s(0xC0, '\0');
  s.replace(0, 4, "Big!");
  s[0x1C] = 0x1A;
  s[0x1D] = 16;
  s[0x20] = 1;  // orders
  s[0x22] = 1;  // instruments
  s.replace(0x2C, 4, "SCRM");
  s[0x30] = 64;
  s[0x31] = 6;
  s[0x32] = 125;
  s[0x33] = static_cast<char>(0xB0);
  for (int c = 0; c < 32; ++c)
    s[0x40 + static_cast<std::size_t>(c)] = static_cast<char>(c < 4 ? c : 255);
  s[0x60] = static_cast<char>(255);  // the order list's end
  s[0x61] = 7;                       // the instrument at paragraph 7 (0x70)
  const std::size_t at = 0x70;
  s[at] = 1;
  s[at + 0x0E] = 12;  // its data at paragraph 12 (0xC0)
  for (int k = 0; k < 4; ++k)
    s[at + 0x10 + static_cast<std::size_t>(k)] = static_cast<char>(length >> (8 * k));
  s[at + 0x1C] = 64;
  s[at + 0x20] = static_cast<char>(8363 & 0xFF);
  s[at + 0x21] = static_cast<char>(8363 >> 8);
  s.replace(at + 0x4C, 4, "SCRS");
  return s + std::string(length, '\x40');
}

TEST(ContentFolder, TheShippedFolderAndTheFixturePassTheCheck) {
  for (const fs::path& folder : {BuiltContent(), kKestrel}) {
    TempFolder dir("check_good");
    const ProgramResult run = RunInvtro(dir.path(), {"--content", folder.string(), "--check"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, folder.string() + ": every file fits\n");
    EXPECT_EQ(run.err, "");
  }
}

// One fault a folder: the checker's exact message and exit code 2, from
// --check and from a run alike.
TEST(ContentFolder, EachFaultIsNamedWithWhereAndWhatFits) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> breakIt;
    std::string says;  // after "party/"
  };
  const Case cases[] = {
      {"a long page line",
       [](const fs::path& d) {
         Spit(d / "pages.txt", WithLine(d / "pages.txt", 18, std::string(43, 'x')));
       },
       "pages.txt:18:41: error: the line is 43 characters long, 3 too many: a page line holds "
       "40 characters"},
      {"a page line too many",
       [](const fs::path& d) {
         Spit(d / "pages.txt", WithLine(d / "pages.txt", 20, "\nan extra line"));
       },
       "pages.txt:31:1: error: page 3 must start with its heading, \"3.\" and a title; found "
       "\"\"; does page 2 (lines 16 to 30) have exactly 15 lines?"},
      {"a character without a glyph",
       [](const fs::path& d) {
         Spit(d / "pages.txt", WithLine(d / "pages.txt", 4, "Caf\u00e9 by the sea"));
       },
       "pages.txt:4:4: error: '\u00e9' (U+00E9) is not among the show's glyphs: page lines use "
       "the characters from space to '}' (codes 32 to 125: letters, digits and ASCII "
       "punctuation, no '~', no tabs, no accents)"},
      {"a menu title that does not fit",
       [](const fs::path& d) {
         Spit(d / "menu.txt", WithLine(d / "menu.txt", 5, "ALL COMPETITIONS"));
       },
       "menu.txt:5:15: error: the line is 16 characters long, 2 too many: a menu title holds "
       "14 characters"},
      {"an exit screen too wide",
       [](const fs::path& d) {
         Spit(d / "exit_art.txt", WithLine(d / "exit_art.txt", 3, std::string(81, '#')));
       },
       "exit_art.txt:3:79: error: the line is 81 characters long, 3 too many: the exit screen "
       "holds 78 a line (the text screen's 80 columns, less the first and the last)"},
      {"an exit screen too tall",
       [](const fs::path& d) {
         Spit(d / "exit_art.txt", Slurp(d / "exit_art.txt") + std::string(15, '\n'));
       },
       "exit_art.txt:26:1: error: the art has 26 lines, 1 too many: the text screen holds 25 "
       "lines"},
      {"an exit screen outside code page 437",
       [](const fs::path& d) {
         Spit(d / "exit_art.txt", WithLine(d / "exit_art.txt", 2, "  \u20ac5 entry"));
       },
       "exit_art.txt:2:3: error: '\u20ac' (U+20AC) is not in code page 437, the characters of "
       "the text screen (box drawing, blocks, shades, some accented letters, Greek and maths "
       "signs)"},
      {"a title picture of another size",
       [](const fs::path& d) {
         std::string pcx = Slurp(d / "vesk!low.pcx");
         pcx[8] = static_cast<char>(0x7F);  // right edge 639
         pcx[9] = 2;
         Spit(d / "vesk!low.pcx", pcx);
       },
       "vesk!low.pcx: error: the picture is 640x200, not 320x200; the title is a 320x200 PCX in "
       "256 colours: make one from any picture with tools/titlemake.sh PICTURE "
       "party/vesk!low.pcx"},
      {"a PNG for a title picture",
       [](const fs::path& d) {
         fs::copy_file(d / "title.png", d / "vesk!low.pcx", fs::copy_options::overwrite_existing);
       },
       "vesk!low.pcx: error: not a PCX file; the title is a 320x200 PCX in 256 colours: make "
       "one from any picture with tools/titlemake.sh PICTURE party/vesk!low.pcx"},
      {"a module that is no S3M",
       [](const fs::path& d) { Spit(d / "WUXINV.S3M", std::string(4096, 'M')); },
       "WUXINV.S3M: error: not a module the show can play: no SCRM signature: not an S3M "
       "module"},
      {"a module too big for DOS",
       [](const fs::path& d) { Spit(d / "WUXINV.S3M", ModuleWithSample(400000)); },
       "WUXINV.S3M: error: the module needs 400,032 bytes of memory on DOS, 6,816 more than "
       "the 393,216 the DOS program has for it; use fewer or shorter samples"},
      {"a fact missing",
       [](const fs::path& d) { Spit(d / "party.txt", WithoutLine(d / "party.txt", "contact")); },
       "party.txt: error: \"contact\" is missing: add a line \"contact = ...\" with the "
       "organisers' e-mail address"},
      {"a year of two digits",
       [](const fs::path& d) { Spit(d / "party.txt", WithLine(d / "party.txt", 3, "year = 28")); },
       "party.txt:3:8: error: the year is four digits, such as 2027; found \"28\""},
      {"a file missing", [](const fs::path& d) { fs::remove(d / "menu.txt"); },
       "menu.txt: error: cannot be read: no such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir("check_bad");
    CopyFolder(kKestrel, dir.path() / "party");
    c.breakIt(dir.path() / "party");
    const std::string expected = "party/" + c.says + "\n";
    const ProgramResult check = RunInvtro(dir.path(), {"--content", "party", "--check"});
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_EQ(check.err, expected);
    EXPECT_EQ(check.out, "");
    const ProgramResult run = RunInvtro(dir.path(), {"--content", "party", "OFF", "--frames", "1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, expected);
  }
}

// Another party's folder, run without a rebuild: its menu and pages, its
// exit screen, its own goldens, and nothing of the shipped content (which
// the program holds unless it was built from another folder).
TEST(ContentFolder, AnotherPartysFolderRunsWithoutARebuild) {
  TempFolder dir("kestrel_run");
  const ProgramResult run =
      RunInvtro(dir.path(), {"--content", kKestrel.string(), "OFF", "--frames", "400", "--keys",
                             "70:Enter", "--shot", "65:menu.png", "--shot", "300:page1.png",
                             "--shot-tick", "400:title.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(ExitArtLine(kKestrel)), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(ExitArtLine(kShipped)), std::string::npos) << run.out;
  const std::uint64_t page = PictureHash(ReadPng(dir.path() / "page1.png"));
  ExpectGolden(kKestrel, "menu-frame-65", PictureHash(ReadPng(dir.path() / "menu.png")));
  ExpectGolden(kKestrel, "page1-frame-300", page);
  ExpectGolden(kKestrel, "title-tick-400", PictureHash(ReadPng(dir.path() / "title.png")));

  // The same moment of the shipped content differs.
  TempFolder own("own_run");
  ASSERT_EQ(RunInvtro(own.path(), {"--content", kShipped.string(), "OFF", "--frames", "400",
                                   "--keys", "70:Enter", "--shot", "300:page1.png"})
                .exitCode,
            0);
  EXPECT_NE(PictureHash(ReadPng(own.path() / "page1.png")), page);
}

// What a headless run with --watch shows: a hash of each handed picture,
// by show frame, taken after the preview; the test's edits happen at the
// frames given, just before the preview looks.
class EditingFilter final : public PictureFilter {
 public:
  EditingFilter(ContentPreview& preview, std::map<std::uint32_t, std::function<void()>> edits)
      : preview_(preview), edits_(std::move(edits)) {}
  const invtro::Picture& Filter(const invtro::Picture& picture, PictureMoment moment,
                                std::uint32_t number) override {
    if (moment == PictureMoment::Frame) {
      if (const auto edit = edits_.find(number); edit != edits_.end()) edit->second();
    }
    const invtro::Picture& shown = preview_.Filter(picture, moment, number);
    if (moment == PictureMoment::Frame) {
      std::uint64_t hash = 1469598103934665603ull;
      const auto mix = [&](std::uint8_t b) { hash = (hash ^ b) * 1099511628211ull; };
      mix(static_cast<std::uint8_t>(shown.mode));
      if (shown.mode == VideoMode::Text) {
        for (const std::uint8_t b : shown.text) mix(b);
      } else {
        for (const std::uint8_t b : shown.indices) mix(b);
      }
      hashes[number] = hash;
    }
    return shown;
  }
  std::map<std::uint32_t, std::uint64_t> hashes;

 private:
  ContentPreview& preview_;
  std::map<std::uint32_t, std::function<void()>> edits_;
};

struct WatchedRun {
  std::map<std::uint32_t, std::uint64_t> hashes;
  std::vector<content::Fault> faultsAt450;
  std::string line3At450;  // page 1's line 3 as the show holds it
  bool onPage1At450 = false;
  int reloads = 0;
};

WatchedRun RunWatching(const fs::path& folder,
                       std::map<std::uint32_t, std::function<void()>> edits) {
  content::Loaded loaded = content::LoadFolder(folder);
  EXPECT_TRUE(loaded.folder);
  std::ostringstream notes;
  ContentPreview preview(folder, std::move(*loaded.folder), true, &notes);
  WatchedRun result;
  std::unique_ptr<ShowRun> run;
  edits[450] = [&, edit = edits[450]] {
    if (edit) edit();
    result.line3At450 = std::string(GetPageLine(run->show->pageGrid, 3).View());
    result.onPage1At450 =
        run->show->navigator.mode == Mode::Page && run->show->navigator.selectedItem == 1;
    result.faultsAt450 = preview.Faults();
  };
  EditingFilter filter(preview, std::move(edits));
  HeadlessOptions options;
  options.frames = 600;
  std::string error;
  options.keys = *ParseKeyScript("70:Enter", error);
  options.exitScreen = ExitScreen::None;
  HeadlessHost host(options);
  host.NativeFiles().SetFolders({folder});
  const std::optional<std::string> off = "OFF";
  run = MakeShowRun(host, host.Audio(), off, TextScreenSoundSetup, std::nullopt,
                    ModulePlayerKind::OpenMpt, std::cerr, RunContent{&preview, {folder}});
  host.SetPictureFilter(&filter);
  host.Run(run->task, *run->pc);
  result.hashes = filter.hashes;
  result.reloads = preview.Reloads();
  return result;
}

TEST(ContentFolder, WatchReloadsOnTheSamePageAndKeepsTheLastGoodContent) {
  TempFolder dir("watch");
  const fs::path folder = dir.path() / "party";
  CopyFolder(kKestrel, folder);
  const fs::path pages = folder / "pages.txt";
  const std::string first = WithLine(pages, 3, "KESTREL 2028 IS ON");
  const std::string broken = WithLine(pages, 17, std::string(41, 'x'));
  const std::string second = WithLine(pages, 3, "KESTREL 2028: COME!");

  // Saved at frame 300 (page 1 is open), broken at 400, mended at 500.
  const WatchedRun watched = RunWatching(folder, {{300, [&] { Spit(pages, first); }},
                                                  {400, [&] { Spit(pages, broken); }},
                                                  {500, [&] { Spit(pages, second); }}});
  EXPECT_EQ(watched.reloads, 2);
  // Broken: the fault on the text screen, the show still on page 1 with
  // the first edit.
  ASSERT_EQ(watched.faultsAt450.size(), 1u);
  EXPECT_EQ(watched.faultsAt450[0].Message(),
            (folder / "pages.txt").string() +
                ":17:41: error: the line is 41 characters long, 1 too many: a page line holds 40 "
                "characters");
  EXPECT_TRUE(watched.onPage1At450);
  EXPECT_EQ(watched.line3At450, "KESTREL 2028 IS ON");
  const std::vector<std::string> screen = FaultScreenLines(watched.faultsAt450);
  EXPECT_EQ(screen.front(),
            "The content has a fault: the show goes on with the last good content.");

  // Each reload shows what a run of that content from the start shows at
  // the same frame: the same page, the new words.
  Spit(pages, first);
  const WatchedRun withFirst = RunWatching(folder, {});
  Spit(pages, second);
  const WatchedRun withSecond = RunWatching(folder, {});
  EXPECT_EQ(watched.hashes.at(350), withFirst.hashes.at(350));
  EXPECT_NE(watched.hashes.at(450), withFirst.hashes.at(450)) << "the fault's text screen";
  EXPECT_EQ(watched.hashes.at(550), withSecond.hashes.at(550));
  EXPECT_NE(withFirst.hashes.at(550), withSecond.hashes.at(550));
}

}  // namespace
}  // namespace invtro::e2e
