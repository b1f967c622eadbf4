#include "hosts/dos/dos_host.hpp"

#include <array>

#include "flow/driver.hpp"
#include "hosts/dos/blaster_setup.hpp"
#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/dos_pc.hpp"
#include "hosts/dos/probe.hpp"
#include "hosts/dos/sound_blaster.hpp"

namespace invtro::dos {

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
  dos::WriteStandardOutput(text);
}

bool DosDoor::QuitRequested() const {
  return ProbeQuitRequested();
}

// The card and rate SETUP saved, else BLASTER's card at the default rate.
// SETUP has no line for a 16's 16-bit channel: BLASTER's is taken when it
// names the same card.
void BlasterKit::KitSetDefaults() {
  SoundSettings settings;
  saved_ = LoadSoundSettings(settings);
  std::string_view blaster;
  BlasterSettings named;
  const bool haveBlaster = EnvironmentVariable("BLASTER", blaster) && ParseBlaster(blaster, named);
  if (!saved_) settings.card = haveBlaster ? named : SoundSettings{}.card;
  if (saved_ && haveBlaster && named.port == settings.card.port) {
    settings.card.highDma = named.highDma;
  }
  card_ = settings.card;
  rate_ = settings.rate;
}

Task<int> BlasterKit::KitConfigure() {
  SoundSettings settings{card_, rate_};
  const int result = RunSoundSetup(settings);
  if (result != 0) {
    saved_ = true;
    card_ = settings.card;
    rate_ = settings.rate;
  }
  co_return result;
}

bool BlasterKit::KitInit() {
  std::string_view blaster;
  BlasterSettings settings;
  if (!saved_ && (!EnvironmentVariable("BLASTER", blaster) || !ParseBlaster(blaster, settings))) {
    out_.WriteStandardOutput("No Sound Blaster set in BLASTER: the show runs without music\n");
    return true;
  }
  // Asked before the module is read: without an answer it would not play.
  if (!SoundBlasterAnswers(card_.port)) {
    out_.WriteStandardOutput("No Sound Blaster answers at its port: the show runs without music\n");
    return true;
  }
  haveCard_ = true;
  return true;
}

// Without a card there is nothing to play the module on: it is not read.
ModuleHandle BlasterKit::KitLoadModule(const char* fileName) {
  if (!haveCard_ || source_ != &music_) return 1;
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
  out_.WriteStandardOutput("MIDAS Error: Not enough memory\n");
  haveCard_ = false;
  return 1;
}

ModuleHandle BlasterKit::Fail(std::string_view message) {
  SetTextMode(pc_);
  out_.WriteStandardOutput("MIDAS Error: ");
  out_.WriteStandardOutput(message);
  out_.WriteStandardOutput("\n");
  return 0;
}

void BlasterKit::FillFromSource(void* kit, void* into, std::uint32_t frames, bool sixteenBit) {
  static_cast<BlasterKit*>(kit)->source_->Fill(into, frames, PlayingRate(), sixteenBit);
}

bool BlasterKit::KitPlayModule(ModuleHandle, int) {
  if (!haveCard_ || playing_) return true;
  music_.Restart();
  if (!OpenSoundBlaster(card_, rate_, &FillFromSource, this)) {
    out_.WriteStandardOutput(
        "No Sound Blaster answers at its port: the show runs "
        "without music\n");
    return true;
  }
  playing_ = true;
  return true;
}

bool BlasterKit::KitStopModule(ModuleHandle) {
  if (playing_) CloseSoundBlaster();
  playing_ = false;
  return true;
}

bool BlasterKit::KitFreeModule(ModuleHandle) {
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
      const std::uint8_t ch = screen.bytes[static_cast<std::size_t>(r * kTextColumns + c) * 2];
      if (ch != ' ' && ch != 0 && ch != 0xFF) lastRow = r;
    }
  }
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
  task.Start();
  while (door->ShowWaiting()) {
    const TickKind kind = door->WaitingKind();
    if (ProbePaced(kind)) WaitForRetraceStart();
    ProbeTickBegins(*pc, kind, door->WaitingFrame());
    door->ResumeShow();
    ProbeTickEnds(kind);
  }
  const int exitCode = task.Result();
  PlaceCursorBelowText(TextScreenMemory(*pc));
  ProbeEnd(*pc, exitCode);
  return exitCode;
}

}  // namespace invtro::dos
