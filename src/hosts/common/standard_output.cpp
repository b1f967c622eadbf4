#include "hosts/common/standard_output.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "system/system_reason.hpp"

namespace invtro {
namespace {

// The process has one standard output, so its first failure is the
// process's: -1 none yet, else the errno value seen (0: reason unknown).
std::atomic<int> firstFailure{-1};

#ifdef _WIN32
// The C runtime's descriptors of a windowed program are not its standard
// handles; the handle itself says whether it is a console.
bool IsTerminal(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
#endif

}  // namespace

void WriteToStandardOutput(std::string_view text) {
  errno = 0;
  std::cout << text;
  StandardOutputFailure();  // flushes, and keeps the reason of a failure now
}

bool StandardOutputIsTerminal() {
#ifdef _WIN32
  return IsTerminal(STD_OUTPUT_HANDLE);
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return IsTerminal(STD_ERROR_HANDLE);
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

void NoteStandardOutputFailure(int code) {
  int none = -1;
  firstFailure.compare_exchange_strong(none, code);
}

std::optional<std::string> StandardOutputFailure() {
  // A write that failed before now (a text longer than the stream's buffer
  // is written as it is given) left its reason in errno; one that fails in
  // this flush leaves it now.
  const int earlier = std::ferror(stdout) != 0 || std::cout.fail() ? errno : 0;
  errno = 0;
  std::cout.flush();
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::cout.fail();
  if (failed) NoteStandardOutputFailure(errno != 0 ? errno : earlier);
  const int code = firstFailure.load();
  if (code < 0 || code == EPIPE) return std::nullopt;
  return "standard output: " + (code == 0 ? std::string("a write failed") : SystemReason(code));
}

}  // namespace invtro
