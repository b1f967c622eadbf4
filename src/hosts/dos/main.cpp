// DosMain, called by extender.S in protected mode: the free store, the
// command line's keyword, then the run.
#include <optional>
#include <string_view>

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/dos_heap.hpp"
#include "hosts/dos/dos_host.hpp"

extern "C" std::uint32_t extender_base;

namespace {

// The show's own objects and its coroutine frames; the 64 KB buffer is a
// block of its own. The show and the test build's probe take 35,280 bytes.
constexpr std::uint16_t kHeapParagraphs = 0x0940;  // 37 KB

}  // namespace

extern "C" int DosMain() {
  using namespace invtro::dos;
  gDataBase = extender_base;
  if (!HeapInit(kHeapParagraphs)) {
    WriteStandardOutput("Not enough memory\n");
    return 1;
  }
  std::optional<std::string_view> keyword;
  const std::string_view tail = CommandTail();
  if (!tail.empty()) keyword = tail.substr(0, tail.find_first_of(" \t"));
  ExitProgram(static_cast<std::uint8_t>(RunOnDos(keyword)));
}
