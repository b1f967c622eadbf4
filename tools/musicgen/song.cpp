// The song, in A minor at 125 BPM: twelve four-bar sections of sixteen rows a
// bar. Intro, verse and chorus twice, a breakdown, a build, verse and chorus
// again and an outro that turns back into the intro. The parts are written
// on one timeline of rows, so that the lead's echo may run on past a
// section's end, and cut into 64-row patterns at the end.
#include "song.hpp"

#include <array>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "synth.hpp"

namespace invtro::musicgen {
namespace {

constexpr int kRowsPerBar = 16;
constexpr int kBarsPerSection = 4;
constexpr int kRowsPerSection = kRowsPerBar * kBarsPerSection;
static_assert(kRowsPerSection == kRowsPerPattern);

enum Channel : int { kKick, kSnare, kHats, kCrash, kBass, kPad1, kPad2, kPad3, kArp, kLead, kEcho };
constexpr int kChannels = kEcho + 1;
constexpr std::array<std::uint8_t, kChannels> kPan = {7, 8, 10, 4, 7, 3, 12, 8, 11, 6, 1};

// Instrument numbers, in the order the samples are added.
enum Instrument : std::uint8_t {
  kBassSound = 1,
  kPadSound,
  kLeadSound,
  kPluckSound,
  kKickSound,
  kSnareSound,
  kClosedHatSound,
  kOpenHatSound,
  kCrashSound,
};

constexpr int kEchoDelayRows = 3;
constexpr int kVibratoFromRows = 6;      // notes this long get a delayed vibrato
constexpr std::uint8_t kVibrato = 0x63;  // speed 6 (about 5 Hz), depth 3 (a fifth of a tone)

struct Chord {
  int bass;                // root in the low octave
  std::array<int, 3> pad;  // close voicing around middle C
  std::array<int, 4> arp;  // chord tones an octave up
};

// MIDI note numbers: 60 is middle C.
constexpr Chord kAm{33, {57, 60, 64}, {69, 72, 76, 81}};
constexpr Chord kF{29, {57, 60, 65}, {69, 72, 77, 81}};
constexpr Chord kC{36, {55, 60, 64}, {67, 72, 76, 79}};
constexpr Chord kG{31, {55, 59, 62}, {67, 71, 74, 79}};
constexpr Chord kEm{28, {55, 59, 64}, {67, 71, 76, 79}};
constexpr Chord kDm{38, {57, 62, 65}, {69, 74, 77, 81}};
constexpr Chord kE{28, {56, 59, 64}, {68, 71, 76, 80}};

using Progression = std::array<Chord, kBarsPerSection>;
constexpr Progression kVerseChords{kAm, kF, kC, kG};
constexpr Progression kChorusChords{kF, kG, kEm, kAm};
constexpr Progression kChorusEndChords{kF, kG, kE, kE};
constexpr Progression kBreakChords{kDm, kAm, kF, kG};

// Melodies: a note name with octave, or "-" for a rest, and a length in rows;
// "|" marks the bars, each of which must add up to sixteen rows.
constexpr const char* kVerseTune =
    "E5:3 A5:3 C6:2 B5:4 A5:4 | A5:6 G5:2 F5:4 E5:4 | G5:3 E5:3 C5:2 E5:4 G5:4 |"
    " D5:10 -:2 B4:2 D5:2";
constexpr const char* kVerseAnswer =
    "E5:3 A5:3 C6:2 E6:4 D6:4 | C6:6 A5:2 C6:4 F6:4 | E6:6 D6:2 C6:4 G5:4 |"
    " B5:6 A5:2 G5:4 B5:2 C6:2";
constexpr const char* kChorusTune =
    "C6:4 A5:2 C6:2 F6:4 E6:4 | D6:6 B5:2 G5:4 D6:4 | E6:4 D6:2 B5:2 G5:4 B5:4 | A5:12 -:4";
constexpr const char* kChorusEndTune =
    "C6:4 A5:2 C6:2 F6:4 G6:4 | F6:2 E6:2 D6:4 B5:4 D6:4 | E6:6 D6:2 B5:4 G#5:4 |"
    " B5:8 -:4 E5:2 G#5:2";
constexpr const char* kBreakTune =
    "A5:6 F5:2 D5:8 | E5:6 C5:2 A4:8 | C5:6 F5:2 A5:8 | G5:6 B5:2 D6:8";
constexpr const char* kOutroTune = "A5:16 | A5:8 C6:8 | G5:16 | -:16";

enum class Bass { None, Simple, Groove, Disco, Long };
enum class Drums { None, Intro, Light, Verse, Chorus, Build, Outro };

struct Section {
  const Progression* chords;
  Bass bass;
  Drums drums;
  const char* tune;  // nullptr: no lead
  bool arp;
  int padVolume;
  bool crash;
  bool fill;  // a snare fill in the last beat
};

const std::array<Section, 12> kSections = {{
    {&kVerseChords, Bass::None, Drums::Intro, nullptr, true, 26, false, false},
    {&kVerseChords, Bass::Simple, Drums::Light, nullptr, true, 20, false, true},
    {&kVerseChords, Bass::Groove, Drums::Verse, kVerseTune, false, 22, true, false},
    {&kVerseChords, Bass::Groove, Drums::Verse, kVerseAnswer, true, 22, false, true},
    {&kChorusChords, Bass::Disco, Drums::Chorus, kChorusTune, true, 22, true, false},
    {&kChorusEndChords, Bass::Disco, Drums::Chorus, kChorusEndTune, true, 22, false, true},
    {&kBreakChords, Bass::Long, Drums::None, kBreakTune, true, 30, true, false},
    {&kVerseChords, Bass::Groove, Drums::Build, kVerseTune, true, 22, false, false},
    {&kVerseChords, Bass::Groove, Drums::Verse, kVerseAnswer, true, 22, true, true},
    {&kChorusChords, Bass::Disco, Drums::Chorus, kChorusTune, true, 22, true, false},
    {&kChorusEndChords, Bass::Disco, Drums::Chorus, kChorusEndTune, true, 22, false, true},
    {&kVerseChords, Bass::Long, Drums::Outro, kOutroTune, true, 20, false, false},
}};

class Timeline {
 public:
  explicit Timeline(int rows)
      : rows_(static_cast<std::size_t>(rows), std::vector<S3mCell>(kChannels)) {}

  int rows() const { return static_cast<int>(rows_.size()); }
  S3mCell& At(int row, int channel) {
    return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(channel));
  }

  void Note(int row, int channel, int midiNote, std::uint8_t instrument, int volume) {
    S3mCell& cell = At(row, channel);
    cell.note = S3mNote(midiNote);
    cell.instrument = instrument;
    cell.volume = static_cast<std::uint8_t>(volume);
  }
  void Volume(int row, int channel, int volume) {
    At(row, channel).volume = static_cast<std::uint8_t>(volume);
  }
  // Ends what sounds on the channel, unless a new note starts there anyway.
  void Cut(int row, int channel) {
    if (row >= rows()) return;
    S3mCell& cell = At(row, channel);
    if (cell.note == kNoNote) cell.note = kNoteCut;
  }
  void Effect(int row, int channel, char command, std::uint8_t info) {
    S3mCell& cell = At(row, channel);
    cell.command = Command(command);
    cell.info = info;
  }

  std::vector<S3mPattern> Patterns() const {
    std::vector<S3mPattern> patterns;
    for (std::size_t start = 0; start < rows_.size(); start += kRowsPerPattern) {
      S3mPattern pattern;
      pattern.rows.assign(rows_.begin() + static_cast<std::ptrdiff_t>(start),
                          rows_.begin() + static_cast<std::ptrdiff_t>(start + kRowsPerPattern));
      patterns.push_back(std::move(pattern));
    }
    return patterns;
  }

 private:
  std::vector<std::vector<S3mCell>> rows_;
};

// "G#5" -> 80.
int ParseNote(const std::string& name) {
  static constexpr std::array<int, 7> kSemitone = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument(name);
  int note = kSemitone[static_cast<std::size_t>(name[0] - 'A')];
  std::size_t at = 1;
  if (name[at] == '#') {
    ++note;
    ++at;
  }
  return 12 * (std::stoi(name.substr(at)) + 1) + note;
}

void WriteTune(Timeline& song, int start, const char* tune, int volume) {
  std::istringstream in(tune);
  std::string token;
  int row = start;
  int barStart = start;
  auto endBar = [&] {
    if (row - barStart != kRowsPerBar) throw std::logic_error(std::string("bar length in ") + tune);
    barStart = row;
  };
  while (in >> token) {
    if (token == "|") {
      endBar();
      continue;
    }
    const std::size_t colon = token.find(':');
    const std::string pitch = token.substr(0, colon);
    const int length = std::stoi(token.substr(colon + 1));
    if (pitch == "-") {
      song.Cut(row, kLead);
    } else {
      song.Note(row, kLead, ParseNote(pitch), kLeadSound, volume);
      if (length >= kVibratoFromRows) {
        for (int r = row + 3; r < row + length; ++r) song.Effect(r, kLead, 'H', kVibrato);
      }
    }
    row += length;
  }
  endBar();
}

void WriteBassBar(Timeline& song, int row, const Chord& chord, Bass style) {
  struct Hit {
    int row;
    int interval;  // above the low root
    int rows;      // how long it sounds
  };
  std::vector<Hit> hits;
  switch (style) {
    case Bass::None:
      return;
    case Bass::Simple:
      hits = {{0, 0, 6}, {8, 0, 3}, {12, 12, 3}};
      break;
    case Bass::Groove:
      hits = {{0, 0, 3}, {3, 0, 2}, {6, 12, 2}, {8, 0, 2}, {10, 0, 1}, {11, 12, 2}, {14, 7, 2}};
      break;
    case Bass::Disco:
      for (int r = 0; r < kRowsPerBar; r += 2) hits.push_back({r, r % 4 == 0 ? 0 : 12, 1});
      break;
    case Bass::Long:
      hits = {{0, 0, 7}, {8, 0, 5}, {14, 12, 2}};
      break;
  }
  for (const Hit& hit : hits) {
    song.Note(row + hit.row, kBass, chord.bass + hit.interval, kBassSound, 50);
    song.Cut(row + hit.row + hit.rows, kBass);
  }
}

void WriteDrumBar(Timeline& song, int row, int bar, Drums style, bool fill) {
  auto kick = [&](int r, int volume) { song.Note(row + r, kKick, 60, kKickSound, volume); };
  auto snare = [&](int r, int volume) { song.Note(row + r, kSnare, 60, kSnareSound, volume); };
  auto hat = [&](int r, int volume, bool open) {
    song.Note(row + r, kHats, 60, open ? kOpenHatSound : kClosedHatSound, volume);
  };
  switch (style) {
    case Drums::None:
      break;
    case Drums::Intro:
      if (bar == 3) {
        for (int r = 0; r < kRowsPerBar; ++r) hat(r, 8 + r * 2, false);
      }
      break;
    case Drums::Light:
      kick(0, 56);
      kick(8, 48);
      for (int r = 2; r < kRowsPerBar; r += 4) hat(r, 22, false);
      if (bar % 2 == 1) snare(12, 34);
      break;
    case Drums::Verse:
      kick(0, 60);
      kick(bar % 2 == 0 ? 7 : 6, 48);
      kick(10, 54);
      snare(4, 56);
      snare(12, 58);
      for (int r = 0; r < kRowsPerBar; r += 2) hat(r, r % 4 == 2 ? 36 : 22, false);
      hat(15, 16, false);
      break;
    case Drums::Chorus:
      for (int r = 0; r < kRowsPerBar; r += 4) kick(r, 60);
      snare(4, 58);
      snare(12, 60);
      for (int r = 0; r < kRowsPerBar; ++r) {
        if (r % 4 == 2) {
          hat(r, 32, true);
        } else if (r % 2 == 1) {
          hat(r, 16, false);
        }
      }
      break;
    case Drums::Build:
      for (int r = 0; r < kRowsPerBar; r += 4) kick(r, 58);
      for (int r = 0; r < kRowsPerBar; ++r) {
        const int step = bar == 0 ? 8 : bar == 1 ? 4 : bar == 2 ? 2 : 1;
        if ((r - 4) % step == 0 && (bar > 0 || r == 4 || r == 12)) {
          snare(r, 24 + (bar * kRowsPerBar + r) * 38 / (kRowsPerSection - 1));
        }
        if (r % 2 == 0) hat(r, 16, false);
      }
      break;
    case Drums::Outro:
      if (bar < 3) {
        kick(0, 56 - 10 * bar);
        kick(8, 48 - 10 * bar);
        for (int r = 2; r < kRowsPerBar; r += 4) hat(r, 22 - 5 * bar, false);
      }
      break;
  }
  if (fill && bar == kBarsPerSection - 1) {
    for (int r = 12; r < kRowsPerBar; ++r) {
      song.At(row + r, kHats) = S3mCell{};
      snare(r, 40 + (r - 12) * 7);
    }
  }
}

void WriteArpBar(Timeline& song, int row, const Chord& chord, int volume) {
  static constexpr std::array<int, kRowsPerBar> kOrder = {0, 1, 2, 3, 2, 1, 0, 1,
                                                          2, 3, 2, 1, 0, 1, 2, 3};
  for (int r = 0; r < kRowsPerBar; ++r) {
    const int accent = r % 4 == 0 ? 6 : 0;
    song.Note(row + r, kArp,
              chord.arp[static_cast<std::size_t>(kOrder[static_cast<std::size_t>(r)])], kPluckSound,
              volume + accent);
  }
}

// The pad holds notes that the next chord shares and restarts only the
// voices that move, so the chords change without a gap.
struct PadState {
  std::array<int, 3> notes = {-1, -1, -1};
};

void WritePadBar(Timeline& song, int row, const Chord& chord, int volume, bool sectionStart,
                 PadState& pad) {
  constexpr std::array<int, 3> kVoices = {kPad1, kPad2, kPad3};
  for (std::size_t v = 0; v < kVoices.size(); ++v) {
    if (chord.pad[v] != pad.notes[v] || row == 0) {
      song.Note(row, kVoices[v], chord.pad[v], kPadSound, volume);
      pad.notes[v] = chord.pad[v];
    } else if (sectionStart) {
      song.Volume(row, kVoices[v], volume);
    }
  }
}

// The echo: the lead again, three rows late, quieter and on the other side.
void WriteEcho(Timeline& song) {
  for (int row = song.rows() - 1 - kEchoDelayRows; row >= 0; --row) {
    S3mCell echo = song.At(row, kLead);
    if (echo.volume != kNoVolume) echo.volume = static_cast<std::uint8_t>(echo.volume * 2 / 5);
    song.At(row + kEchoDelayRows, kEcho) = echo;
  }
}

}  // namespace

S3mModule ComposeSong(const std::string& name) {
  Timeline song(static_cast<int>(kSections.size()) * kRowsPerSection);
  PadState pad;
  for (std::size_t s = 0; s < kSections.size(); ++s) {
    const Section& section = kSections[s];
    const int start = static_cast<int>(s) * kRowsPerSection;
    for (int bar = 0; bar < kBarsPerSection; ++bar) {
      const int row = start + bar * kRowsPerBar;
      const Chord& chord = (*section.chords)[static_cast<std::size_t>(bar)];
      WritePadBar(song, row, chord, section.padVolume, bar == 0, pad);
      WriteBassBar(song, row, chord, section.bass);
      WriteDrumBar(song, row, bar, section.drums, section.fill);
      if (section.arp) WriteArpBar(song, row, chord, s == 0 ? 14 + 2 * bar : 18);
    }
    if (section.crash) song.Note(start, kCrash, 60, kCrashSound, 40);
    if (section.tune != nullptr) WriteTune(song, start, section.tune, s == 6 ? 36 : 44);
  }
  WriteEcho(song);
  // The last row leads straight back to the first order.
  song.Effect(song.rows() - 1, kCrash, 'B', 0);

  S3mModule module;
  module.name = name;
  module.initialSpeed = 6;
  module.initialTempo = 125;
  module.globalVolume = 64;
  module.masterVolume = 58;
  module.channelPan.assign(kPan.begin(), kPan.end());
  module.samples = {MakeBass(),  MakePad(),       MakeLead(),    MakePluck(), MakeKick(),
                    MakeSnare(), MakeClosedHat(), MakeOpenHat(), MakeCrash()};
  module.patterns = song.Patterns();
  for (std::size_t p = 0; p < module.patterns.size(); ++p) {
    module.orders.push_back(static_cast<std::uint8_t>(p));
  }
  return module;
}

}  // namespace invtro::musicgen
