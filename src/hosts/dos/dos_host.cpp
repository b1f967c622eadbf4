#include "hosts/dos/dos_host.hpp"

#include <array>

#include "flow/driver.hpp"
#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/dos_pc.hpp"
#include "hosts/dos/probe.hpp"
#include "hosts/dos/sound_blaster.hpp"
#include "hosts/dos/sound_setup.hpp"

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
void BlasterKit::KitSetDefaults() {
  SoundSettings settings;
  saved_ = LoadSoundSettings(settings);
  std::string_view blaster;
  if (!saved_ && EnvironmentVariable("BLASTER", blaster) && !ParseBlaster(blaster, settings.card)) {
    settings = SoundSettings{};
  }
  port_ = settings.card.port;
  irq_ = settings.card.irq;
  dma_ = settings.card.dma;
  rate_ = settings.rate;
}

Task<int> BlasterKit::KitConfigure() {
  SoundSettings settings{{port_, irq_, dma_}, rate_};
  const int result = RunSoundSetup(settings);
  if (result != 0) {
    saved_ = true;
    port_ = settings.card.port;
    irq_ = settings.card.irq;
    dma_ = settings.card.dma;
    rate_ = settings.rate;
  }
  co_return result;
}

bool BlasterKit::KitInit() {
  if (source_ == nullptr) {
    out_.WriteStandardOutput("No music player in this build: the show runs without music\n");
    return true;
  }
  std::string_view blaster;
  BlasterSettings settings;
  if (!saved_ && (!EnvironmentVariable("BLASTER", blaster) || !ParseBlaster(blaster, settings))) {
    out_.WriteStandardOutput("No Sound Blaster set in BLASTER: the show runs without music\n");
    return true;
  }
  haveCard_ = true;
  return true;
}

void BlasterKit::FillFromSource(void* kit, std::uint8_t* into, std::uint32_t bytes) {
  static_cast<BlasterKit*>(kit)->source_->Fill(into, bytes, PlayingRate());
}

bool BlasterKit::KitPlayModule(ModuleHandle, int) {
  if (!haveCard_ || playing_) return true;
  const BlasterSettings settings{port_, irq_, dma_};
  if (!OpenSoundBlaster(settings, rate_, &FillFromSource, this)) {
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
  auto* kit = new BlasterKit(*door, ProbeMusicSource());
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
