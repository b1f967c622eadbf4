// The extender's C++ half: interrupts as they arrive in protected mode,
// IRQ handlers, DMA buffers, page tables for extended memory under VCPI.
#include "hosts/dos/extender.hpp"

#include "hosts/dos/dos_calls.hpp"

// extender.S's own.
extern "C" {
extern std::uint32_t extender_base;
extern std::uint32_t page_directory;
extern std::uint32_t page_table0;
extern std::uint32_t saved_irq_vectors[16];
extern std::uint16_t hooked_irqs;
extern std::uint16_t load_segment;
extern std::uint16_t psp_segment;
extern std::uint8_t vcpi_mode;
extern std::uint8_t pic_master_base;
extern std::uint8_t pic_slave_base;
extern std::uint8_t rm_irq_stubs[];
int RealCall(int vector, invtro::dos::RealRegisters* registers);
[[noreturn]] void ExtenderExit(int code);
void InterruptArrived(std::uint32_t vector);
void RunIrqHandler(std::uint32_t irq);
}

namespace invtro::dos {
namespace {

constexpr std::uint16_t kPicCommand[2] = {0x20, 0xA0};
constexpr std::uint32_t kRmIrqStubBytes = 5;  // push imm8, jmp rel16
constexpr std::uint32_t kPage = 4096;
constexpr std::uint32_t kPresentWritable = 7;  // present, writable, user

IrqHandler gIrqHandlers[16] = {};
// Page tables above the first 4 MB, by their directory entry: 256 MB.
constexpr std::uint32_t kMappedTables = 64;
static_assert(kServerPagesLinear + kServerPagesBytes <= 0x400000);  // the first table's
std::uint32_t gTableLinear[kMappedTables] = {};

std::uint32_t SaveFlagsAndDisable() {
  std::uint32_t flags;
  asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
  return flags;
}
void RestoreFlags(std::uint32_t flags) {
  asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc");
}

std::uint8_t VectorOfIrq(std::uint8_t irq) {
  return static_cast<std::uint8_t>(irq < 8 ? pic_master_base + irq : pic_slave_base + irq - 8);
}

int IrqOfVector(std::uint32_t vector) {
  if (vector >= pic_master_base && vector < pic_master_base + 8u) {
    return static_cast<int>(vector - pic_master_base);
  }
  if (vector >= pic_slave_base && vector < pic_slave_base + 8u) {
    return static_cast<int>(vector - pic_slave_base + 8);
  }
  return -1;
}

// With the PIC at 08h, vectors 08h and 0Ah..0Eh are also exceptions (double
// fault, TSS, segment, stack, #GP, page fault): an IRQ is in service at its
// PIC, an exception is not. 09h and 0Fh never come as exceptions here.
bool IsException(std::uint32_t vector, int irq) {
  if (vector >= 0x20 || vector < 8 || vector == 9 || vector == 15) return false;
  const std::uint16_t port = kPicCommand[irq < 8 ? 0 : 1];
  OutPort(port, 0x0B);  // read the in-service register
  const std::uint8_t inService = InPort(port);
  OutPort(port, 0x0A);  // the request register again, as the BIOS leaves it
  return (inService & (1u << (irq & 7))) == 0;
}

void Reflect(std::uint32_t vector) {
  RealRegisters registers;
  registers.flags = 0x0002;  // as the hardware would: interrupts off
  RealCall(static_cast<int>(vector), &registers);
}

[[noreturn]] void ProcessorException(std::uint32_t vector) {
  RealRegisters mode;
  mode.eax = 0x0003;
  CallRealInterrupt(0x10, mode);
  char text[] = "invtro: processor exception 00h, stopped\n";
  constexpr char kHex[] = "0123456789ABCDEF";
  text[28] = kHex[(vector >> 4) & 15];
  text[29] = kHex[vector & 15];
  WriteStandardError(text);
  ExitProgram(255);
}

volatile std::uint32_t* InterruptVector(std::uint8_t vector) {
  return Flat<volatile std::uint32_t>(static_cast<std::uint32_t>(vector) * 4);
}

std::uint32_t* Table(std::uint32_t linear) {
  return Flat<std::uint32_t>(linear);
}

// What is left of a DOS block beyond `end` (linear), given back.
void KeepUpTo(std::uint16_t segment, std::uint32_t end) {
  ShrinkParagraphs(segment, static_cast<std::uint16_t>(
                                (end - (static_cast<std::uint32_t>(segment) << 4) + 15) / 16));
}

void FlushPageCache() {
  std::uint32_t cr3;
  asm volatile("movl %%cr3, %0\n\tmovl %0, %%cr3" : "=r"(cr3) : : "memory");
}

}  // namespace

void CallRealInterrupt(std::uint8_t vector, RealRegisters& registers) {
  registers.flags = 0x0202;  // interrupts on once the handler returns
  RealCall(vector, &registers);
}

void CallRealProcedure(RealRegisters& registers) {
  RealCall(-1, &registers);
}

void InstallIrqHandler(std::uint8_t irq, IrqHandler handler) {
  const std::uint32_t flags = SaveFlagsAndDisable();
  const auto bit = static_cast<std::uint16_t>(1u << irq);
  volatile std::uint32_t* vector = InterruptVector(VectorOfIrq(irq));
  if ((hooked_irqs & bit) == 0) {
    saved_irq_vectors[irq] = *vector;
    hooked_irqs = static_cast<std::uint16_t>(hooked_irqs | bit);
  }
  gIrqHandlers[irq] = handler;
  const std::uint32_t stub = reinterpret_cast<std::uint32_t>(rm_irq_stubs) + kRmIrqStubBytes * irq;
  *vector = (static_cast<std::uint32_t>(load_segment) << 16) | stub;
  RestoreFlags(flags);
}

void RemoveIrqHandler(std::uint8_t irq) {
  const std::uint32_t flags = SaveFlagsAndDisable();
  const auto bit = static_cast<std::uint16_t>(1u << irq);
  if ((hooked_irqs & bit) != 0) {
    *InterruptVector(VectorOfIrq(irq)) = saved_irq_vectors[irq];
    hooked_irqs = static_cast<std::uint16_t>(hooked_irqs & ~bit);
  }
  gIrqHandlers[irq] = nullptr;
  RestoreFlags(flags);
}

bool AllocateDmaBuffer(std::uint32_t bytes, DmaBuffer& buffer) {
  if (bytes == 0 || bytes > kDmaBufferMaxBytes) return false;
  // Twice the size: one of its halves lies inside one 4 KB page; what
  // follows the buffer goes back.
  std::uint16_t segment = 0;
  std::uint16_t largest = 0;
  if (!AllocateParagraphs(static_cast<std::uint16_t>((2 * bytes + 15) / 16), segment, largest)) {
    return false;
  }
  std::uint32_t linear = static_cast<std::uint32_t>(segment) << 4;
  const std::uint32_t nextPage = (linear | (kPage - 1)) + 1;
  if (linear + bytes > nextPage) linear = nextPage;
  KeepUpTo(segment, linear + bytes);
  buffer.data = Flat<std::uint8_t>(linear);
  buffer.physical = PhysicalOf(linear);
  buffer.dosSegment = segment;
  return true;
}

void FreeDmaBuffer(DmaBuffer& buffer) {
  if (buffer.data == nullptr) return;
  FreeParagraphs(buffer.dosSegment);
  buffer = DmaBuffer{};
}

std::uint32_t PhysicalOf(std::uint32_t linear) {
  if (vcpi_mode == 0) return linear;
  return (Table(page_table0)[linear >> 12] & ~(kPage - 1)) | (linear & (kPage - 1));
}

bool UnderVcpi() {
  return vcpi_mode != 0;
}

std::uint32_t PspLinear() {
  return static_cast<std::uint32_t>(psp_segment) << 4;
}

void LeaveProtectedMode(std::uint8_t code) {
  ExtenderExit(code);
}

namespace {

// The page table entry of `linear` (above the first 4 MB), its table
// made from DOS memory where there is none yet; nullptr without memory.
std::uint32_t* EntryOf(std::uint32_t linear) {
  const std::uint32_t index = linear >> 22;
  if (gTableLinear[index] == 0) {
    std::uint16_t segment = 0;
    std::uint16_t largest = 0;
    if (!AllocateParagraphs(2 * kPage / 16, segment, largest)) return nullptr;
    const std::uint32_t table =
        ((static_cast<std::uint32_t>(segment) << 4) + kPage - 1) & ~(kPage - 1);
    KeepUpTo(segment, table + kPage);
    for (std::uint32_t i = 0; i < 1024; ++i) Table(table)[i] = 0;
    gTableLinear[index] = table;
    Table(page_directory)[index] = PhysicalOf(table) | kPresentWritable;
  }
  return Table(gTableLinear[index]) + ((linear >> 12) & 1023);
}

// Whether `linear` is in the window of the server's pages, which only VCPI has.
bool InServerPages(std::uint32_t linear) {
  return vcpi_mode != 0 && linear >= kServerPagesLinear &&
         linear - kServerPagesLinear < kServerPagesBytes;
}

}  // namespace

// Under VCPI, extended memory is reached at linear = physical: the first
// 4 MB through the first page table (extender.S), above through tables of
// their own from DOS. Raw mode has no paging: nothing to do.
bool MapPhysical(std::uint32_t physical, std::uint32_t bytes) {
  if (vcpi_mode == 0 || bytes == 0) return true;
  const std::uint32_t last = (physical + bytes - 1) & ~(kPage - 1);
  for (std::uint32_t page = physical & ~(kPage - 1); page <= last; page += kPage) {
    const std::uint32_t index = page >> 22;
    if (index == 0) continue;
    std::uint32_t* entry = index < kMappedTables ? EntryOf(page) : nullptr;
    if (entry == nullptr) return false;
    *entry = page | kPresentWritable;
  }
  FlushPageCache();
  return true;
}

bool MapServerPage(std::uint32_t linear, std::uint32_t physical) {
  if (!InServerPages(linear)) return false;
  Table(page_table0)[linear >> 12] = (physical & ~(kPage - 1)) | kPresentWritable;
  FlushPageCache();
  return true;
}

std::uint32_t UnmapServerPage(std::uint32_t linear) {
  if (!InServerPages(linear)) return 0;
  std::uint32_t& entry = Table(page_table0)[linear >> 12];
  const std::uint32_t physical = entry & ~(kPage - 1);
  entry = (linear & ~(kPage - 1)) | kPresentWritable;
  FlushPageCache();
  return physical;
}

}  // namespace invtro::dos

extern "C" void InterruptArrived(std::uint32_t vector) {
  using namespace invtro::dos;
  const int irq = IrqOfVector(vector);
  if (irq >= 0 && !IsException(vector, irq)) {
    if (gIrqHandlers[irq] != nullptr) {
      gIrqHandlers[irq]();
    } else {
      Reflect(vector);
    }
    return;
  }
  if (vector < 0x20) ProcessorException(vector);
  // A stray software interrupt: nothing in protected mode asks for one.
}

extern "C" void RunIrqHandler(std::uint32_t irq) {
  using namespace invtro::dos;
  if (gIrqHandlers[irq] != nullptr) {
    gIrqHandlers[irq]();
  } else {
    if (irq >= 8) OutPort(0xA0, 0x20);
    OutPort(0x20, 0x20);
  }
}
