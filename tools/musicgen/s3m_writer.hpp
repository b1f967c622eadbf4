// A Scream Tracker 3 module in memory and its writer. The writer lays the
// file out the usual way: header, order list, parapointer tables, panning
// table, then instrument headers, packed patterns and sample data, each
// block starting on a 16-byte paragraph because the format addresses them
// in paragraphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace invtro::musicgen {

inline constexpr int kRowsPerPattern = 64;
inline constexpr std::uint8_t kNoNote = 255;
inline constexpr std::uint8_t kNoteCut = 254;
inline constexpr std::uint8_t kNoVolume = 255;

// Effect commands are letters: A = 1, B = 2, ...
constexpr std::uint8_t Command(char letter) {
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

struct S3mCell {
  std::uint8_t note = kNoNote;  // octave in the high nibble, semitone in the low
  std::uint8_t instrument = 0;  // 1-based; 0 keeps the channel's instrument
  std::uint8_t volume = kNoVolume;
  std::uint8_t command = 0;
  std::uint8_t info = 0;
};

// One mono sample, kept at 16 bits; an 8-bit one is written as the high
// bytes. The loop end is exclusive.
struct S3mSample {
  std::string name;
  std::vector<std::int16_t> data;
  bool eightBit = false;
  bool loop = false;
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  std::uint8_t volume = 64;
  std::uint32_t c2spd = 8363;  // playback rate in Hz at the note C-4
};

// rows[row][channel], kRowsPerPattern rows.
struct S3mPattern {
  std::vector<std::vector<S3mCell>> rows;
};

struct S3mModule {
  std::string name;
  std::uint8_t initialSpeed = 6;
  std::uint8_t initialTempo = 125;
  std::uint8_t globalVolume = 64;
  std::uint8_t masterVolume = 48;         // 16..127, the mixer's pre-amplification
  bool stereo = true;                     // false plays every channel in the middle
  bool signedSamples = false;             // the sample format flag: 1 signed, 2 unsigned
  std::uint16_t flags = 0;                // 0x10 Amiga limits, 0x40 fast volume slides
  std::uint16_t trackerVersion = 0x1320;  // Scream Tracker 3.20; players read quirks from it
  std::vector<std::uint8_t> channelPan;   // one per channel, 0 left .. 15 right
  std::vector<std::uint8_t> orders;       // pattern numbers, played in order
  std::vector<S3mSample> samples;
  std::vector<S3mPattern> patterns;
};

// S3M note byte for a MIDI-style note number (60 = C-4, middle C).
std::uint8_t S3mNote(int midiNote);

std::vector<std::uint8_t> WriteS3m(const S3mModule& module);

}  // namespace invtro::musicgen
