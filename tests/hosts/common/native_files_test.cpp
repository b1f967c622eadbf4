#include "hosts/common/native_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;

// Each row: what the folder holds, the name the show opens, and what the
// show then reads and the user is told.
TEST(NativeDosFiles, OpensAsDosWouldAndSaysWhatTheUserShouldKnow) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string read;   // the file's bytes as the show reads them; empty: did not open
    std::string notes;  // standard error's lines
  };
  const Case cases[] = {
      {"the exact name", [](const fs::path& d) { WriteFile(d / "PIC.PCX", "exact"); }, "exact",
       "invtro: PIC.PCX: watched, 5 bytes\n"},
      {"another spelling", [](const fs::path& d) { WriteFile(d / "pic.pcx", "lower"); }, "lower",
       "invtro: PIC.PCX: not found; using pic.pcx (names differ only in case)\n"
       "invtro: pic.pcx: watched, 5 bytes\n"},
      {"two spellings",
       [](const fs::path& d) {
         WriteFile(d / "pic.pcx", "a");
         WriteFile(d / "Pic.pcx", "b");
       },
       "",
       "invtro: PIC.PCX: not found, and several files match it in any case: Pic.pcx, pic.pcx\n"},
      {"missing", [](const fs::path&) {}, "",
       "invtro: PIC.PCX: no such file or directory, watched\n"},
      {"a folder", [](const fs::path& d) { fs::create_directory(d / "PIC.PCX"); }, "",
       "invtro: PIC.PCX: is a directory, watched\n"},
      // A FIFO with no writer: opening it must not wait for one.
      {"a FIFO", [](const fs::path& d) { ::mkfifo((d / "PIC.PCX").c_str(), 0644); }, "",
       "invtro: PIC.PCX: not a regular file, watched\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    c.make(folder.path());
    NativeDosFiles files(folder.path());
    std::ostringstream notes;
    files.SetNotes(&notes);
    files.Inspect(
        "pic.pcx", 3,
        [](std::string_view name, std::string_view problem, std::span<const std::uint8_t> head,
           std::uint64_t size) -> std::optional<std::string> {
          if (!problem.empty())
            return std::string(name) + ": " + std::string(problem) + ", watched";
          EXPECT_LE(head.size(), 3u);
          return std::string(name) + ": watched, " + std::to_string(size) + " bytes";
        });
    const DosFiles::Handle handle = files.Open("PIC.PCX");
    std::string read;
    if (handle != DosFiles::kNoFile) {
      read.resize(files.Size(handle));
      // The inspection's look leaves the show's reading where it was.
      files.Read(handle, {reinterpret_cast<std::uint8_t*>(read.data()), read.size()});
      files.Close(handle);
    }
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(notes.str(), c.notes);
  }
}

}  // namespace
}  // namespace invtro
