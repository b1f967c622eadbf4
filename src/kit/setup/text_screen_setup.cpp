#include "kit/setup/text_screen_setup.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "kit/setup/utf8.hpp"
#include "platform/cp437.hpp"
#include "platform/door.hpp"
#include "platform/keyboard.hpp"

namespace invtro {
namespace {

// Attributes: background in the high nibble, ink in the low one.
constexpr std::uint8_t kBody = 0x1F;       // white on blue
constexpr std::uint8_t kTitle = 0x1E;      // yellow on blue
constexpr std::uint8_t kHighlight = 0x30;  // black on cyan
constexpr std::uint8_t kHelp = 0x30;
constexpr std::uint8_t kDesk = 0x17;  // light grey on blue, around the box

// Code page 437's double box.
constexpr std::uint8_t kTopLeft = 0xC9;
constexpr std::uint8_t kTopRight = 0xBB;
constexpr std::uint8_t kBottomLeft = 0xC8;
constexpr std::uint8_t kBottomRight = 0xBC;
constexpr std::uint8_t kAcross = 0xCD;
constexpr std::uint8_t kDown = 0xBA;
constexpr std::uint8_t kTeeLeft = 0xCC;
constexpr std::uint8_t kTeeRight = 0xB9;

constexpr std::string_view kTitleText = " INVTRO SOUND SETUP ";
constexpr std::string_view kIntro = "Choose how the music is played.";
constexpr std::string_view kHelpText =
    "Up/Down: setting   Left/Right: change   Enter: confirm   Esc: cancel";

constexpr int kBoxWidth = 64;
constexpr int kBoxHeight = 13;
constexpr int kBoxLeft = (kTextColumns - kBoxWidth) / 2;
constexpr int kBoxTop = (kTextRows - 1 - kBoxHeight) / 2;
constexpr int kTextLeft = kBoxLeft + 3;
constexpr int kTextWidth = kBoxWidth - 6;
constexpr int kLabelColumns = 17;
constexpr int kValueLeft = kTextLeft + kLabelColumns;
// "< ", the value, " >" inside the box.
constexpr int kValueColumns = kBoxLeft + kBoxWidth - 3 - kValueLeft - 4;

void PutCell(TextScreen& screen, int row, int column, std::uint8_t code, std::uint8_t attribute) {
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  const auto at = static_cast<std::size_t>(row * kTextColumns * 2 + column * 2);
  screen.bytes[at] = code;
  screen.bytes[at + 1] = attribute;
}

void Fill(TextScreen& screen, int row, int column, int count, std::uint8_t code,
          std::uint8_t attribute) {
  for (int i = 0; i < count; ++i) PutCell(screen, row, column + i, code, attribute);
}

// UTF-8 text as code page 437 cells: what the code page cannot show, and
// any control character or broken sequence, shows as '?'.
std::string ToCp437(std::string_view text) {
  std::string cells;
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      cells += '?';
      text.remove_prefix(1);
      continue;
    }
    auto lead = static_cast<unsigned char>(text[0]);
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      point = (point << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    text.remove_prefix(length);
    const auto code = point >= 0x20 ? UnicodeToCp437(point) : std::nullopt;
    cells += static_cast<char>(code ? *code : '?');
  }
  return cells;
}

// Writes text cut to `columns` cells, "..." where cut; returns the cells used.
int Put(TextScreen& screen, int row, int column, std::string_view utf8, std::uint8_t attribute,
        int columns) {
  std::string cells = ToCp437(utf8);
  if (static_cast<int>(cells.size()) > columns) {
    cells.resize(static_cast<std::size_t>(std::max(0, columns - 3)));
    cells.append(static_cast<std::size_t>(std::min(3, columns)), '.');
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    PutCell(screen, row, column + static_cast<int>(i), static_cast<std::uint8_t>(cells[i]),
            attribute);
  }
  return static_cast<int>(cells.size());
}

void DrawRow(TextScreen& screen, int row, const SetupRow& setting, bool highlighted) {
  const std::uint8_t attribute = highlighted ? kHighlight : kBody;
  Fill(screen, row, kBoxLeft + 1, kBoxWidth - 2, ' ', attribute);
  Put(screen, row, kTextLeft, setting.name, attribute, kLabelColumns);
  // The arrows show only where there is somewhere to go.
  if (setting.selected > 0) PutCell(screen, row, kValueLeft, '<', attribute);
  const int used = Put(screen, row, kValueLeft + 2, setting.options[setting.selected].label,
                       attribute, kValueColumns);
  if (setting.selected + 1 < setting.options.size()) {
    PutCell(screen, row, kValueLeft + 3 + used, '>', attribute);
  }
}

}  // namespace

void DrawSetupScreen(const SetupChoices& choices, TextScreen& screen) {
  for (int row = 0; row < kTextRows; ++row) Fill(screen, row, 0, kTextColumns, ' ', kDesk);

  const int bottom = kBoxTop + kBoxHeight - 1;
  const int right = kBoxLeft + kBoxWidth - 1;
  const int separator = kBoxTop + 9;
  for (int row = kBoxTop + 1; row < bottom; ++row) {
    PutCell(screen, row, kBoxLeft, kDown, kBody);
    Fill(screen, row, kBoxLeft + 1, kBoxWidth - 2, ' ', kBody);
    PutCell(screen, row, right, kDown, kBody);
  }
  for (const auto& [row, leftEnd, rightEnd] :
       {std::tuple{kBoxTop, kTopLeft, kTopRight}, std::tuple{separator, kTeeLeft, kTeeRight},
        std::tuple{bottom, kBottomLeft, kBottomRight}}) {
    PutCell(screen, row, kBoxLeft, leftEnd, kBody);
    Fill(screen, row, kBoxLeft + 1, kBoxWidth - 2, kAcross, kBody);
    PutCell(screen, row, right, rightEnd, kBody);
  }
  const int titleLeft = kBoxLeft + (kBoxWidth - static_cast<int>(kTitleText.size())) / 2;
  Put(screen, kBoxTop, titleLeft, kTitleText, kTitle, static_cast<int>(kTitleText.size()));
  Put(screen, kBoxTop + 2, kTextLeft, kIntro, kBody, kTextWidth);
  for (std::size_t i = 0; i < kRowCount; ++i) {
    DrawRow(screen, kBoxTop + 4 + static_cast<int>(i), choices.rows[i], i == choices.row);
  }
  const SetupRow& current = choices.rows[choices.row];
  Put(screen, separator + 1, kTextLeft, current.options[current.selected].note, kBody, kTextWidth);

  Fill(screen, kTextRows - 1, 0, kTextColumns, ' ', kHelp);
  Put(screen, kTextRows - 1, (kTextColumns - static_cast<int>(kHelpText.size())) / 2, kHelpText,
      kHelp, kTextColumns);
}

std::optional<SetupKey> SetupKeyOfPort(std::uint8_t byte, std::uint8_t previous) {
  if (byte == previous || byte == kExtendedPrefix) return std::nullopt;
  const auto make = static_cast<std::uint8_t>(byte & 0x7F);
  // A release stands for its press only when that press was never seen.
  if ((byte & 0x80) != 0 && previous == make) return std::nullopt;
  const auto is = [make](Key key) { return ScanCodeOf(key).make == make; };
  if (is(Key::Up)) return SetupKey::Up;
  if (is(Key::Down) || is(Key::Tab)) return SetupKey::Down;
  if (is(Key::Left)) return SetupKey::Left;
  if (is(Key::Right)) return SetupKey::Right;
  if (is(Key::Enter)) return SetupKey::Confirm;
  if (is(Key::Esc)) return SetupKey::Cancel;
  return std::nullopt;
}

Task<int> TextScreenSoundSetup(SetupContext context) {
  VirtualPc& pc = context.pc;
  // Through the machine's services only, as a DOS build of the setup would.
  TextScreen& screen = TextScreenMemory(pc);
  SetupChoices choices = MakeSetupChoices(context.settings, context.devices);
  const TextScreen found = screen;
  // A byte already in the port when the screen opens is no key for it.
  std::uint8_t previous = ReadScanCode(pc);
  SetupStep step = SetupStep::Going;
  for (std::uint32_t tick = 0; step == SetupStep::Going; ++tick) {
    DrawSetupScreen(choices, screen);
    co_await context.door.NextTick(TickKind::Setup, tick);
    context.door.HandPicture(PictureOf(pc), PictureMoment::Setup, tick);
    if (context.door.QuitRequested()) {
      step = SetupStep::Cancelled;
      break;
    }
    const std::uint8_t byte = ReadScanCode(pc);
    if (const auto key = SetupKeyOfPort(byte, previous)) step = ApplySetupKey(choices, *key);
    previous = byte;
  }
  screen = found;
  if (step != SetupStep::Confirmed) co_return 0;
  ApplySetupChoices(choices, context.settings);
  co_return 1;
}

}  // namespace invtro
