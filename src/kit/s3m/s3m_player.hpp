// Plays a loaded S3M module into interleaved stereo 16-bit frames at any
// mixing rate: Scream Tracker 3's sequencing and effects, mixed in integer
// arithmetic with nearest-sample stepping.
#pragma once

#include <cstdint>

#include "kit/s3m/s3m_module.hpp"

namespace invtro::s3m {

struct Position {
  std::uint32_t order = 0;  // index into the order list
  std::uint32_t row = 0;
  std::uint32_t tick = 0;  // within the row, counted on through pattern delay repeats
};

// One channel as a tick leaves it, for a card that plays the samples
// itself (a Gravis UltraSound): nothing is mixed.
struct VoiceState {
  const Sample* sample = nullptr;  // nullptr: silent
  bool restart = false;            // the sample starts again this tick, at `offset`
  std::uint32_t offset = 0;        // in sample frames
  std::uint32_t frequency = 0;     // sample frames a second, 8 fraction bits
  std::uint32_t volume = 0;        // 0..65535: the channel's and the global volume
  std::uint16_t pan = 128;         // 0 left .. 256 right
};

class Player {
 public:
  // Starts the song from its first order. `module` must outlive the
  // playing; `mixRate` is in Hz (8000..65535).
  void Start(const Module& module, std::uint32_t mixRate);
  // 0..256 scales the module's own level; 256 leaves it as it is.
  void SetMasterVolume(std::uint32_t volume) { masterVolume_ = volume > 256 ? 256 : volume; }
  // Fills `frames` stereo frames; silence before Start.
  void Render(std::int16_t* stereo, std::uint32_t frames);
  // Fills `frames` mono frames, both sides mixed to one (close to the mean
  // of Render's two: each voice's gain is rounded once), at about half the
  // work: for an 8-bit mono card.
  void RenderMono(std::int16_t* mono, std::uint32_t frames);
  // The same mono mix as unsigned 8-bit samples (128 silence), straight into
  // an 8-bit card's buffer: the top byte of RenderMono's.
  void RenderMonoUnsigned8(std::uint8_t* mono, std::uint32_t frames);
  // Render's frames as unsigned 8-bit pairs, for an 8-bit stereo card.
  void RenderStereoUnsigned8(std::uint8_t* stereo, std::uint32_t frames);
  // Instead of rendering: runs the next tick and fills voices[0] up to the
  // module's channel count. Returns the tick's length in frames at the rate
  // Start was given (as Render times it), 0 once the song has ended. A
  // player either renders or plays ticks: PlayTick leaves the mixer as it was.
  std::uint32_t PlayTick(VoiceState* voices);
  std::uint32_t ChannelCount() const { return module_ == nullptr ? 0 : module_->channelCount; }

  // Where the last tick that was started lies.
  Position CurrentPosition() const { return {order_, row_, tick_}; }
  // Frames still to render before the next tick starts.
  std::uint32_t FramesToNextTick() const { return tickFramesLeft_; }

 private:
  struct Cell {
    std::uint8_t note = 255;  // octave << 4 | semitone; 254 cuts, 255 none
    std::uint8_t instrument = 0;
    std::uint8_t volume = 255;  // 255 none
    std::uint8_t command = 0;   // 1 = A
    std::uint8_t info = 0;
  };

  struct Channel {
    Cell cell;         // this row's event
    Cell delayedCell;  // waits for its note delay tick
    const Sample* sample = nullptr;
    const Sample* nextSample = nullptr;  // chosen while a note played on
    bool playing = false;
    std::uint32_t position = 0;
    std::uint32_t fraction = 0;  // 16 bits below position
    std::uint32_t c2spd = 8363;
    std::uint32_t note = 0;            // octave * 12 + semitone, for arpeggios
    std::uint32_t arpeggioNote = 0;    // the note an arpeggio played last
    std::uint8_t previousCommand = 0;  // the row before's
    std::int32_t period = 0;           // Scream Tracker periods: C-4 at 8363 Hz is 1712
    std::int32_t outPeriod = 0;        // after vibrato and arpeggio
    std::int32_t portaTarget = 0;
    std::int32_t volume = 0;  // 0..256: the file's 0..64 in quarter steps, for finer retriggers
    std::int32_t outVolume = 0;
    std::uint16_t pan = 128;
    bool surround = false;
    std::uint8_t memory = 0;         // the last non-zero info byte of any command
    std::uint8_t ownMemory[6] = {};  // each effect's, where the tracker kept them apart
    std::uint8_t offsetMemory = 0;
    std::uint8_t portaSpeed = 0;
    std::uint8_t vibratoSpeed = 0;
    std::uint8_t vibratoDepth = 0;  // in the fine vibrato's units, as H sets it
    std::uint8_t vibratoPosition = 0;
    std::uint8_t vibratoWave = 0;
    std::uint8_t tremoloSpeed = 0;
    std::uint8_t tremoloDepth = 0;
    std::uint8_t tremoloPosition = 0;
    std::uint8_t tremoloWave = 0;
    std::uint8_t tremorCount = 0;
    std::uint8_t retrigCount = 0;
    bool glissando = false;
    bool cut = false;  // by a cut note or SCx: no retrigger until a note
    std::uint8_t tempoMemory = 0;
    // Mixer state worked out from the above once a tick.
    std::uint32_t step = 0;  // 16.16 sample frames per output frame
    std::int32_t stepPeriod = -1;
    // Gains in 1/2048 with 16 more fraction bits. A change made by an
    // effect glides there over the tick, as libopenmpt plays it; a note,
    // an instrument, a volume column, or a change to or from silence takes
    // hold at once.
    std::int32_t leftGain = 0;
    std::int32_t rightGain = 0;
    std::int32_t leftStep = 0;
    std::int32_t rightStep = 0;
    bool instant = true;
    bool tremorRan = false;
    bool tremorRanBefore = false;
  };

  static constexpr std::uint32_t kChunkFrames = 256;

  // `mixing`: also works out the mixer's state for Render.
  void Tick(bool mixing);
  void StartRow();
  void EndRow();
  bool SeekOrder(std::uint32_t order);
  void ReadRow();
  void Trigger(Channel& channel, const Cell& cell);
  static bool TakeNextSample(Channel& channel);
  void RowEffects(Channel& channel);
  void TickEffects(Channel& channel);
  void VolumeSlide(Channel& channel, std::uint8_t info);
  void Portamento(Channel& channel, std::int32_t direction, std::uint8_t info);
  void TonePortamento(Channel& channel);
  void Glissando(Channel& channel) const;
  void Vibrato(Channel& channel, std::uint32_t advance);
  void Tremolo(Channel& channel);
  void Tremor(Channel& channel);
  void Retrigger(Channel& channel);
  void Arpeggio(Channel& channel);
  void SpecialRow(Channel& channel, std::uint8_t info);
  void UpdateMixer(Channel& channel, std::uint32_t frames);
  std::int32_t PeriodOf(std::uint32_t note, std::uint32_t c2spd) const;
  std::int32_t ClampPeriod(std::int32_t period) const;
  std::uint32_t Random();
  enum class Output : std::uint8_t { kStereo16, kMono16, kMonoUnsigned8, kStereoUnsigned8 };
  void RenderInto(void* out, std::uint32_t frames, Output output);
  void Mix(void* out, std::uint32_t frames, Output output);

  const Module* module_ = nullptr;
  std::uint32_t mixRate_ = 22000;
  std::uint32_t masterVolume_ = 256;
  std::uint32_t speed_ = 6;
  std::uint32_t tempo_ = 125;
  std::uint32_t globalVolume_ = 64;
  std::uint32_t order_ = 0;
  std::uint32_t pattern_ = 0;
  std::uint32_t row_ = 0;
  std::uint32_t tick_ = 0;
  std::uint32_t effectTick_ = 0;    // tick_ within one time round a delayed row
  std::uint32_t patternDelay_ = 0;  // repeats of this row still to come
  bool delaySet_ = false;
  std::uint32_t tickFramesLeft_ = 0;
  bool started_ = false;
  bool ended_ = false;  // no order to play: silence
  // Where the row after this one lies, when an effect says so.
  bool jump_ = false;
  std::uint32_t jumpOrder_ = 0;
  bool break_ = false;
  std::uint32_t breakRow_ = 0;
  bool loopJump_ = false;
  std::uint32_t loopRow_ = 0;
  // The pattern loop: one for all channels, as Scream Tracker keeps it.
  std::uint32_t loopStart_ = 0;
  std::uint32_t loopCount_ = 0;
  std::uint32_t randomState_ = 1;
  // Where the row after the last one read begins, in which pattern's data.
  const std::uint8_t* nextRowPacked_ = nullptr;
  const std::uint8_t* nextRowAt_ = nullptr;
  std::uint32_t nextRow_ = 0;
  Channel channels_[kMaxChannels];
  std::int32_t mix_[2 * kChunkFrames] = {};
};

}  // namespace invtro::s3m
