#include "hosts/dos/blaster_setup.hpp"

#include <array>
#include <string_view>

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/extender.hpp"

namespace invtro::dos {
namespace {

constexpr std::uint16_t kPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x280};
constexpr std::uint8_t kIrqs[] = {2, 3, 5, 7, 10};
constexpr std::uint8_t kDmas[] = {0, 1, 3};
// Rates the DSP's normal auto-init mode plays on every card.
constexpr std::uint32_t kRates[] = {11025, 16000, 22000};
constexpr int kLines = 4;
constexpr std::uint8_t kText = 0x07;
constexpr std::uint8_t kChosen = 0x70;

struct Screen {
  std::uint8_t* cells = Flat<std::uint8_t>(0xB8000);
  void Put(int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < 80; ++i) {
      std::uint8_t* cell = cells + (row * 80 + column + static_cast<int>(i)) * 2;
      cell[0] = static_cast<std::uint8_t>(text[i]);
      cell[1] = attribute;
    }
  }
};

// Writes n in `base` into `out`; returns the text.
std::string_view Number(std::array<char, 12>& out, std::uint32_t n, std::uint32_t base) {
  std::size_t at = out.size();
  do {
    const std::uint32_t digit = n % base;
    out[--at] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    n /= base;
  } while (n != 0 && at > 0);
  return std::string_view(out.data() + at, out.size() - at);
}

template <typename T, std::size_t N>
int IndexOf(const T (&choices)[N], std::uint32_t value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (choices[i] == value) return static_cast<int>(i);
  }
  return 0;
}

template <typename T, std::size_t N>
T Step(const T (&choices)[N], std::uint32_t value, int by) {
  const int n = static_cast<int>(N);
  return choices[static_cast<std::size_t>((IndexOf(choices, value) + by + n) % n)];
}

// The BIOS's next key: scan code in the high byte.
std::uint16_t ReadKey() {
  RealRegisters registers;
  CallRealInterrupt(0x16, registers);
  return static_cast<std::uint16_t>(registers.eax);
}

void Draw(Screen& screen, const SoundSettings& s, int line) {
  std::array<char, 12> digits{};
  screen.Put(2, 20, "INVTRO sound setup: Sound Blaster", kText);
  const std::string_view names[kLines] = {"Port", "IRQ", "DMA channel", "Mixing rate"};
  for (int i = 0; i < kLines; ++i) {
    const int row = 5 + 2 * i;
    screen.Put(row, 20, "                                        ", kText);
    screen.Put(row, 20, names[i], kText);
    std::string_view value;
    if (i == 0) value = Number(digits, s.card.port, 16);
    if (i == 1) value = Number(digits, s.card.irq, 10);
    if (i == 2) value = Number(digits, s.card.dma, 10);
    if (i == 3) value = Number(digits, s.rate, 10);
    screen.Put(row, 36, " ", i == line ? kChosen : kText);
    screen.Put(row, 37, value, i == line ? kChosen : kText);
    screen.Put(row, 37 + static_cast<int>(value.size()), i == 0 ? "h " : " ",
               i == line ? kChosen : kText);
  }
  screen.Put(15, 20, "Up, Down: choose   Left, Right: change", kText);
  screen.Put(16, 20, "Enter: save and go on   Esc: go on", kText);
}

bool SaveSoundSettings(const SoundSettings& s) {
  std::array<char, 48> text{};
  std::size_t length = 0;
  auto add = [&](std::string_view part) {
    for (const char c : part) text[length++] = c;
  };
  std::array<char, 12> digits{};
  add("A");
  add(Number(digits, s.card.port, 16));
  add(" I");
  add(Number(digits, s.card.irq, 10));
  add(" D");
  add(Number(digits, s.card.dma, 10));
  add(" R");
  add(Number(digits, s.rate, 10));
  add("\r\n");
  const int file = CreateFile(kSoundSettingsFile);
  if (file == kNoHandle) return false;
  const bool written = WriteFile(file, text.data(), length) == length;
  CloseFile(file);
  return written;
}

}  // namespace

bool LoadSoundSettings(SoundSettings& settings) {
  std::array<char, 64> text{};
  const int file = OpenFile(kSoundSettingsFile);
  if (file == kNoHandle) return false;
  const std::size_t size = ReadFile(file, text.data(), text.size() - 1);
  CloseFile(file);
  std::string_view value(text.data(), size);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
  SoundSettings loaded;
  if (!ParseBlaster(value, loaded.card)) return false;
  const std::size_t r = value.find(" R");
  if (r != std::string_view::npos) {
    std::uint32_t rate = 0;
    for (const char c : value.substr(r + 2)) {
      if (c < '0' || c > '9') break;
      rate = rate * 10 + static_cast<std::uint32_t>(c - '0');
    }
    loaded.rate = kRates[IndexOf(kRates, rate)];
  }
  settings = loaded;
  return true;
}

int RunSoundSetup(SoundSettings& settings) {
  SetVideoMode(0x03);
  SetCursor(25, 0);  // off the screen
  Screen screen;
  SoundSettings s = settings;
  int line = 0;
  bool saved = false;
  for (;;) {
    Draw(screen, s, line);
    const std::uint8_t scan = static_cast<std::uint8_t>(ReadKey() >> 8);
    const int by = scan == 0x4D ? 1 : scan == 0x4B ? -1 : 0;
    if (scan == 0x48) line = (line + kLines - 1) % kLines;
    if (scan == 0x50) line = (line + 1) % kLines;
    if (by != 0) {
      if (line == 0) s.card.port = Step(kPorts, s.card.port, by);
      if (line == 1) s.card.irq = Step(kIrqs, s.card.irq, by);
      if (line == 2) s.card.dma = Step(kDmas, s.card.dma, by);
      if (line == 3) s.rate = Step(kRates, s.rate, by);
    }
    if (scan == 0x01) break;
    if (scan == 0x1C) {
      settings = s;
      saved = SaveSoundSettings(s);
      break;
    }
  }
  SetVideoMode(0x03);
  return saved ? 1 : 0;
}

}  // namespace invtro::dos
