#include "hosts/common/standard_output.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <iostream>

namespace invtro {
namespace {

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
  std::cout << text;
  std::cout.flush();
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

}  // namespace invtro
