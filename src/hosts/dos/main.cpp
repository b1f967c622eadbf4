// DosMain, called by start.S: flat real mode, the free store, the command
// line's keyword, then the run.
#include <optional>
#include <string_view>

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/dos_heap.hpp"
#include "hosts/dos/dos_host.hpp"

extern "C" int EnterFlatRealMode();

namespace {

// The show's own objects and its coroutine frames; the 64 KB buffer is a
// block of its own. The show takes about 32 KB.
constexpr std::uint16_t kHeapParagraphs = 0x0A00;  // 40 KB

std::uint32_t DataSegmentBase() {
  std::uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return static_cast<std::uint32_t>(ds) << 4;
}

}  // namespace

extern "C" int DosMain() {
  using namespace invtro::dos;
  gDataBase = DataSegmentBase();
  if (EnterFlatRealMode() != 0) {
    WriteStandardOutput(
        "This InvTro needs the processor in real mode: it cannot run under EMM386, QEMM or "
        "MS-Windows.\n");
    return 1;
  }
  if (!HeapInit(kHeapParagraphs)) {
    WriteStandardOutput("Not enough memory\n");
    return 1;
  }
  std::optional<std::string_view> keyword;
  const std::string_view tail = CommandTail();
  if (!tail.empty()) keyword = tail.substr(0, tail.find_first_of(" \t"));
  ExitProgram(static_cast<std::uint8_t>(RunOnDos(keyword)));
}
