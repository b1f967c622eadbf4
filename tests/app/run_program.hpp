// Runs the real invtro binary for end-to-end tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/virtual_pc.hpp"
#include "support/temp_folder.hpp"

namespace invtro::e2e {

struct ProgramResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Copies the shipped title picture and module into `folder` (a test's
// TempFolder).
void AddAssets(const std::filesystem::path& folder);

// What the run's surroundings hold back: limits as `ulimit -f`, `ulimit -v`
// and `ulimit -n` set them (0: none), standard output a pipe whose reader
// has already gone or another file (such as /dev/full), and a current
// folder deleted under the program (a fresh one inside the test's folder).
struct RunSetup {
  std::uint64_t fileSizeLimit = 0;      // bytes
  std::uint64_t addressSpaceLimit = 0;  // bytes
  std::uint64_t descriptorLimit = 0;
  bool stdoutReaderGone = false;
  const char* stdoutPath = nullptr;  // none: the folder's .stdout
  bool currentFolderDeleted = false;
};

// Runs invtro with `args` in `directory`; with `signalAfterMs` > 0 sends
// `signal` that long after the start.
ProgramResult RunInvtro(const std::filesystem::path& directory,
                        const std::vector<std::string>& args, int signal = 0, int signalAfterMs = 0,
                        const RunSetup& setup = {});
// The same with another copy of the program, `binary` (an installed one).
ProgramResult RunInvtroAt(const std::filesystem::path& binary,
                          const std::filesystem::path& directory,
                          const std::vector<std::string>& args);

struct Picture {
  std::vector<std::uint8_t> indices;
  std::array<DacColour, 256> palette{};  // widened back down to 6 bits
};
// Reads an indexed PNG as written by --shot.
Picture ReadPng(const std::filesystem::path& path);
// FNV-1a of the indices and the palette.
std::uint64_t PictureHash(const Picture& picture);

}  // namespace invtro::e2e
