// The sound setup screen over ncurses. The screen is one box of four settings;
// Up/Down pick a setting, Left/Right change it, Enter confirms, Esc leaves.
//
// Terminal hygiene: the screen runs between newterm() and endwin() inside a
// guard object, so every way out (return, exception, signal) restores the
// terminal modes and the normal screen. The locale is switched to the user's
// for the screen (ncursesw needs it for UTF-8 names and line drawing) and put
// back afterwards.
#define NCURSES_NOMACROS  // curses' function-like macros (erase, clear, ...) clash with C++
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <string_view>

#include "kit/setup/setup_choices.hpp"
#include "kit/setup/sound_setup.hpp"
#include "kit/setup/utf8.hpp"

namespace invtro {
namespace {

// ---- Signals -------------------------------------------------------------
// A signal handler can reach nothing but a lock-free flag, so this one value
// lives at file scope (atomic, since the handler may run on another thread).
// It is cleared when a screen starts and read when it ends; the setup never
// runs twice at once.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnSetupSignal(int signal) {
  caughtSignal = signal;
}

constexpr std::array<int, 4> kLeavingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// ncurses hooks these itself while it runs; they are put back as found too.
constexpr std::array<int, 2> kCursesSignals = {SIGWINCH, SIGTSTP};

class SignalGuard {
 public:
  SignalGuard() {
    caughtSignal = 0;
    for (std::size_t i = 0; i < kLeavingSignals.size(); ++i) {
      sigaction(kLeavingSignals[i], nullptr, &saved_[i]);
      // A signal the program ignores stays ignored.
      if (saved_[i].sa_handler == SIG_IGN && (saved_[i].sa_flags & SA_SIGINFO) == 0) continue;
      struct sigaction action = {};
      action.sa_handler = OnSetupSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = 0;  // no SA_RESTART: a blocked read returns at once
      sigaction(kLeavingSignals[i], &action, nullptr);
    }
    for (std::size_t i = 0; i < kCursesSignals.size(); ++i) {
      sigaction(kCursesSignals[i], nullptr, &saved_[kLeavingSignals.size() + i]);
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
  ~SignalGuard() { Restore(); }

  // Puts the earlier dispositions back; returns the signal caught meanwhile, or 0.
  int Restore() {
    if (!restored_) {
      for (std::size_t i = 0; i < kLeavingSignals.size(); ++i) {
        sigaction(kLeavingSignals[i], &saved_[i], nullptr);
      }
      for (std::size_t i = 0; i < kCursesSignals.size(); ++i) {
        sigaction(kCursesSignals[i], &saved_[kLeavingSignals.size() + i], nullptr);
      }
      restored_ = true;
    }
    return caughtSignal;
  }

 private:
  std::array<struct sigaction, kLeavingSignals.size() + kCursesSignals.size()> saved_{};
  bool restored_ = false;
};

// ---- Terminal ------------------------------------------------------------

enum ColourPair : short { kBodyColours = 1, kHighlightColours, kTitleColours, kHelpColours };

class TerminalSession {
 public:
  TerminalSession() {
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    savedLocale_ = locale ? locale : "C";
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() {
    if (screen_) {
      endwin();
      delscreen(screen_);
    }
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
  }

  bool Open() {
    // Whatever the program wrote before must not land inside the screen.
    std::cout.flush();
    std::fflush(stdout);
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) return false;
    set_term(screen_);
    // A terminal that cannot place the cursor (TERM=dumb) would show a mess.
    const char* cursorAddress = tigetstr("cup");
    if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<char*>(-1)) return false;
    cbreak();  // keys at once; Ctrl+C still raises SIGINT
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Esc alone must not wait ncurses' default second for a key sequence to
    // go on; a user's own ESCDELAY still wins.
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    wtimeout(stdscr, 100);  // wake now and then to look at the signal flag
    curs_set(0);
    colours_ = has_colors();
    if (colours_) {
      start_color();
      init_pair(kBodyColours, COLOR_WHITE, COLOR_BLUE);
      init_pair(kHighlightColours, COLOR_BLACK, COLOR_CYAN);
      init_pair(kTitleColours, COLOR_YELLOW, COLOR_BLUE);
      init_pair(kHelpColours, COLOR_BLACK, COLOR_CYAN);
    }
    return true;
  }

  bool utf8() const { return utf8_; }
  bool colours() const { return colours_; }

 private:
  SCREEN* screen_ = nullptr;
  std::string savedLocale_;
  bool utf8_ = false;
  bool colours_ = false;
};

// Text cut to fit `columns` terminal cells, with "..." where it was cut.
// Control characters, and anything outside ASCII when the terminal does not
// speak UTF-8, show as '?'.
struct FittedText {
  std::string text;
  int columns = 0;
};

FittedText FitText(std::string_view text, int columns, bool utf8) {
  struct Cell {
    std::string bytes;
    int width;
  };
  std::vector<Cell> cells;
  int total = 0;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    std::size_t length = byte < 0x80 ? 1 : Utf8SequenceLength(text);
    Cell cell{"?", 1};
    if (byte >= 0x20 && byte < 0x7F) {
      cell.bytes = std::string(1, text.front());
    } else if (utf8 && byte >= 0x80 && length > 0) {
      std::mbstate_t state{};
      wchar_t wide = 0;
      const std::size_t used = std::mbrtowc(&wide, text.data(), length, &state);
      const int width = used == length ? wcwidth(wide) : -1;
      if (width == 0 && !cells.empty()) {
        // A combining mark rides on the character before it.
        cells.back().bytes += text.substr(0, length);
        text.remove_prefix(length);
        continue;
      }
      if (width > 0) cell = Cell{std::string(text.substr(0, length)), width};
    }
    if (length == 0) length = 1;
    text.remove_prefix(length);
    total += cell.width;
    cells.push_back(std::move(cell));
  }
  FittedText fitted;
  const bool cut = total > columns;
  const int room = cut ? std::max(0, columns - 3) : columns;
  for (const Cell& cell : cells) {
    if (fitted.columns + cell.width > room) break;
    fitted.text += cell.bytes;
    fitted.columns += cell.width;
  }
  if (cut) {
    const int dots = std::min(3, columns - fitted.columns);
    fitted.text.append(static_cast<std::size_t>(dots), '.');
    fitted.columns += dots;
  }
  return fitted;
}

// ---- Drawing -------------------------------------------------------------

constexpr std::string_view kTitle = " INVTRO SOUND SETUP ";
constexpr std::string_view kIntro = "Choose how the music is played.";
constexpr std::string_view kHelpWide =
    "Up/Down: setting   Left/Right: change   Enter: confirm   Esc: cancel";
constexpr std::string_view kHelpNarrow = "Arrows: choose  Enter: confirm  Esc: cancel";
constexpr int kBoxHeight = 13;
constexpr int kMinBoxWidth = 60;
constexpr int kMaxBoxWidth = 100;
constexpr int kLabelColumns = 17;  // setting name and a gap
constexpr int kMinColumns = 44;
constexpr int kMinRows = kBoxHeight + 1;

class SetupScreen {
 public:
  SetupScreen(const TerminalSession& terminal, SetupChoices& choices)
      : terminal_(terminal), choices_(choices) {}

  void Draw() const {
    const int rows = getmaxy(stdscr);
    const int columns = getmaxx(stdscr);
    wbkgdset(stdscr, Attr(kBodyColours));
    werase(stdscr);
    if (rows < kMinRows || columns < kMinColumns) {
      DrawTooSmall(rows, columns);
      wrefresh(stdscr);
      return;
    }
    int longest = 0;
    for (const SetupRow& row : choices_.rows) {
      for (const SetupOption& option : row.options) {
        longest = std::max(longest, FitText(option.label, 1000, terminal_.utf8()).columns);
      }
    }
    // Border, two spaces, the name column, "< ", the value, " >", two spaces, border.
    const int wanted = 3 + kLabelColumns + 4 + longest + 3;
    const int width = std::min(std::max(wanted, kMinBoxWidth), std::min(kMaxBoxWidth, columns - 2));
    const int top = std::max(0, (rows - 1 - kBoxHeight) / 2);
    const int left = (columns - width) / 2;
    const int textLeft = left + 3;
    const int textColumns = width - 6;

    const int bottom = top + kBoxHeight - 1;
    const int right = left + width - 1;
    mvwaddch(stdscr, top, left, ACS_ULCORNER);
    mvwhline(stdscr, top, left + 1, ACS_HLINE, width - 2);
    mvwaddch(stdscr, top, right, ACS_URCORNER);
    mvwvline(stdscr, top + 1, left, ACS_VLINE, kBoxHeight - 2);
    mvwvline(stdscr, top + 1, right, ACS_VLINE, kBoxHeight - 2);
    mvwaddch(stdscr, bottom, left, ACS_LLCORNER);
    mvwhline(stdscr, bottom, left + 1, ACS_HLINE, width - 2);
    mvwaddch(stdscr, bottom, right, ACS_LRCORNER);
    const int separator = top + 9;
    mvwaddch(stdscr, separator, left, ACS_LTEE);
    mvwhline(stdscr, separator, left + 1, ACS_HLINE, width - 2);
    mvwaddch(stdscr, separator, right, ACS_RTEE);

    const int titleLeft = left + (width - static_cast<int>(kTitle.size())) / 2;
    Put(top, titleLeft, kTitle, Attr(kTitleColours) | A_BOLD, static_cast<int>(kTitle.size()));
    Put(top + 2, textLeft, kIntro, Attr(kBodyColours), textColumns);

    for (std::size_t i = 0; i < kRowCount; ++i) {
      DrawRow(top + 4 + static_cast<int>(i), left + 1, width - 2, choices_.rows[i],
              i == choices_.row);
    }
    const SetupRow& current = choices_.rows[choices_.row];
    Put(separator + 1, textLeft, current.options[current.selected].note, Attr(kBodyColours),
        textColumns);

    const std::string_view help =
        columns >= static_cast<int>(kHelpWide.size()) + 2 ? kHelpWide : kHelpNarrow;
    const chtype helpAttr = terminal_.colours() ? Attr(kHelpColours) : A_REVERSE;
    mvwhline(stdscr, rows - 1, 0, ' ' | helpAttr, columns);
    Put(rows - 1, std::max(0, (columns - static_cast<int>(help.size())) / 2), help, helpAttr,
        columns);
    wrefresh(stdscr);
  }

 private:
  chtype Attr(ColourPair pair) const {
    return terminal_.colours() ? static_cast<chtype>(COLOR_PAIR(pair)) : A_NORMAL;
  }

  // Writes text cut to `columns` cells; returns the cells used.
  int Put(int y, int x, std::string_view text, chtype attributes, int columns) const {
    const FittedText fitted = FitText(text, columns, terminal_.utf8());
    wattrset(stdscr, static_cast<int>(attributes));
    mvwaddstr(stdscr, y, x, fitted.text.c_str());
    wattrset(stdscr, static_cast<int>(Attr(kBodyColours)));
    return fitted.columns;
  }

  void DrawRow(int y, int x, int width, const SetupRow& row, bool highlighted) const {
    const chtype attributes = highlighted
                                  ? (terminal_.colours() ? Attr(kHighlightColours) : A_REVERSE)
                                  : Attr(kBodyColours);
    mvwhline(stdscr, y, x, ' ' | attributes, width);
    const int nameLeft = x + 2;
    Put(y, nameLeft, row.name, attributes | (highlighted ? A_BOLD : A_NORMAL), kLabelColumns);
    // The arrows show only where there is somewhere to go.
    const int valueLeft = nameLeft + kLabelColumns;
    const int valueColumns = x + width - 2 - valueLeft;
    Put(y, valueLeft, row.selected > 0 ? "<" : " ", attributes, 1);
    const int used = Put(y, valueLeft + 2, row.options[row.selected].label, attributes,
                         std::max(1, valueColumns - 4));
    Put(y, valueLeft + 3 + used, row.selected + 1 < row.options.size() ? ">" : " ", attributes, 1);
  }

  void DrawTooSmall(int rows, int columns) const {
    // Short lines, so that even a tiny terminal shows the whole message.
    const std::array<std::string, 4> lines = {
        "INVTRO SOUND SETUP", "The terminal is too small:",
        "it needs " + std::to_string(kMinColumns) + "x" + std::to_string(kMinRows) + ".",
        "Enlarge it, or Esc: cancel."};
    for (int i = 0; i < std::min(rows, static_cast<int>(lines.size())); ++i) {
      const chtype attributes = i == 0 ? Attr(kTitleColours) | A_BOLD : Attr(kBodyColours);
      Put(i, 1, lines[static_cast<std::size_t>(i)], attributes, columns - 1);
    }
  }

  const TerminalSession& terminal_;
  SetupChoices& choices_;
};

enum class Outcome { Confirmed, Cancelled, Signalled };

Outcome RunScreen(const TerminalSession& terminal, SetupChoices& choices) {
  const SetupScreen screen(terminal, choices);
  constexpr int kEscape = 27;
  for (;;) {
    if (caughtSignal != 0) return Outcome::Signalled;
    screen.Draw();
    std::optional<SetupKey> key;
    switch (wgetch(stdscr)) {
      case KEY_UP:
      case KEY_BTAB:
        key = SetupKey::Up;
        break;
      case KEY_DOWN:
      case '\t':
        key = SetupKey::Down;
        break;
      case KEY_LEFT:
        key = SetupKey::Left;
        break;
      case KEY_RIGHT:
        key = SetupKey::Right;
        break;
      case '\r':
      case '\n':
      case KEY_ENTER:
        key = SetupKey::Confirm;
        break;
      case kEscape:
        key = SetupKey::Cancel;
        break;
      default:  // ERR (the wake-up timeout), KEY_RESIZE and other keys: redraw
        break;
    }
    if (!key) continue;
    switch (ApplySetupKey(choices, *key)) {
      case SetupStep::Confirmed:
        return Outcome::Confirmed;
      case SetupStep::Cancelled:
        return Outcome::Cancelled;
      case SetupStep::Going:
        break;
    }
  }
}

}  // namespace

int RunSoundSetup(KitSettings& settings, const std::vector<std::string>& playbackDevices,
                  std::ostream& messages) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    messages << "Sound setup skipped: standard input and output are not a terminal; the sound "
                "settings stay as they are.\n";
    return 0;
  }
  SetupChoices choices = MakeSetupChoices(settings, playbackDevices);
  Outcome outcome = Outcome::Cancelled;
  int caught = 0;
  bool opened = false;
  {
    SignalGuard signals;
    {
      TerminalSession terminal;
      opened = terminal.Open();
      if (opened) outcome = RunScreen(terminal, choices);
    }  // terminal restored here, before the handlers go back
    caught = signals.Restore();
  }
  if (!opened) {
    const char* term = std::getenv("TERM");
    messages << "Sound setup skipped: the terminal (TERM=" << (term ? term : "")
             << ") cannot show it; the sound settings stay as they are.\n";
  }
  if (caught != 0) {
    std::raise(caught);
    return 0;
  }
  if (outcome != Outcome::Confirmed) return 0;
  ApplySetupChoices(choices, settings);
  return 1;
}

Task<int> TerminalSoundSetup(SetupContext context) {
  co_return RunSoundSetup(context.settings, context.devices, context.messages);
}

}  // namespace invtro
