#include "hosts/common/standard_output.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace invtro {

bool StandardOutputIsTerminal() {
#ifdef _WIN32
  // The C runtime's descriptors of a windowed program are not its standard
  // handles; the handle itself says whether it is a console.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

}  // namespace invtro
