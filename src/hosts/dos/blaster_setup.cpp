/*
 * Runs the sound setup screen by writing characters straight into text memory and reading keys
 * through the BIOS. RunCardSetup edits a working copy of the settings, and Draw repaints all the
 * lines before each key is read. Left and Right change the selected line through Step, which walks
 * the fixed lists of choices. Enter copies the result to the caller and writes the settings file;
 * Esc leaves the caller's settings as they were.
 */
#include "hosts/dos/blaster_setup.hpp"

#include <array>
#include <string_view>

#include "hosts/dos/dos_calls.hpp"

namespace invtro::dos {
namespace {

// Each line's choices, for the Sound Blaster and the UltraSound: a count,
// then the values.
constexpr std::uint16_t kPorts[] = {7, 0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x280};
constexpr std::uint16_t kIrqs[] = {5, 2, 3, 5, 7, 10};
constexpr std::uint16_t kDmas[] = {3, 0, 1, 3};
constexpr std::uint16_t kRates[] = {3, 11025, 16000, 22000};
constexpr std::uint16_t kGusPorts[] = {6, 0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr std::uint16_t kGusIrqs[] = {7, 2, 3, 5, 7, 11, 12, 15};
constexpr std::uint16_t kGusDmas[] = {5, 1, 3, 5, 6, 7};
constexpr int kLines = 5;
constexpr std::uint8_t kText = 0x07;
constexpr std::uint8_t kChosen = 0x70;

// A cell is two bytes, character then attribute. Put cuts text off at column 80 so that it cannot
// run into the next row, but it does not check the row, which the caller must keep within 0..24.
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
  // Digits are produced lowest first, so the buffer is filled from its end. The loop runs at least
  // once, so 0 gives "0". The returned text points into `out` and lasts only until that buffer is
  // used again.
  std::size_t at = out.size();
  do {
    const std::uint32_t digit = n % base;
    out[--at] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    n /= base;
  } while (n != 0 && at > 0);
  return std::string_view(out.data() + at, out.size() - at);
}

// The choice `by` steps from `value` round the list (from its first when
// `value` is not there).
std::uint16_t Step(const std::uint16_t* choices, std::uint32_t value, int by) {
  const int n = choices[0];
  int at = 0;
  for (int i = 0; i < n; ++i) {
    if (choices[1 + i] == value) at = i;
  }
  // Adding n keeps the index from going negative: one step back from IRQ 2, the first of five,
  // gives (0 - 1 + 5) % 5 = 4, which is IRQ 10.
  return choices[1 + (at + by + n) % n];
}

void Draw(Screen& screen, const SoundSettings& s, int line) {
  std::array<char, 12> digits{};
  screen.Put(2, 20, "INVTRO sound setup", kText);
  const std::string_view names[kLines] = {"Card", "Port", "IRQ", "DMA channel", "Mixing rate"};
  for (int i = 0; i < kLines; ++i) {
    const int row = 5 + 2 * i;
    // Clears the line first, as a shorter value would leave the end of a longer one behind, such
    // as "Sound Blaster" over "Gravis UltraSound".
    screen.Put(row, 20, "                                        ", kText);
    screen.Put(row, 20, names[i], kText);
    std::string_view value;
    if (i == 0) value = s.ultrasound ? "Gravis UltraSound" : "Sound Blaster";
    if (i == 1) value = Number(digits, s.card.port, 16);
    if (i == 2) value = Number(digits, s.card.irq, 10);
    if (i == 3) value = Number(digits, s.card.dma, 10);
    if (i == 4) value = s.ultrasound ? "the card's own" : Number(digits, s.rate, 10);
    screen.Put(row, 36, " ", i == line ? kChosen : kText);
    screen.Put(row, 37, value, i == line ? kChosen : kText);
    // The trailing space follows the value's length, so the highlight extends one cell past the
    // text on both sides.
    screen.Put(row, 37 + static_cast<int>(value.size()), i == 1 ? "h " : " ",
               i == line ? kChosen : kText);
  }
  screen.Put(17, 20, "Up, Down: choose   Left, Right: change", kText);
  screen.Put(18, 20, "Enter: save and go on   Esc: go on", kText);
}

bool SaveSoundSettings(const SoundSettings& s) {
  KitLine text;
  if (s.ultrasound) {
    // The DMA channel and the IRQ are each written twice, because the variable has two fields for
    // each while the screen offers one choice.
    text.Add("ULTRASND=").AddNumber(s.card.port, 16).Add(",").AddNumber(s.card.dma);
    text.Add(",").AddNumber(s.card.dma).Add(",").AddNumber(s.card.irq).Add(",");
    text.AddNumber(s.card.irq);
  } else {
    text.Add("A").AddNumber(s.card.port, 16).Add(" I").AddNumber(s.card.irq);
    text.Add(" D").AddNumber(s.card.dma).Add(" R").AddNumber(s.rate);
  }
  text.Add("\r\n");
  const int file = CreateFile(kSoundSettingsFile);
  if (file == kNoHandle) return false;
  // A short count means that DOS could not store the whole line, for instance on a full disk, so
  // it counts as a failure. The file is closed in either case.
  const bool written = WriteFile(file, text.text, text.length) == text.length;
  CloseFile(file);
  return written;
}

}  // namespace

SetupEnd RunCardSetup(SoundSettings& settings) {
  SetVideoMode(0x03);
  SetCursor(25, 0);  // off the screen
  Screen screen;
  // Changes go into this copy, so leaving with Esc needs no undoing.
  SoundSettings s = settings;
  int line = 0;
  SetupEnd end = SetupEnd::kLeft;
  for (;;) {
    Draw(screen, s, line);
    // The BIOS returns the scan code in the high byte; the arrow keys have no ASCII code to test
    // in the low one.
    const std::uint8_t scan = static_cast<std::uint8_t>(ReadKey() >> 8);
    const int by = scan == 0x4D ? 1 : scan == 0x4B ? -1 : 0;
    if (scan == 0x48) line = (line + kLines - 1) % kLines;
    if (scan == 0x50) line = (line + 1) % kLines;
    if (by != 0 && line == 0) {
      // The other card, at its own usual settings.
      s.ultrasound = !s.ultrasound;
      // Port, IRQ and DMA channel are replaced together, so switching away and back gives the
      // usual settings, not the earlier choices. The mixing rate is kept.
      s.card = s.ultrasound ? BlasterSettings{0x240, 11, 3} : BlasterSettings{0x220, 7, 1};
    } else if (by != 0) {
      const std::uint16_t* const lists[2][4] = {{kPorts, kIrqs, kDmas, kRates},
                                                {kGusPorts, kGusIrqs, kGusDmas, nullptr}};
      const std::uint16_t* list = lists[s.ultrasound ? 1 : 0][line - 1];
      if (line == 1) s.card.port = Step(list, s.card.port, by);
      if (line == 2) s.card.irq = static_cast<std::uint8_t>(Step(list, s.card.irq, by));
      if (line == 3) s.card.dma = static_cast<std::uint8_t>(Step(list, s.card.dma, by));
      if (line == 4 && list != nullptr) s.rate = Step(list, s.rate, by);
    }
    if (scan == 0x01) break;
    if (scan == 0x1C) {
      settings = s;
      end = SaveSoundSettings(s) ? SetupEnd::kSaved : SetupEnd::kNotSaved;
      break;
    }
  }
  // Setting the mode again clears the setup screen and brings the cursor back from row 25.
  SetVideoMode(0x03);
  return end;
}

}  // namespace invtro::dos
