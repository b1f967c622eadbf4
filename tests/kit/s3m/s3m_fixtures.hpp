// Small modules for the player's tests, made with the project's S3M
// writer: test samples, cells and an empty song to fill in.
//
// libopenmpt takes a file with a multiple of 16 orders (the writer adds an
// end marker and pads to even), no special data and no flags but 0x10 and
// 0x40 for one of ModPlug Tracker's and plays it without Scream Tracker's
// quirks: fixtures keep clear of such order counts.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "musicgen/s3m_writer.hpp"

namespace invtro::s3m::test {

using musicgen::Command;
using musicgen::S3mCell;
using musicgen::S3mModule;
using musicgen::S3mNote;
using musicgen::S3mPattern;
using musicgen::S3mSample;

// A looped sine, 32 frames a cycle: C-4 plays it at 261 Hz.
inline S3mSample Sine(std::int16_t amplitude = 12000) {
  S3mSample s;
  for (int i = 0; i < 32; ++i) {
    s.data.push_back(static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * i / 32)));
  }
  s.loop = true;
  s.loopEnd = 32;
  return s;
}

// A sine that dies away over 16000 frames, unlooped: retriggers and cuts
// show in its loudness.
inline S3mSample Decay() {
  S3mSample s;
  for (int i = 0; i < 16000; ++i) {
    const double level = 14000.0 * (1 - i / 16000.0);
    s.data.push_back(static_cast<std::int16_t>(level * std::sin(2 * M_PI * i / 32)));
  }
  return s;
}

// A sine whose pitch climbs three octaves over 32768 frames: a sample
// offset shows as the pitch the note starts at.
inline S3mSample Chirp() {
  S3mSample s;
  double phase = 0;
  for (int i = 0; i < 32768; ++i) {
    phase += 2 * M_PI / (64 / std::pow(2.0, 3.0 * i / 32768));
    s.data.push_back(static_cast<std::int16_t>(12000 * std::sin(phase)));
  }
  return s;
}

inline S3mCell Note(int midi, std::uint8_t instrument = 1,
                    std::uint8_t volume = musicgen::kNoVolume, char command = 0,
                    std::uint8_t info = 0) {
  S3mCell c;
  c.note = S3mNote(midi);
  c.instrument = instrument;
  c.volume = volume;
  c.command = command == 0 ? 0 : Command(command);
  c.info = info;
  return c;
}

inline S3mCell Fx(char command, std::uint8_t info, std::uint8_t volume = musicgen::kNoVolume) {
  S3mCell c;
  c.command = Command(command);
  c.info = info;
  c.volume = volume;
  return c;
}

inline S3mCell Cut() {
  S3mCell c;
  c.note = musicgen::kNoteCut;
  return c;
}

// A module of `patterns` empty patterns played in that order, with the
// given channel panning and samples.
inline S3mModule Song(std::vector<std::uint8_t> pans, std::vector<S3mSample> samples,
                      int patterns = 1) {
  S3mModule m;
  m.name = "s3m test";
  m.channelPan = std::move(pans);
  m.samples = std::move(samples);
  for (int p = 0; p < patterns; ++p) {
    S3mPattern pattern;
    pattern.rows.assign(musicgen::kRowsPerPattern, std::vector<S3mCell>(m.channelPan.size()));
    m.patterns.push_back(pattern);
    m.orders.push_back(static_cast<std::uint8_t>(p));
  }
  return m;
}

inline S3mCell& At(S3mModule& m, int pattern, int row, int channel) {
  return m.patterns[static_cast<std::size_t>(pattern)]
      .rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
}

}  // namespace invtro::s3m::test
