/*
 * Carries the show's file, output and music requests to DOS and drives the show's coroutine from
 * one loop. The music kit works in steps: settings are read or chosen, a card is picked and asked
 * whether it answers, the module is read, and the card is then opened, closed and the module
 * freed. The steps share card_, which at kNone lets the later ones succeed without sound, and
 * playing_, which tells whether a card is open. Problems with the card become lines of text, while
 * a missing, unreadable or invalid module yields handle 0.
 */
#include "hosts/dos/dos_host.hpp"

#include <array>

#include "flow/driver.hpp"
#include "hosts/dos/blaster_setup.hpp"
#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/dos_pc.hpp"
#include "hosts/dos/probe.hpp"
#include "hosts/dos/sound_blaster.hpp"
#include "hosts/dos/ultrasound.hpp"

namespace invtro::dos {

// DOS wants a name ending in zero, which a string_view does not promise, so it is copied into a
// zeroed array. A name may have up to 127 characters; one of 128 would leave no room for the zero
// and counts as no file.
DosFiles::Handle DosFilesOnDos::Open(std::string_view name) {
  std::array<char, 128> zeroTerminated{};
  if (name.size() >= zeroTerminated.size()) return kNoFile;
  for (std::size_t i = 0; i < name.size(); ++i) zeroTerminated[i] = name[i];
  const int handle = OpenFile(zeroTerminated.data());
  return handle == kNoHandle ? kNoFile : handle;
}

void DosFilesOnDos::Seek(Handle file, std::uint32_t offset) {
  SeekFile(file, offset, 0);
}

std::size_t DosFilesOnDos::Read(Handle file, std::span<std::uint8_t> into) {
  return ReadFile(file, into.data(), into.size());
}

// Seeking by 0 from the position and then from the end reads both without moving data. The last
// seek puts the position back, so a caller halfway through a file can go on reading.
std::uint32_t DosFilesOnDos::Size(Handle file) {
  const std::uint32_t position = SeekFile(file, 0, 1);
  const std::uint32_t size = SeekFile(file, 0, 2);
  SeekFile(file, position, 0);
  return size;
}

void DosFilesOnDos::Close(Handle file) {
  CloseFile(file);
}

void DosDoor::HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) {
  ProbePicture(pc_, picture, moment, number);
}

void DosDoor::WriteStandardOutput(std::string_view text) {
  // The dos:: is needed: the bare name would find this method first and call itself without end.
  dos::WriteStandardOutput(text);
}

bool DosDoor::QuitRequested() const {
  return ProbeQuitRequested();
}

void BlasterKit::KitSetDefaults() {
  file_ = LoadSoundSettings(settings_, fileProblem_);
  // Without a loaded file from_ keeps its first value, BLASTER, until ChooseCard finds another
  // source.
  if (file_ == SettingsFile::kLoaded) from_ = kSoundSettingsFile;
}

Task<int> BlasterKit::KitConfigure() {
  // The setup screen edits a copy, so leaving it keeps the earlier settings.
  SoundSettings chosen = settings_;
  const SetupEnd end = RunCardSetup(chosen);
  if (end != SetupEnd::kLeft) {
    settings_ = chosen;
    // Marked as loaded even when the file could not be written: ChooseCard then takes these
    // choices and does not search for a card. The old file's problem is cleared with it, or it
    // would be reported against the new settings.
    file_ = SettingsFile::kLoaded;
    fileProblem_ = KitLine{};
    from_ = "SETUP";
  }
  if (end == SetupEnd::kNotSaved) {
    Say("INVTRO.SET could not be written: the choices hold for this run only");
  }
  co_return end == SetupEnd::kLeft ? 0 : 1;
}

void BlasterKit::Say(std::string_view line) {
  out_.WriteStandardOutput(line);
  out_.WriteStandardOutput("\n");
  // Makes KitPlayModule pause, so that the line can be read.
  said_ = true;
}

void BlasterKit::SayWithoutMusic(std::string_view why) {
  KitLine line;
  line.Add(why).Add(": the show runs without music");
  Say(line.View());
}

// Which card plays, from the settings file, ULTRASND, a UltraSound at its
// ports, BLASTER or a Sound Blaster at its ports, in that order. False,
// said in a line, when none can.
bool BlasterKit::ChooseCard() {
  std::string_view value;
  KitLine problem;
  bool ok = file_ != SettingsFile::kBadCard;
  if (!ok) {
    problem = fileProblem_;
  } else if (fileProblem_.length != 0) {
    Say(fileProblem_.View());  // a bad rate, played at the default
  }
  if (ok && file_ == SettingsFile::kNone) {
    UltrasoundSettings gus;  // its latches take whatever IRQ and DMA are set
    if (EnvironmentVariable("ULTRASND", value)) {
      from_ = "ULTRASND";
      ok = ParseUltrasnd(value, gus, problem, from_);
      settings_.ultrasound = true;
    } else if (FindUltrasound(gus.port)) {
      from_ = "the card's usual settings";
      settings_.ultrasound = true;
    } else if (EnvironmentVariable("BLASTER", value)) {
      ok = ParseBlaster(value, settings_.card, &problem, from_);
    } else if (FindSoundBlaster(settings_.card)) {
      from_ = "the card's probe";
    } else {
      problem.Add("No sound card: no ULTRASND or BLASTER set, none at the usual ports");
      ok = false;
    }
    // An UltraSound's port, IRQ and DMA travel in the Sound Blaster's fields, so that KitInit and
    // the failure lines read one place for both cards. StartUltrasound unpacks them again, where
    // DMA comes before IRQ.
    if (settings_.ultrasound) settings_.card = BlasterSettings{gus.port, gus.irq, gus.dma};
  } else if (ok && !settings_.ultrasound) {
    // SETUP has no line for a 16's 16-bit channel: BLASTER's is taken when
    // it names the same card.
    BlasterSettings named;
    // No problem line is passed here: a BLASTER that cannot be parsed, or that names another port,
    // just leaves the saved settings as they are.
    if (EnvironmentVariable("BLASTER", value) && ParseBlaster(value, named, nullptr, from_) &&
        named.port == settings_.card.port) {
      settings_.card.highDma = named.highDma;
    }
  }
  if (!ok) {
    SayWithoutMusic(problem.View());
    return false;
  }
  card_ = settings_.ultrasound ? Card::kUltrasound : Card::kBlaster;
  return true;
}

bool BlasterKit::KitInit() {
  // True here too: card_ has not been set, and a missing card must not end the show.
  if (!ChooseCard()) return true;
  // Asked before the module is read: without an answer it would not play.
  const bool gus = card_ == Card::kUltrasound;
  if (gus ? !UltrasoundAnswers(settings_.card.port) : !SoundBlasterAnswers(settings_.card.port)) {
    KitLine line;
    line.Add(gus ? "No Gravis UltraSound" : "No Sound Blaster").Add(" answers at ");
    line.AddNumber(settings_.card.port, 16).Add("h (").Add(from_).Add(")");
    SayWithoutMusic(line.View());
    card_ = Card::kNone;
  }
  return true;
}

// Without a card there is nothing to play the module on: it is not read.
ModuleHandle BlasterKit::KitLoadModule(const char* fileName) {
  // Handle 1 stands for success, even with nothing read. The test tone replaces the module on a
  // Sound Blaster, but an UltraSound plays the module's own samples and needs it in any case.
  if (card_ == Card::kNone || (card_ == Card::kBlaster && source_ != &music_)) return 1;
  switch (music_.Load(fileName)) {
    case S3mMusic::Result::kLoaded:
      return 1;
    case S3mMusic::Result::kNoFile:
      return Fail("File does not exist");
    case S3mMusic::Result::kReadFailed:
      return Fail("File read error");
    case S3mMusic::Result::kInvalid:
      return Fail("Invalid module file");
    case S3mMusic::Result::kNotEnoughMemory:
      break;
  }
  // The kit's line, but the show goes on: it needs no music.
  Say("MIDAS Error: Not enough memory");
  card_ = Card::kNone;
  return 1;
}

ModuleHandle BlasterKit::Fail(std::string_view message) {
  // The mode comes first, because setting it clears the screen and would wipe the message.
  SetTextMode(pc_);
  out_.WriteStandardOutput("MIDAS Error: ");
  out_.WriteStandardOutput(message);
  out_.WriteStandardOutput("\n");
  return 0;
}

// The card's code knows the kit as a plain pointer, given to OpenSoundBlaster, so the kit must
// outlive the playing.
void BlasterKit::FillFromSource(void* kit, void* into, std::uint32_t frames, SampleFormat format) {
  static_cast<BlasterKit*>(kit)->source_->Fill(into, frames, PlayingRate(), format);
}

void BlasterKit::SayCardFailed(const char* what, std::uint32_t number, const char* setting) {
  KitLine line;
  line.Add(card_ == Card::kUltrasound ? "The Gravis UltraSound at " : "The Sound Blaster at ");
  line.AddNumber(settings_.card.port, 16).Add("h ").Add(what);
  if (number != 0) line.AddNumber(number);
  if (*setting == 0) {
    line.Add(" KB of memory, too little for the samples");
  } else {
    line.Add(" (").Add(setting).Add(" in ").Add(from_).Add(" is wrong)");
  }
  SayWithoutMusic(line.View());
}

void BlasterKit::StartBlaster() {
  // Sets the player's rate to 0, so the first fill sees a new rate and starts the module from its
  // beginning. It must come before the card opens, since opening brings that fill.
  music_.Restart();
  const BlasterResult result =
      OpenSoundBlaster(settings_.card, settings_.rate, &FillFromSource, this);
  const BlasterSettings& card = settings_.card;
  switch (result) {
    case BlasterResult::kPlaying:
      playing_ = true;
      break;
    case BlasterResult::kNoDma:
      // A 16-bit channel, when set, is the one named: D1 with H5 reports channel 5 and the letter
      // H.
      SayCardFailed("takes no data on DMA channel ", card.highDma != 0 ? card.highDma : card.dma,
                    card.highDma != 0 ? "H" : "D");
      break;
    case BlasterResult::kNoIrq:
      SayCardFailed("sends no interrupt on IRQ ", card.irq, "I");
      break;
    case BlasterResult::kNoMemory:
      Say("MIDAS Error: Not enough memory");
      break;
    default:
      SayCardFailed("does not answer", 0, "A");
      break;
  }
}

void BlasterKit::StartUltrasound() {
  s3m::Player* player = music_.LoadedPlayer();
  if (player == nullptr) return;
  const UltrasoundSettings gus{settings_.card.port, settings_.card.dma, settings_.card.irq};
  // The rate is the default of a fresh SoundSettings; the one in settings_ goes to the Sound
  // Blaster alone.
  switch (OpenUltrasound(gus, music_.LoadedModule(), *player, SoundSettings{}.rate)) {
    case UltrasoundResult::kPlaying:
      playing_ = true;
      break;
    case UltrasoundResult::kNoDma:
      SayCardFailed("takes no data on DMA channel ", gus.dma, "the DMA");
      break;
    case UltrasoundResult::kNoIrq:
      SayCardFailed("sends no interrupt on IRQ ", gus.irq, "the IRQ");
      break;
    case UltrasoundResult::kCardTooSmall:
      SayCardFailed("has only ", UltrasoundMemoryKb(), "");
      break;
    case UltrasoundResult::kNoMemory:
      Say("MIDAS Error: Not enough memory");
      break;
    default:
      SayCardFailed("does not answer", 0, "the port");
      break;
  }
}

bool BlasterKit::KitPlayModule(ModuleHandle, int) {
  if (card_ == Card::kBlaster && !playing_) StartBlaster();
  if (card_ == Card::kUltrasound && !playing_) StartUltrasound();
  if (said_) {
    // The lines stay readable before the picture hides them: 3 s, or until a
    // key.
    const std::uint32_t start = BiosTicks();
    // 55 ticks at 18.2 a second are about 3 s.
    while (BiosTicks() - start < 55 && !KeyWaiting()) {
    }
    // Takes the key out of the BIOS's buffer, where it would wait for the next reader.
    if (KeyWaiting()) ReadKey();
    ProbeKitPaused(BiosTicks() - start);
  }
  return true;
}

bool BlasterKit::KitStopModule(ModuleHandle) {
  if (playing_ && card_ == Card::kBlaster) CloseSoundBlaster();
  if (playing_ && card_ == Card::kUltrasound) CloseUltrasound();
  // A second stop then closes nothing, which matters because KitClose stops as well.
  playing_ = false;
  return true;
}

bool BlasterKit::KitFreeModule(ModuleHandle) {
  // The card must be stopped before this: its interrupt uses the player and samples that are freed
  // here.
  music_.Free();
  return true;
}

namespace {

// After the program the DOS prompt appears at the cursor, which mode 03h put
// at the top: below the exit screen it leaves the screen whole.
void PlaceCursorBelowText(const TextScreen& screen) {
  int lastRow = -1;
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      // Each cell is two bytes, the character and then its colour: row 2, column 3 of 80 columns
      // is at byte 326. Spaces, 0 and FFh all look blank.
      const std::uint8_t ch = screen.bytes[static_cast<std::size_t>(r * kTextColumns + c) * 2];
      if (ch != ' ' && ch != 0 && ch != 0xFF) lastRow = r;
    }
  }
  // An empty screen leaves lastRow at -1 and gives row 0; text in the bottom row keeps the cursor
  // there.
  SetCursor(static_cast<std::uint8_t>(lastRow + 1 < kTextRows ? lastRow + 1 : kTextRows - 1), 0);
}

}  // namespace

int RunOnDos(std::optional<std::string_view> keyword) {
  auto* pc = new VirtualPc;
  ProbeStart(*pc);
  auto* door = new DosDoor(*pc);
  auto* kit = new BlasterKit(*pc, *door, ProbeMusicSource());
  auto* show = new Show(*pc, *door, *kit, keyword);
  Task<int> task = RunShow(*show);
  // Runs the show up to its first wait; each pass of the loop below then carries it to the next
  // one.
  task.Start();
  while (door->ShowWaiting()) {
    // Read before resuming, which may change what the door waits for: ProbeTickEnds must get the
    // same kind as ProbeTickBegins.
    const TickKind kind = door->WaitingKind();
    // The wait also gives the sound card its time to mix ahead.
    if (ProbePaced(kind)) WaitForRetraceStart();
    ProbeTickBegins(*pc, kind, door->WaitingFrame());
    door->ResumeShow();
    ProbeTickEnds(kind);
  }
  const int exitCode = task.Result();
  // Done after the show has ended, when its last text is on the screen.
  PlaceCursorBelowText(TextScreenMemory(*pc));
  ProbeEnd(*pc, exitCode);
  return exitCode;
}

}  // namespace invtro::dos
