#include "kit/s3m/s3m_player.hpp"

#include "kit/s3m/s3m_pitch.hpp"

namespace invtro::s3m {
namespace {

// Commands by letter: A = 1.
constexpr std::uint8_t Cmd(char letter) {
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

constexpr std::uint8_t kNoteCut = 254;
constexpr std::uint8_t kFirstNonNote = 0xF0;  // 240..253 are no note, as 255 is
constexpr std::uint32_t kHighestPlayedNote = 8 * 12 + 11;
constexpr std::uint8_t kVolumeColumnPanFirst = 128;
constexpr std::uint8_t kVolumeColumnPanLast = 192;
using pitch::kMaxPeriod;
using pitch::kMinPeriod;
constexpr std::int32_t kAmigaMinPeriod = 113 * 4;
constexpr std::int32_t kAmigaMaxPeriod = 856 * 4;

// Sample rates for the finetune command S2x, 8 being none.
constexpr std::uint16_t kFinetuneC2spd[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                                              8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};

// One cycle of 64 steps, 127 at the top.
constexpr std::int8_t kSine[64] = {
    0,    12,   25,   37,   49,   60,   71,   81,  90,  98,  106,  112,  117,  122,  125,  126,
    127,  126,  125,  122,  117,  112,  106,  98,  90,  81,  71,   60,   49,   37,   25,   12,
    0,    -12,  -25,  -37,  -49,  -60,  -71,  -81, -90, -98, -106, -112, -117, -122, -125, -126,
    -127, -126, -125, -122, -117, -112, -106, -98, -90, -81, -71,  -60,  -49,  -37,  -25,  -12};

// Scream Tracker keeps one info byte a channel: every command's non-zero
// info replaces it, and these take it when their own is zero.
bool RecallsMemory(std::uint8_t command) {
  switch (command) {
    case Cmd('D'):
    case Cmd('E'):
    case Cmd('F'):
    case Cmd('I'):
    case Cmd('J'):
    case Cmd('K'):
    case Cmd('L'):
    case Cmd('Q'):
    case Cmd('S'):
      return true;
    default:
      return false;
  }
}

// For the trackers that give each effect its own memory: which of the
// channel's an effect keeps, or -1.
int OwnMemory(std::uint8_t command) {
  switch (command) {
    case Cmd('D'):
    case Cmd('K'):
    case Cmd('L'):
      return 0;
    case Cmd('E'):
    case Cmd('F'):
      return 1;
    case Cmd('I'):
      return 2;
    case Cmd('J'):
      return 3;
    case Cmd('Q'):
      return 4;
    case Cmd('S'):
      return 5;
    default:
      return -1;
  }
}

bool IsTonePortamento(std::uint8_t command) {
  return command == Cmd('G') || command == Cmd('L');
}

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

std::uint16_t PanFrom4Bit(std::uint32_t pan) {
  const std::uint32_t wide = (pan * 256 + 8) / 15;
  return static_cast<std::uint16_t>(wide > 256 ? 256 : wide);
}

}  // namespace

void Player::Start(const Module& module, std::uint32_t mixRate) {
  module_ = &module;
  mixRate_ = mixRate < 8000 ? 8000 : (mixRate > 65535 ? 65535 : mixRate);
  speed_ = module.initialSpeed;
  tempo_ = module.initialTempo;
  globalVolume_ = module.globalVolume;
  order_ = 0;
  pattern_ = 0;
  row_ = 0;
  tick_ = 0;
  effectTick_ = 0;
  patternDelay_ = 0;
  delaySet_ = false;
  tickFramesLeft_ = 0;
  started_ = false;
  jump_ = break_ = loopJump_ = false;
  loopStart_ = loopCount_ = 0;
  randomState_ = 1;
  nextRowPacked_ = nullptr;
  for (std::uint32_t c = 0; c < kMaxChannels; ++c) {
    channels_[c] = Channel{};
    channels_[c].pan = module.channelPan[c];
  }
  ended_ = !SeekOrder(0);
}

bool Player::SeekOrder(std::uint32_t order) {
  // Each order is looked at once at most, so a list of markers only ends.
  for (std::uint32_t tries = 0; tries <= module_->orderCount; ++tries) {
    if (order >= module_->orderCount) order = 0;
    const std::uint8_t pattern = module_->orders[order];
    if (pattern == kOrderEnd) {
      order = 0;  // the song starts again
      continue;
    }
    if (pattern == kOrderSkip) {
      ++order;
      continue;
    }
    order_ = order;
    pattern_ = pattern;
    return true;
  }
  return false;
}

void Player::Render(std::int16_t* stereo, std::uint32_t frames) {
  RenderInto(stereo, frames, Output::kStereo16);
}

void Player::RenderMono(std::int16_t* mono, std::uint32_t frames) {
  RenderInto(mono, frames, Output::kMono16);
}

void Player::RenderMonoUnsigned8(std::uint8_t* mono, std::uint32_t frames) {
  RenderInto(mono, frames, Output::kMonoUnsigned8);
}

void Player::RenderStereoUnsigned8(std::uint8_t* stereo, std::uint32_t frames) {
  RenderInto(stereo, frames, Output::kStereoUnsigned8);
}

// Without mixing nothing moves a channel's position but a note or a retrigger
// setting it: a mark there shows the next tick whether one did.
constexpr std::uint32_t kNotRestarted = 0xFFFFFFFF;

std::uint32_t Player::PlayTick(VoiceState* voices) {
  if (module_ == nullptr || ended_) return 0;
  Tick(/*mixing=*/false);
  std::uint32_t preAmp = module_->masterVolume;
  if (!module_->stereo) preAmp = (preAmp * 8 + 5) / 11;
  for (std::uint32_t c = 0; c < module_->channelCount; ++c) {
    Channel& channel = channels_[c];
    VoiceState& voice = voices[c];
    voice.restart = channel.position != kNotRestarted;
    voice.offset = voice.restart ? channel.position : 0;
    channel.position = kNotRestarted;
    const bool sounding = !ended_ && channel.playing && channel.sample != nullptr &&
                          channel.sample->data != nullptr && channel.outPeriod > 0;
    voice.sample = sounding ? channel.sample : nullptr;
    if (!sounding) continue;
    const auto p =
        static_cast<std::uint32_t>(channel.outPeriod < kMinPeriod ? kMinPeriod : channel.outPeriod);
    voice.frequency = (pitch::kPeriodClock / p) << 8 | ((pitch::kPeriodClock % p) << 8) / p;
    // As UpdateMixer weighs a voice, full scale at the loudest.
    const std::uint32_t level =
        static_cast<std::uint32_t>(channel.outVolume) * globalVolume_ * preAmp * masterVolume_ >>
        13;
    voice.volume = level > 65535 ? 65535 : level;
    voice.pan = channel.surround ? 128 : channel.pan;
  }
  return ended_ ? 0 : tickFramesLeft_;
}

void Player::RenderInto(void* out, std::uint32_t frames, Output output) {
  // Bytes a frame takes.
  const std::uint32_t size =
      output == Output::kStereo16
          ? 4
          : (output == Output::kMono16 || output == Output::kStereoUnsigned8 ? 2 : 1);
  auto* at = static_cast<std::uint8_t*>(out);
  while (frames > 0) {
    if (module_ == nullptr || ended_) {
      const std::uint8_t silence =
          output == Output::kMonoUnsigned8 || output == Output::kStereoUnsigned8 ? 128 : 0;
      for (std::uint32_t i = 0; i < size * frames; ++i) at[i] = silence;
      return;
    }
    if (tickFramesLeft_ == 0) {
      Tick(/*mixing=*/true);
      continue;
    }
    std::uint32_t n = frames < tickFramesLeft_ ? frames : tickFramesLeft_;
    if (n > kChunkFrames) n = kChunkFrames;
    Mix(at, n, output);
    at += size * n;
    frames -= n;
    tickFramesLeft_ -= n;
  }
}

void Player::Tick(bool mixing) {
  if (!started_) {
    started_ = true;
    StartRow();
  } else if (++tick_ >= speed_ * (1 + patternDelay_)) {
    EndRow();
    if (ended_) return;
    StartRow();
  } else {
    // A row repeated by a pattern delay starts each time round on a first
    // tick again, as far as the effects go.
    effectTick_ = tick_ % speed_;
    for (std::uint32_t c = 0; c < module_->channelCount; ++c) {
      Channel& channel = channels_[c];
      channel.outPeriod = channel.period;
      channel.outVolume = channel.volume;
      TickEffects(channel);
    }
  }
  // The remainder is dropped, as libopenmpt does.
  tickFramesLeft_ = mixRate_ * 5 / (2 * tempo_);
  // The mixer's steps and gains: a card playing the voices (PlayTick) has
  // no use for them, and its IRQ has little time.
  if (!mixing) return;
  for (std::uint32_t c = 0; c < module_->channelCount; ++c) {
    UpdateMixer(channels_[c], tickFramesLeft_);
  }
}

void Player::EndRow() {
  std::uint32_t order = order_;
  std::uint32_t row = row_ + 1;
  // A loop going back wins over a jump or a break on its row.
  const bool jumped = !loopJump_ && (jump_ || break_);
  if (loopJump_) {
    row = loopRow_;
  } else if (jumped) {
    order = jump_ ? jumpOrder_ : order_ + 1;
    row = break_ ? breakRow_ : 0;
  }
  // Whatever sent it there, a row past the pattern's last is the next
  // order's first: a loop restarting after a finished one at row 63 does.
  if (row >= kRowsPerPattern) {
    order = order_ + 1;
    row = 0;
  }
  const bool newPattern = order != order_ || jump_;
  jump_ = break_ = loopJump_ = false;
  // A loop's start goes back to row 0 with each pattern begun; a jump or a
  // break to another order ends a loop that was running.
  if (row == 0 || jumped) loopStart_ = 0;
  if (jumped && order != order_) loopCount_ = 0;
  if (newPattern && !SeekOrder(order)) {
    ended_ = true;
    return;
  }
  row_ = row;
}

void Player::ReadRow() {
  for (Channel& channel : channels_) channel.cell = Cell{};
  if (pattern_ >= module_->patternCount) return;  // an empty pattern
  const Pattern& pattern = module_->patterns[pattern_];
  if (pattern.packed == nullptr) return;
  // The loader made sure that 64 rows decode inside the data, and row_ is
  // below 64; the reader still stops at the data's end whatever it meets.
  // Rows mostly come one after another: the next starts where the last one
  // read ended, not at row 0 (up to 64 rows' decoding within one piece of
  // mixing).
  const std::uint8_t* at = pattern.packed;
  const std::uint8_t* const end = pattern.packed + pattern.bytes;
  std::uint32_t row = 0;
  if (nextRowPacked_ == pattern.packed && nextRow_ <= row_) {
    at = nextRowAt_;
    row = nextRow_;
  }
  for (; row <= row_ && at < end; ++row) {
    while (at < end) {
      const std::uint8_t what = *at++;
      if (what == 0) break;
      const std::uint32_t size = ((what & 0x20) != 0 ? 2u : 0u) + ((what & 0x40) != 0 ? 1u : 0u) +
                                 ((what & 0x80) != 0 ? 2u : 0u);
      if (static_cast<std::uint32_t>(end - at) < size) {
        at = end;
        break;
      }
      Cell cell;
      if ((what & 0x20) != 0) {
        cell.note = at[0];
        cell.instrument = at[1];
        at += 2;
      }
      if ((what & 0x40) != 0) cell.volume = *at++;
      if ((what & 0x80) != 0) {
        cell.command = at[0];
        cell.info = at[1];
        at += 2;
      }
      const std::uint32_t c = what & 31u;
      if (row == row_ && module_->channelEnabled[c]) channels_[c].cell = cell;
    }
  }
  nextRowPacked_ = pattern.packed;
  nextRow_ = row_ + 1;
  nextRowAt_ = at;
}

void Player::StartRow() {
  tick_ = 0;
  effectTick_ = 0;
  patternDelay_ = 0;
  delaySet_ = false;
  for (Channel& channel : channels_) channel.previousCommand = channel.cell.command;
  ReadRow();
  for (std::uint32_t c = 0; c < module_->channelCount; ++c) {
    Channel& channel = channels_[c];
    Cell& cell = channel.cell;
    // A portamento right after an arpeggio slides on from the arpeggio's
    // last note.
    if (module_->screamTrackerMemory && channel.previousCommand == Cmd('J') &&
        (cell.command == Cmd('E') || cell.command == Cmd('F'))) {
      channel.period = PeriodOf(channel.arpeggioNote, channel.c2spd);
    }
    if (module_->screamTrackerMemory) {
      if (cell.info == 0 && RecallsMemory(cell.command)) cell.info = channel.memory;
    } else if (const int slot = OwnMemory(cell.command); slot >= 0) {
      std::uint8_t& own = channel.ownMemory[slot];
      if (cell.info == 0) {
        cell.info = own;
      } else {
        own = cell.info;
      }
    }
    if (cell.command == Cmd('T')) {
      // T00 repeats the channel's last tempo command, a slide included.
      if (cell.info == 0) {
        cell.info = channel.tempoMemory;
      } else {
        channel.tempoMemory = cell.info;
      }
    }
    // SD0 leaves the channel's row out altogether, its memory too.
    if (cell.command == Cmd('S') && cell.info == 0xD0) {
      cell = Cell{};
      channel.outPeriod = channel.period;
      channel.outVolume = channel.volume;
      continue;
    }
    if (!module_->screamTrackerMemory) {
      // The tremolo keeps what a half of R's info leaves at 0.
      if (cell.command == Cmd('R')) {
        if ((cell.info >> 4) != 0) channel.tremoloSpeed = static_cast<std::uint8_t>(cell.info >> 4);
        if ((cell.info & 0x0F) != 0)
          channel.tremoloDepth = static_cast<std::uint8_t>(cell.info & 0x0F);
      }
    } else if (cell.info != 0) {
      channel.memory = cell.info;
      // The tremolo's speed and depth are the memory's two halves.
      channel.tremoloSpeed = static_cast<std::uint8_t>(cell.info >> 4);
      channel.tremoloDepth = static_cast<std::uint8_t>(cell.info & 0x0F);
    }
    // O keeps its own memory, with a note or without.
    if (cell.command == Cmd('O') && cell.info != 0) channel.offsetMemory = cell.info;
    const bool delayed =
        cell.command == Cmd('S') && (cell.info >> 4) == 0xD && (cell.info & 0x0F) != 0;
    if (delayed) {
      channel.delayedCell = cell;
    } else {
      Trigger(channel, cell);
    }
    channel.outPeriod = channel.period;
    channel.outVolume = channel.volume;
    RowEffects(channel);
  }
}

std::int32_t Player::PeriodOf(std::uint32_t note, std::uint32_t c2spd) const {
  return ClampPeriod(pitch::NotePeriod(note, c2spd));
}

std::int32_t Player::ClampPeriod(std::int32_t period) const {
  if (module_->amigaLimits) return Clamp(period, kAmigaMinPeriod, kAmigaMaxPeriod);
  return Clamp(period, kMinPeriod, kMaxPeriod);
}

void Player::Trigger(Channel& channel, const Cell& cell) {
  const Sample* const before = channel.sample;
  // A cut ignores the instrument beside it.
  if (cell.note != kNoteCut && cell.instrument != 0 && cell.instrument <= module_->sampleCount) {
    const Sample& sample = module_->samples[cell.instrument - 1];
    // Without a note starting, the instrument's volume glides in (one
    // without data leaves the volume be), and a note playing goes on with
    // its own sample: the instrument's is for the next note or retrigger.
    if (sample.data != nullptr) channel.volume = sample.volume * 4;
    channel.c2spd = sample.c2spd;
    if (channel.playing) {
      channel.nextSample = &sample;
    } else {
      channel.sample = &sample;
      channel.nextSample = nullptr;
    }
  }
  if (cell.note == kNoteCut) {
    // Silent until the next note: a volume or a retrigger does not wake it.
    channel.playing = false;
    channel.cut = true;
    channel.volume = 0;
  } else if (cell.note < kFirstNonNote) {
    // Semitones 12 to 15 count on into the next octave, and nothing plays
    // above B-8, as libopenmpt reads them.
    std::uint32_t note = (cell.note >> 4) * 12u + (cell.note & 0x0Fu);
    if (note > kHighestPlayedNote) note = kHighestPlayedNote;
    if (cell.command == Cmd('S') && (cell.info >> 4) == 0x2) {
      channel.c2spd = kFinetuneC2spd[cell.info & 0x0F];
    }
    channel.note = note;
    // A tone portamento's note is only where to slide (or, with no pitch
    // yet, the pitch): it starts nothing, unless an instrument beside it
    // finds the channel silent (but not by a cut of the same sample).
    const bool wakes =
        !channel.playing && cell.instrument != 0 && (!channel.cut || channel.sample != before);
    if (IsTonePortamento(cell.command) && !wakes) {
      channel.portaTarget = PeriodOf(note, channel.c2spd);
      if (channel.period == 0) channel.period = channel.portaTarget;
    } else if (TakeNextSample(channel)) {
      channel.period = PeriodOf(note, channel.c2spd);
      channel.portaTarget = channel.period;
      channel.position = 0;
      channel.fraction = 0;
      channel.playing = channel.sample->data != nullptr;
      channel.cut = false;
      channel.retrigCount = 0;
      channel.tremorCount = 0;
      channel.instant = true;
      if (cell.command == Cmd('O')) {
        const Sample& sample = *channel.sample;
        std::uint32_t offset = std::uint32_t{channel.offsetMemory} << 8;
        // Past a loop's end the offset goes round the loop; past the end of
        // a sample without one nothing plays.
        if (sample.loop && offset >= sample.loopEnd) {
          offset =
              sample.loopStart + (offset - sample.loopStart) % (sample.loopEnd - sample.loopStart);
        }
        if (offset >= sample.length) channel.playing = false;
        channel.position = offset;
      }
      channel.vibratoPosition = 0;
      channel.tremoloPosition = 0;
    }
  }
  if (cell.volume >= kVolumeColumnPanFirst && cell.volume <= kVolumeColumnPanLast) {
    // ModPlug's panning in the volume column, 0..64.
    channel.pan = static_cast<std::uint16_t>((cell.volume - kVolumeColumnPanFirst) * 4);
    channel.surround = false;
    channel.instant = true;
  } else if (cell.volume != 255) {
    channel.volume = (cell.volume > 64 ? 64 : cell.volume) * 4;
    channel.instant = true;
  }
}

// The sample a note starts: the one an instrument chose while the last
// played on, or else the channel's. False when there is none.
bool Player::TakeNextSample(Channel& channel) {
  if (channel.nextSample != nullptr) {
    channel.sample = channel.nextSample;
    channel.nextSample = nullptr;
  }
  return channel.sample != nullptr;
}

void Player::RowEffects(Channel& channel) {
  const std::uint8_t info = channel.cell.info;
  switch (channel.cell.command) {
    case Cmd('A'):
      if (info != 0) speed_ = info;
      break;
    case Cmd('B'):
      jump_ = true;
      jumpOrder_ = info;
      break;
    case Cmd('C'): {
      // Scream Tracker ignores a break to a row the pattern does not have.
      const std::uint32_t row = (info >> 4) * 10u + (info & 0x0Fu);
      if (row < kRowsPerPattern) {
        break_ = true;
        breakRow_ = row;
      }
      break;
    }
    case Cmd('D'):
      VolumeSlide(channel, info);
      break;
    case Cmd('E'):
      Portamento(channel, 1, info);
      break;
    case Cmd('F'):
      Portamento(channel, -1, info);
      break;
    case Cmd('G'):
      if (info != 0) channel.portaSpeed = info;
      Glissando(channel);
      break;
    case Cmd('H'):
    case Cmd('U'):
      if ((info >> 4) != 0) channel.vibratoSpeed = static_cast<std::uint8_t>(info >> 4);
      // Scream Tracker keeps one depth for both, which U plays at a quarter;
      // other trackers keep U's in its own units.
      if ((info & 0x0F) != 0) {
        const bool fine = channel.cell.command == Cmd('U') && !module_->screamTrackerMemory;
        channel.vibratoDepth = static_cast<std::uint8_t>((info & 0x0F) * (fine ? 1 : 4));
      }
      Vibrato(channel, 0);
      break;
    case Cmd('I'):
      Tremor(channel);
      break;
    case Cmd('J'):
      Arpeggio(channel);
      break;
    case Cmd('K'):
      Vibrato(channel, 0);
      VolumeSlide(channel, info);
      break;
    case Cmd('L'):
      Glissando(channel);
      VolumeSlide(channel, info);
      break;
    case Cmd('Q'):
      Retrigger(channel);
      break;
    case Cmd('R'):
      Tremolo(channel);
      break;
    case Cmd('S'):
      SpecialRow(channel, info);
      break;
    case Cmd('T'):
      if (info >= 0x20) tempo_ = info;
      break;
    case Cmd('V'):
      if (info <= 64) {
        globalVolume_ = info;
        for (Channel& other : channels_) other.instant = true;
      }
      break;
    case Cmd('X'):
      // 0xA4 is surround: the middle, with the right side's phase turned.
      if (info <= 0x80 || info == 0xA4) {
        channel.pan = info == 0xA4 ? 128 : static_cast<std::uint16_t>(info * 2);
        channel.surround = info == 0xA4;
        channel.instant = true;
      }
      break;
    default:
      break;
  }
}

void Player::TickEffects(Channel& channel) {
  const std::uint8_t info = channel.cell.info;
  switch (channel.cell.command) {
    case Cmd('D'):
      VolumeSlide(channel, info);
      break;
    case Cmd('E'):
      Portamento(channel, 1, info);
      break;
    case Cmd('F'):
      Portamento(channel, -1, info);
      break;
    case Cmd('G'):
      TonePortamento(channel);
      break;
    case Cmd('H'):
    case Cmd('U'):
      Vibrato(channel, 1);
      break;
    case Cmd('I'):
      Tremor(channel);
      break;
    case Cmd('J'):
      Arpeggio(channel);
      break;
    case Cmd('K'):
      Vibrato(channel, 1);
      VolumeSlide(channel, info);
      break;
    case Cmd('L'):
      TonePortamento(channel);
      VolumeSlide(channel, info);
      break;
    case Cmd('Q'):
      Retrigger(channel);
      break;
    case Cmd('R'):
      Tremolo(channel);
      break;
    case Cmd('T'): {
      // T0x and T1x slide the tempo down or up on each later tick, as
      // libopenmpt plays them.
      const std::int32_t x = info & 0x0F;
      std::int32_t tempo = static_cast<std::int32_t>(tempo_);
      if ((info >> 4) == 0) tempo -= x;
      if ((info >> 4) == 1) tempo += x;
      tempo_ = static_cast<std::uint32_t>(Clamp(tempo, 32, 255));
      break;
    }
    case Cmd('S'): {
      const std::uint32_t x = info & 0x0Fu;
      if ((info >> 4) == 0xC && x != 0 && x == effectTick_) {
        // SCx stops the sample (SC0 does nothing), which keeps its volume.
        channel.playing = false;
        channel.cut = true;
        channel.instant = true;
      } else if ((info >> 4) == 0xD && (x == tick_ || x == effectTick_)) {
        // Counted through a row delay's repeats, and on each repeat again.
        Trigger(channel, channel.delayedCell);
        channel.outPeriod = channel.period;
        channel.outVolume = channel.volume;
      }
      break;
    }
    default:
      break;
  }
}

void Player::VolumeSlide(Channel& channel, std::uint8_t info) {
  const std::int32_t up = info >> 4;
  const std::int32_t down = info & 0x0F;
  const bool first = effectTick_ == 0;
  std::int32_t volume = channel.volume;  // slides move in whole steps of 4
  if (info == 0x0F || info == 0xF0) {
    // Both the fine and the normal reading apply: the slide runs on every tick.
    volume += 4 * (up - down);
  } else if (down == 0xF && up != 0) {
    if (first) volume += 4 * up;
  } else if (up == 0xF && down != 0) {
    if (first) volume -= 4 * down;
  } else if (!first || module_->fastVolumeSlides) {
    // With both halves set, down wins.
    if (down != 0) {
      volume -= 4 * down;
    } else {
      volume += 4 * up;
    }
  }
  // Fine slides too glide over their tick, as libopenmpt mixes them.
  channel.volume = Clamp(volume, 0, 256);
  channel.outVolume = channel.volume;
}

// direction 1 lowers the pitch (E), -1 raises it (F).
void Player::Portamento(Channel& channel, std::int32_t direction, std::uint8_t info) {
  const bool first = effectTick_ == 0;
  std::int32_t amount = 0;
  if (info >= 0xF0) {
    if (first) amount = (info & 0x0F) * 4;
  } else if (info >= 0xE0) {
    if (first) amount = info & 0x0F;
  } else if (!first) {
    amount = info * 4;
  }
  if (amount == 0 || channel.period == 0) return;
  const std::int32_t period = channel.period + direction * amount;
  if (module_->amigaLimits) {
    channel.period = ClampPeriod(period);
  } else if (period < 1) {
    // Sliding up past the top of the range ends the note; short of that the
    // period goes on below the lowest the mixer plays, which holds the pitch.
    channel.playing = false;
    channel.period = 1;
  } else {
    channel.period = period < kMaxPeriod ? period : kMaxPeriod;
  }
  channel.outPeriod = channel.period;
}

void Player::TonePortamento(Channel& channel) {
  if (channel.portaTarget == 0 || channel.period == 0) return;
  const std::int32_t speed = channel.portaSpeed * 4;
  if (channel.period < channel.portaTarget) {
    channel.period += speed;
    if (channel.period > channel.portaTarget) channel.period = channel.portaTarget;
  } else if (channel.period > channel.portaTarget) {
    channel.period -= speed;
    if (channel.period < channel.portaTarget) channel.period = channel.portaTarget;
  }
  Glissando(channel);
}

// With glissando on, a tone portamento sounds the semitone at or above the
// pitch it has reached, on every tick of the row.
void Player::Glissando(Channel& channel) const {
  channel.outPeriod = channel.period;
  if (!channel.glissando) return;
  for (std::uint32_t note = 0; note < 120; ++note) {
    const std::int32_t period = PeriodOf(note, channel.c2spd);
    if (period <= channel.period) {
      channel.outPeriod = period;
      return;
    }
  }
}

namespace {

// The waveforms of S3x and S4x, 64 steps a cycle, about -128..127.
std::int32_t Wave(std::uint8_t wave, std::uint8_t position, std::uint32_t random) {
  position &= 63;
  switch (wave & 3) {
    case 1:
      return 128 - 4 * ((position + 32) & 63);  // ramp down
    case 2:
      return position < 32 ? 127 : -127;
    case 3:
      return static_cast<std::int32_t>(random & 255) - 128;
    default:
      return kSine[position];
  }
}

}  // namespace

// advance 0 on a row's first tick: the position moves on the others.
void Player::Vibrato(Channel& channel, std::uint32_t advance) {
  const std::int32_t wave = Wave(channel.vibratoWave, channel.vibratoPosition, Random());
  const std::int32_t delta =
      (wave * channel.vibratoDepth) /
      (channel.cell.command == Cmd('U') && module_->screamTrackerMemory ? 256 : 64);
  channel.outPeriod = ClampPeriod(channel.period + delta);
  // Not on a row's first tick, nor on a row delay's repeat of it.
  if (advance != 0 && effectTick_ != 0) {
    channel.vibratoPosition =
        static_cast<std::uint8_t>((channel.vibratoPosition + channel.vibratoSpeed) & 63);
  }
}

void Player::Tremolo(Channel& channel) {
  const std::int32_t wave = Wave(channel.tremoloWave, channel.tremoloPosition, Random());
  const std::int32_t delta = (wave * channel.tremoloDepth) / 16;
  channel.outVolume = Clamp(channel.volume + delta, 0, 256);
  if (effectTick_ != 0) {
    channel.tremoloPosition =
        static_cast<std::uint8_t>((channel.tremoloPosition + channel.tremoloSpeed) & 63);
  }
}

void Player::Tremor(Channel& channel) {
  const std::uint8_t info = channel.cell.info;
  const std::uint32_t on = (info >> 4) + 1u;
  const std::uint32_t off = (info & 0x0Fu) + 1u;
  if (channel.tremorCount >= on + off) channel.tremorCount = 0;
  if (channel.tremorCount >= on) channel.outVolume = 0;
  channel.tremorRan = true;
  ++channel.tremorCount;
}

void Player::Arpeggio(Channel& channel) {
  const std::uint8_t info = channel.cell.info;
  // The ticks count on through a row delay's repeats.
  std::uint32_t semitones = 0;
  switch (tick_ % 3) {
    case 1:
      semitones = info >> 4;
      break;
    case 2:
      semitones = info & 0x0Fu;
      break;
    default:
      break;
  }
  channel.arpeggioNote = channel.note + semitones;
  channel.outPeriod = PeriodOf(channel.arpeggioNote, channel.c2spd);
}

namespace {

// What Qxy does to the volume (0..256) by x: scaled in sixteenths, or moved
// by a step (the file's 1, 2, 4, 8 or 16 in quarter steps). libopenmpt
// takes 10/16 for the documentation's 2/3.
struct RetrigVolume {
  std::int8_t sixteenths;  // 0: not scaled
  std::int8_t add;
};
constexpr RetrigVolume kRetrigVolume[16] = {
    {0, 0}, {0, -4}, {0, -8}, {0, -16}, {0, -32}, {0, -64}, {10, 0}, {8, 0},
    {0, 0}, {0, 4},  {0, 8},  {0, 16},  {0, 32},  {0, 64},  {24, 0}, {32, 0},
};

}  // namespace

void Player::Retrigger(Channel& channel) {
  const std::uint8_t info = channel.cell.info;
  const std::uint32_t interval = (info & 0x0Fu) == 0 ? 1 : info & 0x0Fu;
  // The count runs on through each tick of Q rows from the channel's last
  // note, which set it to 0: the note restarts at each non-zero multiple.
  const bool now = channel.retrigCount != 0 && channel.retrigCount % interval == 0;
  ++channel.retrigCount;
  if (!now) return;
  if (!TakeNextSample(channel) || channel.sample->data == nullptr || channel.cut) return;
  channel.position = 0;
  channel.fraction = 0;
  channel.playing = true;
  channel.instant = true;
  const RetrigVolume& change = kRetrigVolume[info >> 4];
  std::int32_t volume = channel.volume;
  if (change.sixteenths != 0) volume = volume * change.sixteenths / 16;
  volume += change.add;
  channel.volume = Clamp(volume, 0, 256);
  channel.outVolume = channel.volume;
}

void Player::SpecialRow(Channel& channel, std::uint8_t info) {
  const std::uint8_t x = info & 0x0F;
  switch (info >> 4) {
    case 0x1:
      channel.glissando = x != 0;
      break;
    case 0x2:
      // A note already playing takes the new tuning at once.
      channel.c2spd = kFinetuneC2spd[x];
      if (channel.period != 0) {
        channel.period = PeriodOf(channel.note, channel.c2spd);
        channel.outPeriod = channel.period;
      }
      break;
    case 0x3:
      channel.vibratoWave = x & 3;  // Scream Tracker has no waveforms that run on
      break;
    case 0x4:
      channel.tremoloWave = x & 3;
      break;
    case 0x8:
      channel.pan = PanFrom4Bit(x);
      channel.surround = false;
      channel.instant = true;
      break;
    case 0xB:
      if (x == 0) {
        loopStart_ = row_;
      } else if (loopCount_ == 0) {
        loopCount_ = x;
        loopJump_ = true;
        loopRow_ = loopStart_;
      } else if (--loopCount_ != 0) {
        loopJump_ = true;
        loopRow_ = loopStart_;
      } else {
        // A finished loop starts from the next row if it meets SBx again.
        loopStart_ = row_ + 1;
      }
      break;
    case 0xE:
      if (!delaySet_) {
        delaySet_ = true;
        patternDelay_ = x;
      }
      break;
    default:
      break;
  }
}

std::uint32_t Player::Random() {
  randomState_ = randomState_ * 1103515245u + 12345u;
  return randomState_ >> 16;
}

void Player::UpdateMixer(Channel& channel, std::uint32_t frames) {
  std::int32_t left = 0;
  std::int32_t right = 0;
  if (channel.playing && channel.sample != nullptr && channel.sample->data != nullptr &&
      channel.outPeriod > 0) {
    const std::int32_t period = channel.outPeriod < kMinPeriod ? kMinPeriod : channel.outPeriod;
    if (period != channel.stepPeriod) {
      channel.step = pitch::StepFor(period, mixRate_);
      channel.stepPeriod = period;
    }
    // The sample's volume, the global volume and the master volume
    // (pre-amplification, 128 = full), which a mono module takes at 8/11 as
    // Scream Tracker's mono mixing does.
    std::uint32_t preAmp = module_->masterVolume;
    if (!module_->stereo) preAmp = (preAmp * 8 + 5) / 11;
    const auto volume = static_cast<std::uint32_t>(channel.outVolume);
    const std::uint32_t level = volume * globalVolume_ * preAmp;  // < 2^21
    left = static_cast<std::int32_t>(((((level * (256u - channel.pan)) >> 8) * masterVolume_) >> 18)
                                     << 16);
    right = static_cast<std::int32_t>((((level * channel.pan) >> 8) * masterVolume_ >> 18) << 16);
    if (channel.surround) right = -right;
  } else {
    channel.instant = true;
  }
  // Tremor switches; so does its end.
  if (channel.tremorRan || channel.tremorRanBefore) channel.instant = true;
  channel.tremorRanBefore = channel.tremorRan;
  channel.tremorRan = false;
  // As libopenmpt mixes: a glide runs between two levels that sound; to
  // silence or from it the change is at once.
  const bool silentBefore = channel.leftGain == 0 && channel.rightGain == 0;
  const bool silentAfter = left == 0 && right == 0;
  if (channel.instant || frames == 0 || silentBefore || silentAfter) {
    channel.leftGain = left;
    channel.rightGain = right;
    channel.leftStep = channel.rightStep = 0;
  } else {
    const auto n = static_cast<std::int32_t>(frames);
    channel.leftStep = (left - channel.leftGain) / n;
    channel.rightStep = (right - channel.rightGain) / n;
  }
  channel.instant = false;
}

namespace {

// One voice's running state through a chunk of frames.
struct Voice {
  std::uint32_t position;
  std::uint32_t fraction;
  std::int32_t leftGain;
  std::int32_t rightGain;
  bool playing;
};

// Adds one voice into the mix. A template over the sample type keeps the
// width test out of the loop; 8-bit values are scaled up to 16 bits.
template <typename Value, std::int32_t kScale>
void MixVoice(const Sample& sample, const Value* data, std::uint32_t step, std::int32_t leftStep,
              std::int32_t rightStep, Voice& voice, std::int32_t* mix, std::uint32_t frames) {
  const std::uint32_t end = sample.loop ? sample.loopEnd : sample.length;
  const std::uint32_t stepWhole = step >> 16;
  const std::uint32_t stepFraction = step & 0xFFFF;
  std::uint32_t position = voice.position;
  std::uint32_t fraction = voice.fraction;
  std::int32_t leftGain = voice.leftGain;
  std::int32_t rightGain = voice.rightGain;
  for (std::uint32_t i = 0; i < frames; ++i) {
    if (position >= end) {
      if (!sample.loop) {
        voice.playing = false;
        break;
      }
      position = sample.loopStart + (position - end) % (sample.loopEnd - sample.loopStart);
    }
    const std::int32_t value = static_cast<std::int32_t>(data[position]) * kScale;
    mix[2 * i] += value * (leftGain >> 16);
    mix[2 * i + 1] += value * (rightGain >> 16);
    leftGain += leftStep;
    rightGain += rightStep;
    fraction += stepFraction;
    position += stepWhole + (fraction >> 16);
    fraction &= 0xFFFF;
  }
  voice.position = position;
  voice.fraction = fraction;
  voice.leftGain = leftGain;
  voice.rightGain = rightGain;
}

// One run of frames that cannot reach `end`: the loop below needs no test.
template <typename Value, std::int32_t kScale, bool kRamp>
std::uint32_t MixRunMono(const Value* data, std::uint32_t count, std::uint32_t stepWhole,
                         std::uint32_t stepFraction, std::int32_t gainStep, std::uint32_t& position,
                         std::uint32_t& fraction, std::int32_t& gain, std::int32_t* mix) {
  std::uint32_t p = position;
  // The fraction in the top half, where its carry is the step's extra frame
  // (a compiler makes that one add with carry).
  std::uint32_t f = fraction << 16;
  const std::uint32_t fStep = stepFraction << 16;
  std::int32_t g = gain;
  const std::int32_t level = (g >> 16) * kScale;
  for (std::uint32_t i = 0; i < count; ++i) {
    if constexpr (kRamp) {
      mix[i] += static_cast<std::int32_t>(data[p]) * ((g >> 16) * kScale);
      g += gainStep;
    } else {
      mix[i] += static_cast<std::int32_t>(data[p]) * level;
    }
    const std::uint32_t before = f;
    f += fStep;
    p += stepWhole + (f < before ? 1u : 0u);
  }
  position = p;
  fraction = f >> 16;
  gain = g;
  return count;
}

// The mono form of MixVoice: one gain, the mean of the two sides', and the
// end of the sample tested once a run instead of once a frame.
template <typename Value, std::int32_t kScale>
void MixVoiceMonoOf(const Sample& sample, const Value* data, std::uint32_t step,
                    std::int32_t leftStep, std::int32_t rightStep, Voice& voice, std::int32_t* mix,
                    std::uint32_t frames) {
  const std::uint32_t end = sample.loop ? sample.loopEnd : sample.length;
  const std::uint32_t stepWhole = step >> 16;
  const std::uint32_t stepFraction = step & 0xFFFF;
  const std::int32_t gainStep = (leftStep + rightStep) / 2;
  std::int32_t gain = (voice.leftGain + voice.rightGain) / 2;
  std::uint32_t position = voice.position;
  std::uint32_t fraction = voice.fraction;
  std::uint32_t done = 0;
  while (done < frames) {
    if (position >= end) {
      if (!sample.loop) {
        voice.playing = false;
        break;
      }
      position = sample.loopStart + (position - end) % (sample.loopEnd - sample.loopStart);
    }
    // Each frame moves on at most stepWhole + 1: this many stay before the end.
    std::uint32_t count = (end - 1 - position) / (stepWhole + 1) + 1;
    if (count > frames - done) count = frames - done;
    if (gainStep != 0) {
      done += MixRunMono<Value, kScale, true>(data, count, stepWhole, stepFraction, gainStep,
                                              position, fraction, gain, mix + done);
    } else {
      done += MixRunMono<Value, kScale, false>(data, count, stepWhole, stepFraction, 0, position,
                                               fraction, gain, mix + done);
    }
  }
  // The two sides move on as the stereo mixer moves them.
  const auto n = static_cast<std::int32_t>(frames);
  voice.leftGain += leftStep * n;
  voice.rightGain += rightStep * n;
  voice.position = position;
  voice.fraction = fraction;
}

void MixVoiceMono(const Sample& sample, std::uint32_t step, std::int32_t leftStep,
                  std::int32_t rightStep, Voice& voice, std::int32_t* mix, std::uint32_t frames) {
  if (sample.sixteenBit) {
    MixVoiceMonoOf<std::int16_t, 1>(sample, static_cast<const std::int16_t*>(sample.data), step,
                                    leftStep, rightStep, voice, mix, frames);
  } else {
    MixVoiceMonoOf<std::int8_t, 256>(sample, static_cast<const std::int8_t*>(sample.data), step,
                                     leftStep, rightStep, voice, mix, frames);
  }
}

}  // namespace

void Player::Mix(void* out, std::uint32_t frames, Output output) {
  const bool mono = output == Output::kMono16 || output == Output::kMonoUnsigned8;
  const std::uint32_t values = mono ? frames : 2 * frames;
  for (std::uint32_t i = 0; i < values; ++i) mix_[i] = 0;
  for (std::uint32_t c = 0; c < module_->channelCount; ++c) {
    Channel& channel = channels_[c];
    if (!channel.playing || channel.sample == nullptr || channel.sample->data == nullptr) continue;
    const Sample& sample = *channel.sample;
    Voice voice{channel.position, channel.fraction, channel.leftGain, channel.rightGain, true};
    if (mono) {
      MixVoiceMono(sample, channel.step, channel.leftStep, channel.rightStep, voice, mix_, frames);
    } else if (sample.sixteenBit) {
      MixVoice<std::int16_t, 1>(sample, static_cast<const std::int16_t*>(sample.data), channel.step,
                                channel.leftStep, channel.rightStep, voice, mix_, frames);
    } else {
      MixVoice<std::int8_t, 256>(sample, static_cast<const std::int8_t*>(sample.data), channel.step,
                                 channel.leftStep, channel.rightStep, voice, mix_, frames);
    }
    channel.position = voice.position;
    channel.fraction = voice.fraction;
    channel.leftGain = voice.leftGain;
    channel.rightGain = voice.rightGain;
    channel.playing = voice.playing;
  }
  // The sum is in 1/2048 steps of the output.
  if (output == Output::kMonoUnsigned8 || output == Output::kStereoUnsigned8) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    for (std::uint32_t i = 0; i < values; ++i) {
      const std::int32_t value = mix_[i] >> 19;
      bytes[i] =
          static_cast<std::uint8_t>((value > 127 ? 127 : (value < -128 ? -128 : value)) + 128);
    }
    return;
  }
  auto* samples = static_cast<std::int16_t*>(out);
  for (std::uint32_t i = 0; i < values; ++i) {
    const std::int32_t value = mix_[i] >> 11;
    samples[i] =
        static_cast<std::int16_t>(value > 32767 ? 32767 : (value < -32768 ? -32768 : value));
  }
}

}  // namespace invtro::s3m
