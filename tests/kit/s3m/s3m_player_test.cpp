// Our player against libopenmpt: small modules of one effect family each,
// made with the project's S3M writer, and the shipped module. Each is
// rendered tick by tick by both; the order and row must agree at every tick,
// and the sound window by window (see openmpt_compare.hpp for the measures).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "kit/s3m/openmpt_compare.hpp"
#include "kit/s3m/s3m_fixtures.hpp"
#include "kit/s3m/s3m_player.hpp"
#include "musicgen/s3m_writer.hpp"

namespace invtro::s3m::test {
namespace {

// Speed, tempo, jumps, breaks and the order list's markers: the song runs
// 0, (skip), 1, 2 with a break into 2 and then ends at the 255 marker, so it
// starts again from order 0 with the speed and tempo pattern 2 left.
S3mModule OrdersAndTiming() {
  S3mModule m = Song({7}, {Sine()}, 3);
  m.orders = {0, 254, 1, 2};
  for (int row = 0; row < 64; row += 4) At(m, 0, row, 0) = Note(60 + row % 12);
  At(m, 0, 8, 0) = Note(62, 1, musicgen::kNoVolume, 'A', 3);
  At(m, 0, 16, 0) = Fx('T', 150);
  At(m, 0, 23, 0) = Fx('C', 0x12);  // on to row 12 of the next order
  At(m, 1, 12, 0) = Note(64, 1, 40, 'A', 5);
  At(m, 1, 20, 0) = Fx('T', 0x60);
  At(m, 1, 30, 0) = Fx('B', 3);  // order 3: pattern 2
  At(m, 2, 0, 0) = Note(67);
  At(m, 2, 4, 0) = Fx('A', 2);
  At(m, 2, 6, 0) = Fx('T', 0x1F);  // a slide up
  At(m, 2, 7, 0) = Fx('T', 0x04);  // and down
  At(m, 2, 8, 0) = Fx('T', 0x20);
  At(m, 2, 10, 0) = Fx('A', 0);  // ignored too
  At(m, 2, 16, 0) = Fx('C', 0);
  return m;
}

// Volume slides: up, down, fine both ways, the shared memory, the volume
// column, and the global volume on a second channel.
S3mModule VolumeSlides() {
  S3mModule m = Song({4, 11}, {Sine()});
  At(m, 0, 0, 0) = Note(60, 1, 8, 'D', 0x40);
  At(m, 0, 1, 0) = Fx('D', 0x00);
  At(m, 0, 2, 0) = Fx('D', 0x30);
  At(m, 0, 4, 0) = Fx('D', 0x08);
  At(m, 0, 5, 0) = Fx('D', 0x00);
  At(m, 0, 8, 0) = Fx('D', 0xF4);
  At(m, 0, 9, 0) = Fx('D', 0x00);
  At(m, 0, 10, 0) = Fx('D', 0x6F);
  At(m, 0, 12, 0) = Fx('D', 0x32);  // both halves: down
  At(m, 0, 14, 0) = Fx('D', 0x0F);
  At(m, 0, 16, 0) = Fx('D', 0xF0);
  At(m, 0, 18, 0) = Fx('D', 0, 48);
  At(m, 0, 20, 0) = Note(67, 0, 30);  // no instrument: the volume is kept
  At(m, 0, 24, 0) = Note(64, 1);      // the instrument's volume again
  At(m, 0, 25, 0) = Fx('D', 0xFF);
  At(m, 0, 28, 0) = Fx('C', 0);
  At(m, 0, 0, 1) = Note(72, 1, 40);
  At(m, 0, 6, 1) = Fx('V', 0x20);
  At(m, 0, 14, 1) = Fx('V', 0x50);  // above 64: ignored
  At(m, 0, 22, 1) = Fx('V', 0x40);
  return m;
}

// Pitch slides: coarse, fine and extra fine both ways, their memory, and
// the tone portamento with its own memory.
S3mModule Portamentos() {
  S3mModule m = Song({7}, {Sine()});
  At(m, 0, 0, 0) = Note(72, 1, musicgen::kNoVolume, 'E', 0x06);
  At(m, 0, 1, 0) = Fx('E', 0x00);
  At(m, 0, 4, 0) = Fx('F', 0x0A);
  At(m, 0, 6, 0) = Fx('F', 0x00);
  At(m, 0, 8, 0) = Fx('E', 0xF8);
  At(m, 0, 9, 0) = Fx('E', 0xF8);
  At(m, 0, 10, 0) = Fx('F', 0xFC);
  At(m, 0, 12, 0) = Fx('E', 0xEC);
  At(m, 0, 13, 0) = Fx('F', 0xE4);
  At(m, 0, 14, 0) = Fx('F', 0x00);  // the memory holds FE4
  At(m, 0, 16, 0) = Note(60);
  At(m, 0, 18, 0) = Note(67, 0, musicgen::kNoVolume, 'G', 0x10);
  At(m, 0, 19, 0) = Fx('G', 0x00);
  At(m, 0, 20, 0) = Fx('G', 0x00);
  At(m, 0, 22, 0) = Note(55, 0, musicgen::kNoVolume, 'G', 0x00);
  At(m, 0, 23, 0) = Fx('G', 0x00);
  At(m, 0, 24, 0) = Fx('G', 0x00);
  At(m, 0, 25, 0) = Fx('G', 0x00);
  At(m, 0, 28, 0) = Fx('C', 0);
  return m;
}

// Vibrato and fine vibrato in the four waveforms, K (vibrato with a volume
// slide) and the vibrato memory.
S3mModule Vibratos() {
  S3mModule m = Song({7}, {Sine()});
  At(m, 0, 0, 0) = Note(72, 1, musicgen::kNoVolume, 'H', 0x48);
  for (int row = 1; row < 6; ++row) At(m, 0, row, 0) = Fx('H', 0x00);
  At(m, 0, 6, 0) = Note(72, 1, musicgen::kNoVolume, 'U', 0x6F);
  for (int row = 7; row < 12; ++row) At(m, 0, row, 0) = Fx('U', 0x00);
  At(m, 0, 12, 0) = Fx('S', 0x31);
  At(m, 0, 13, 0) = Note(67, 1, musicgen::kNoVolume, 'H', 0x34);
  for (int row = 14; row < 18; ++row) At(m, 0, row, 0) = Fx('H', 0x00);
  At(m, 0, 18, 0) = Fx('S', 0x32);
  At(m, 0, 19, 0) = Note(67, 1, musicgen::kNoVolume, 'H', 0x58);
  for (int row = 20; row < 24; ++row) At(m, 0, row, 0) = Fx('H', 0x00);
  At(m, 0, 24, 0) = Fx('S', 0x30);
  At(m, 0, 25, 0) = Note(72, 1, musicgen::kNoVolume, 'K', 0x02);
  for (int row = 26; row < 30; ++row) At(m, 0, row, 0) = Fx('K', 0x00);
  At(m, 0, 30, 0) = Fx('C', 0);
  return m;
}

// Tremolo in sine, ramp and square, and tremor.
S3mModule TremoloAndTremor() {
  S3mModule m = Song({7}, {Sine()});
  At(m, 0, 0, 0) = Note(72, 1, 40, 'R', 0x48);
  for (int row = 1; row < 6; ++row) At(m, 0, row, 0) = Fx('R', 0x00);
  At(m, 0, 6, 0) = Fx('S', 0x41);
  At(m, 0, 7, 0) = Note(72, 1, 32, 'R', 0x3C);
  for (int row = 8; row < 12; ++row) At(m, 0, row, 0) = Fx('R', 0x00);
  At(m, 0, 12, 0) = Fx('S', 0x42);
  At(m, 0, 13, 0) = Note(72, 1, 32, 'R', 0x66);
  for (int row = 14; row < 18; ++row) At(m, 0, row, 0) = Fx('R', 0x00);
  At(m, 0, 18, 0) = Note(67, 1, musicgen::kNoVolume, 'I', 0x23);
  for (int row = 19; row < 22; ++row) At(m, 0, row, 0) = Fx('I', 0x00);
  At(m, 0, 22, 0) = Fx('I', 0x41);
  At(m, 0, 23, 0) = Fx('I', 0x00);
  At(m, 0, 24, 0) = Fx('I', 0x00);
  At(m, 0, 26, 0) = Fx('C', 0);
  return m;
}

// Arpeggio with its memory, and retriggers with each kind of volume change.
S3mModule ArpeggioAndRetrigger() {
  S3mModule m = Song({7}, {Sine(), Decay()});
  At(m, 0, 0, 0) = Note(60, 1, musicgen::kNoVolume, 'J', 0x37);
  for (int row = 1; row < 4; ++row) At(m, 0, row, 0) = Fx('J', 0x00);
  At(m, 0, 4, 0) = Fx('J', 0x0C);
  At(m, 0, 5, 0) = Fx('J', 0x00);
  const std::uint8_t retrigs[] = {0x03, 0x82, 0x14, 0x53, 0x62, 0x72, 0x93, 0xD3, 0xE2, 0xF3, 0x01};
  int row = 8;
  for (std::uint8_t info : retrigs) {
    At(m, 0, row, 0) = Note(72, 2, 32, 'Q', info);
    At(m, 0, row + 1, 0) = Fx('Q', 0x00);
    row += 2;
  }
  At(m, 0, row, 0) = Fx('C', 0);
  return m;
}

// Sample offset and its memory, note cut (command and note), note delay,
// pattern delay and pattern loop.
S3mModule OffsetCutDelayLoop() {
  S3mModule m = Song({7}, {Chirp(), Sine()});
  At(m, 0, 0, 0) = Note(60, 1, musicgen::kNoVolume, 'O', 0x20);
  At(m, 0, 2, 0) = Note(60, 1, musicgen::kNoVolume, 'O', 0x60);
  At(m, 0, 4, 0) = Note(60, 1, musicgen::kNoVolume, 'O', 0x00);
  At(m, 0, 6, 0) = Note(60, 1, musicgen::kNoVolume, 'O', 0xF0);  // past the end: silent
  At(m, 0, 8, 0) = Note(72, 2, musicgen::kNoVolume, 'S', 0xC3);
  At(m, 0, 9, 0) = Note(72, 2);
  At(m, 0, 10, 0) = Cut();
  At(m, 0, 11, 0) = Note(67, 2, musicgen::kNoVolume, 'S', 0xD2);
  At(m, 0, 12, 0) = Note(72, 2, musicgen::kNoVolume, 'S', 0xD9);  // later than the row: never
  At(m, 0, 13, 0) = Note(64, 2, musicgen::kNoVolume, 'S', 0xE3);
  At(m, 0, 14, 0) = Note(60, 2, musicgen::kNoVolume, 'S', 0xB0);
  At(m, 0, 15, 0) = Note(62, 2);
  At(m, 0, 16, 0) = Note(64, 2, musicgen::kNoVolume, 'S', 0xB2);
  At(m, 0, 17, 0) = Note(65, 2, 48, 'S', 0xB1);  // a loop of its own after the first
  At(m, 0, 18, 0) = Fx('C', 0);
  return m;
}

// Panning: the channels' own positions, S8x and X, 8-bit signed samples.
S3mModule PanningAnd8Bit() {
  S3mSample square;
  for (int i = 0; i < 20; ++i) square.data.push_back(i < 10 ? 20000 : -20000);
  square.loop = true;
  square.loopEnd = 20;
  square.eightBit = true;
  S3mSample sine = Sine(30000);
  sine.eightBit = true;
  S3mModule m = Song({0, 15, 5}, {square, sine});
  m.signedSamples = true;
  At(m, 0, 0, 0) = Note(48, 1, 30);
  At(m, 0, 0, 1) = Note(67, 2, 40);
  At(m, 0, 4, 2) = Note(60, 2, 40);
  const std::uint8_t pans[] = {0x80, 0x83, 0x8C, 0x8F, 0x87};
  int row = 8;
  for (std::uint8_t info : pans) At(m, 0, row++, 2) = Fx('S', info);
  At(m, 0, row++, 2) = Fx('X', 0x00);
  At(m, 0, row++, 2) = Fx('X', 0x30);
  At(m, 0, row++, 2) = Fx('X', 0x80);
  At(m, 0, row++, 2) = Fx('X', 0xA4);  // surround
  At(m, 0, row + 2, 0) = Fx('C', 0);
  return m;
}

// A mono module: finetune and glissando.
S3mModule MonoFinetuneGlissando() {
  S3mModule m = Song({2, 12}, {Sine()});
  m.stereo = false;
  m.masterVolume = 64;
  At(m, 0, 0, 0) = Note(69, 1, 40, 'S', 0x20);
  At(m, 0, 2, 0) = Note(69, 1, 40, 'S', 0x2F);
  At(m, 0, 4, 0) = Note(69, 1, 40);
  At(m, 0, 6, 0) = Note(60, 1, 40, 'S', 0x11);
  At(m, 0, 7, 0) = Note(72, 0, musicgen::kNoVolume, 'G', 0x08);
  for (int row = 8; row < 14; ++row) At(m, 0, row, 0) = Fx('G', 0x00);
  At(m, 0, 0, 1) = Note(57, 1, 20);
  At(m, 0, 16, 0) = Fx('C', 0);
  return m;
}

// Effects meeting each other: slides through a pattern delay, a jump and a
// break on one row, K and L on their memories, a tone portamento taking a
// new instrument, a note delay with a volume, an offset past a looped
// sample's end, a sample at another c2spd, and Scream Tracker 3.00's fast
// volume slides.
S3mModule Combinations() {
  S3mSample fast = Sine();
  fast.c2spd = 16726;
  S3mModule m = Song({3, 12, 7}, {Sine(), fast, Decay()}, 2);
  m.flags = 0x40;
  At(m, 0, 0, 2) = Note(48, 1, 60);
  At(m, 0, 1, 2) = Fx('D', 0xF6);  // a fine slide on the delayed row
  At(m, 0, 0, 0) = Note(60, 1, 40, 'D', 0x02);
  At(m, 0, 1, 0) = Fx('S', 0xE2);
  At(m, 0, 1, 1) = Note(67, 2, 50, 'F', 0x04);
  At(m, 0, 2, 0) = Note(64, 1, musicgen::kNoVolume, 'H', 0x46);
  At(m, 0, 3, 0) = Fx('K', 0x04);
  At(m, 0, 4, 0) = Fx('K', 0x00);
  At(m, 0, 5, 0) = Note(72, 2, musicgen::kNoVolume, 'G', 0x20);
  At(m, 0, 6, 0) = Fx('L', 0x30);
  At(m, 0, 7, 0) = Fx('L', 0x00);
  At(m, 0, 8, 1) = Note(72, 1, 20, 'S', 0xD3);
  At(m, 0, 9, 1) = Note(60, 1, musicgen::kNoVolume, 'O', 0x40);  // past a 32-frame loop
  At(m, 0, 10, 0) = Note(62, 3, 48, 'Q', 0x02);
  At(m, 0, 12, 0) = Fx('B', 1);
  At(m, 0, 12, 1) = Fx('C', 0x05);
  At(m, 1, 5, 0) = Note(65, 1, 30, 'D', 0xF2);
  At(m, 1, 6, 0) = Fx('D', 0x30);
  At(m, 1, 7, 0) = Fx('S', 0xE1);
  At(m, 1, 8, 0) = Fx('C', 0);
  return m;
}

// Slides far past the ends of the pitch range, with and without the
// Amiga's limits.
S3mModule PitchLimits(std::uint16_t flags) {
  S3mModule m = Song({7}, {Sine()});
  m.flags = flags;
  At(m, 0, 0, 0) = Note(84, 1, musicgen::kNoVolume, 'F', 0x08);  // on past period 0
  for (int row = 1; row < 8; ++row) At(m, 0, row, 0) = Fx('F', 0x00);
  At(m, 0, 8, 0) = Note(36, 1, musicgen::kNoVolume, 'E', 0x60);
  for (int row = 9; row < 16; ++row) At(m, 0, row, 0) = Fx('E', 0x00);
  At(m, 0, 16, 0) = Fx('C', 0);
  return m;
}

// Jumps of every kind: pattern loops from several channels sharing the one
// loop Scream Tracker keeps (two ending on row 63 with different counts send
// the second past the pattern's end, to the next order), a loop with a
// position jump and with a break on its row (the loop wins), a loop in a
// pattern without its own start (row 0), a loop over a row delay, a break
// to a row past 63 (ignored) and a jump past the order list.
S3mModule Jumps() {
  S3mModule m = Song({3, 12, 7}, {Sine(), Decay()}, 3);
  m.initialSpeed = 2;
  for (int p = 0; p < 3; ++p) {
    for (int row = 0; row < 64; row += 8) At(m, p, row, 2) = Note(64 + row / 8, 2, 40);
  }
  At(m, 0, 58, 0) = Note(60);
  At(m, 0, 60, 0) = Fx('S', 0xB0);
  At(m, 0, 63, 0) = Fx('S', 0xB2);
  At(m, 0, 63, 1) = Fx('S', 0xB3);
  At(m, 1, 2, 1) = Fx('S', 0xB0);
  At(m, 1, 4, 0) = Fx('S', 0xB1);
  At(m, 1, 4, 1) = Fx('B', 0);
  At(m, 1, 8, 1) = Fx('S', 0xB1);
  At(m, 1, 8, 0) = Fx('C', 0x10);
  At(m, 2, 12, 0) = Fx('S', 0xB1);  // back to row 0 of this pattern
  At(m, 2, 18, 1) = Fx('S', 0xB0);
  At(m, 2, 20, 1) = Fx('S', 0xB2);
  At(m, 2, 20, 0) = Fx('S', 0xE2);
  At(m, 2, 30, 0) = Fx('C', 0x99);  // no row 99: ignored
  At(m, 2, 32, 1) = Fx('C', 0x70);
  At(m, 2, 40, 0) = Fx('B', 0x50);  // past the order list: order 0
  return m;
}

// Scream Tracker's rules where it differs from trackers most players
// follow, one small module each (libopenmpt plays them all as ST3 does).

// One memory for every command: any command's non-zero info is what a
// later D00, E00, F00, I00, J00, K00, L00, Q00, R00 or S00 takes, fine
// slides (DF2, D2F) included, and the tremolo's speed and depth are set
// from it whatever the command was.
S3mModule SharedMemory() {
  S3mModule m = Song({7}, {Sine(), Decay()});
  At(m, 0, 0, 0) = Note(72, 1, 40, 'H', 0x36);
  At(m, 0, 1, 0) = Fx('D', 0x00);  // D36: down wins
  At(m, 0, 3, 0) = Fx('X', 0x20);
  At(m, 0, 4, 0) = Fx('D', 0x00);  // D20
  At(m, 0, 6, 0) = Fx('D', 0xF2);
  At(m, 0, 7, 0) = Fx('E', 0x00);  // EF2: a fine portamento
  At(m, 0, 8, 0) = Fx('S', 0x00);  // SF2, which does nothing
  At(m, 0, 9, 0) = Fx('D', 0x00);  // DF2 again
  At(m, 0, 10, 0) = Fx('D', 0x2F);
  At(m, 0, 11, 0) = Fx('D', 0x00);
  At(m, 0, 12, 0) = Fx('A', 0x05);
  At(m, 0, 13, 0) = Fx('D', 0x00);  // D05
  At(m, 0, 14, 0) = Note(72, 1, 48, 'R', 0x48);
  At(m, 0, 15, 0) = Fx('S', 0x04);  // speed 0, depth 4 from here
  At(m, 0, 16, 0) = Fx('R', 0x00);
  At(m, 0, 18, 0) = Note(67, 2, 48, 'J', 0x43);
  At(m, 0, 19, 0) = Fx('Q', 0x00);  // Q43
  At(m, 0, 20, 0) = Fx('G', 0x24);
  At(m, 0, 21, 0) = Fx('I', 0x00);  // I24
  At(m, 0, 22, 0) = Fx('F', 0x00);  // F24
  At(m, 0, 24, 0) = Fx('C', 0);
  return m;
}

// One vibrato depth for H, U and K: U reads it at a quarter of H's.
S3mModule VibratoMemory() {
  S3mModule m = Song({7}, {Sine()});
  At(m, 0, 0, 0) = Note(72, 1, musicgen::kNoVolume, 'H', 0x48);
  At(m, 0, 2, 0) = Fx('U', 0x00);
  At(m, 0, 4, 0) = Fx('U', 0x6F);
  At(m, 0, 6, 0) = Fx('H', 0x00);
  At(m, 0, 8, 0) = Fx('K', 0x00);
  At(m, 0, 10, 0) = Fx('C', 0);
  return m;
}

// SD0 leaves the channel's whole row out; SC0 cuts nothing; a retrigger
// does not bring back a cut note.
S3mModule ZeroDelayAndCut() {
  S3mModule m = Song({4, 11}, {Sine(), Decay()});
  At(m, 0, 0, 0) = Note(72, 1, 40);
  At(m, 0, 2, 0) = Note(60, 1, 20, 'S', 0xD0);
  At(m, 0, 3, 0) = Fx('D', 0x00);  // nothing in the memory: SD0 left it
  At(m, 0, 4, 0) = Fx('S', 0xC0);
  At(m, 0, 6, 0) = Note(67, 2, 48, 'Q', 0x92);
  At(m, 0, 7, 0) = Fx('S', 0xC2);
  At(m, 0, 8, 0) = Fx('Q', 0x92);
  At(m, 0, 10, 0) = Cut();
  At(m, 0, 11, 0) = Fx('Q', 0x91);
  At(m, 0, 0, 1) = Note(60, 1, 30);
  At(m, 0, 14, 0) = Fx('C', 0);
  return m;
}

// S34 and S44 are S30 and S40 (the waveform's position restarts with each
// note); S2x retunes a note already playing.
S3mModule WaveformsAndFinetune() {
  S3mModule m = Song({7}, {Sine()});
  At(m, 0, 0, 0) = Fx('S', 0x35);
  At(m, 0, 1, 0) = Note(72, 1, 40, 'H', 0x2C);
  At(m, 0, 2, 0) = Fx('H', 0x00);
  At(m, 0, 3, 0) = Note(74, 1, 40, 'H', 0x00);
  At(m, 0, 4, 0) = Fx('S', 0x46);
  At(m, 0, 5, 0) = Note(72, 1, 40, 'R', 0x3A);
  At(m, 0, 6, 0) = Note(72, 1, 40, 'R', 0x00);
  At(m, 0, 8, 0) = Note(69, 1, 40);
  At(m, 0, 9, 0) = Fx('S', 0x2F);
  At(m, 0, 10, 0) = Fx('S', 0x20);
  At(m, 0, 12, 0) = Fx('C', 0);
  return m;
}

// An offset past the loop's end goes round the loop; past the end of an
// unlooped sample it plays nothing.
S3mModule OffsetsPastTheEnd() {
  S3mSample looped = Chirp();
  looped.loop = true;
  looped.loopStart = 4000;
  looped.loopEnd = 12000;
  S3mModule m = Song({7}, {looped, Chirp()});
  At(m, 0, 0, 0) = Note(60, 1, musicgen::kNoVolume, 'O', 0x30);
  At(m, 0, 2, 0) = Note(60, 1, musicgen::kNoVolume, 'O', 0x50);
  At(m, 0, 4, 0) = Note(60, 1, musicgen::kNoVolume, 'O', 0xA0);
  At(m, 0, 6, 0) = Note(60, 2, musicgen::kNoVolume, 'O', 0x90);
  At(m, 0, 8, 0) = Fx('C', 0);
  return m;
}

// Notes outside the table: semitones 12 to 15 count on into the next
// octave, everything above B-8 plays as B-8, bytes 240 to 253 are no note.
// Volumes 128 to 192 in the volume column set the panning.
S3mModule NotesAndVolumesOutsideTheRange() {
  S3mModule m = Song({7}, {Sine(4000)});
  const std::uint8_t notes[] = {0x4C, 0x3F, 0x8B, 0x90, 0x9B, 0xF3, 0xE5};
  int row = 0;
  for (std::uint8_t note : notes) {
    S3mCell c = Note(60, 1, 40);
    c.note = note;
    At(m, 0, row, 0) = c;
    row += 2;
  }
  At(m, 0, row, 0) = Note(60, 1, 128);
  At(m, 0, row + 2, 0) = Note(60, 1, 192);
  At(m, 0, row + 4, 0) = Note(60, 1, 150);
  At(m, 0, row + 6, 0) = Note(60, 1, 200);
  At(m, 0, row + 8, 0) = Fx('C', 0);
  return m;
}

// A slide's change glides over the tick between two levels that sound, but
// reaches silence, or leaves it, at once.
S3mModule SlidesToSilence() {
  S3mModule m = Song({4, 11}, {Sine(), Decay()});
  At(m, 0, 0, 0) = Note(72, 1, 24, 'D', 0x04);
  At(m, 0, 2, 0) = Fx('D', 0xF0);  // up from silence on every tick
  At(m, 0, 3, 0) = Fx('D', 0x0F);
  At(m, 0, 4, 0) = Fx('D', 0x00);
  At(m, 0, 5, 0) = Fx('D', 0xF0);
  At(m, 0, 0, 1) = Note(60, 2, 64, 'D', 0x0F);
  At(m, 0, 8, 0) = Fx('C', 0);
  return m;
}

// A row delay repeats the row's first tick, so its effects run as on one
// (no vibrato step, fine slides again) while an arpeggio's ticks count on;
// a note delay fires on each repeat, and one past the speed fires in a
// later repeat.
S3mModule RowDelays() {
  S3mModule m = Song({4, 11}, {Sine(), Decay()});
  m.initialSpeed = 4;
  At(m, 0, 0, 0) = Note(72, 1, 40, 'H', 0x46);
  At(m, 0, 1, 0) = Fx('H', 0x00);
  At(m, 0, 1, 1) = Fx('S', 0xE2);
  At(m, 0, 2, 0) = Note(60, 1, 40, 'J', 0x47);
  At(m, 0, 2, 1) = Fx('S', 0xE1);
  At(m, 0, 3, 0) = Fx('D', 0xF3);
  At(m, 0, 3, 1) = Fx('S', 0xE2);
  At(m, 0, 4, 0) = Note(67, 2, 48, 'S', 0xD2);
  At(m, 0, 4, 1) = Fx('S', 0xE2);
  At(m, 0, 6, 0) = Note(64, 2, 48, 'S', 0xD6);
  At(m, 0, 6, 1) = Fx('S', 0xE1);
  At(m, 0, 10, 0) = Fx('C', 0);
  return m;
}

// A portamento right after an arpeggio slides on from the note the
// arpeggio played last, not from the row's note.
S3mModule PortamentoAfterArpeggio() {
  S3mModule m = Song({7}, {Sine()});
  m.initialSpeed = 5;
  At(m, 0, 0, 0) = Note(60, 1, 40, 'J', 0x47);
  At(m, 0, 1, 0) = Fx('E', 0x02);
  At(m, 0, 2, 0) = Note(60, 1, 40, 'J', 0x38);
  At(m, 0, 3, 0) = Fx('J', 0x00);
  At(m, 0, 4, 0) = Fx('F', 0x03);
  At(m, 0, 6, 0) = Fx('C', 0);
  return m;
}

// An instrument without a note, alone or beside a tone portamento: its
// volume at once, while the note playing goes on with its own sample (a
// longer one, then one shorter than the place reached); the next note plays
// the instrument's sample; after a cut nothing wakes.
S3mModule InstrumentsAlone() {
  S3mSample quiet = Sine();
  quiet.volume = 20;
  S3mSample shortOne = Chirp();
  shortOne.data.resize(3000);
  S3mModule m = Song({4, 11}, {Sine(), Chirp(), quiet, shortOne});
  At(m, 0, 0, 0) = Note(72, 2, 48);
  S3mCell lone;
  lone.instrument = 1;
  At(m, 0, 2, 0) = lone;
  At(m, 0, 4, 0) = Note(60, 3, musicgen::kNoVolume, 'G', 0x08);
  lone.instrument = 4;
  At(m, 0, 6, 0) = lone;
  At(m, 0, 8, 0) = Cut();
  lone.instrument = 1;
  At(m, 0, 10, 0) = lone;
  At(m, 0, 12, 0) = Note(67, 0, 40);
  At(m, 0, 14, 0) = Note(67, 3, musicgen::kNoVolume, 'G', 0x08);
  At(m, 0, 16, 0) = Fx('C', 0);
  return m;
}

// T00 repeats the channel's last tempo command: a slide goes on sliding.
S3mModule TempoMemory() {
  S3mModule m = Song({7}, {Sine()});
  At(m, 0, 0, 0) = Note(72, 1, 40, 'T', 0x60);
  At(m, 0, 2, 0) = Fx('T', 0x00);
  At(m, 0, 4, 0) = Fx('T', 0x13);
  At(m, 0, 5, 0) = Fx('T', 0x00);
  At(m, 0, 6, 0) = Fx('T', 0x00);
  At(m, 0, 8, 0) = Fx('C', 0);
  return m;
}

// Rows a drum track is made of: retriggers every tick and from the memory,
// a cut and a note delay past the speed (neither happens), a retrigger with
// a volume beside it, a tone portamento's note after a cut (silent) and one
// with an instrument on a channel yet to play (it starts), an offset given
// without a note (kept for the next O00), a note delay with a cut after it.
S3mModule DrumRows() {
  S3mModule m = Song({4, 11, 7}, {Decay(), Sine(), Chirp()});
  m.initialSpeed = 4;
  At(m, 0, 0, 0) = Note(60, 1, 64, 'Q', 0x01);
  At(m, 0, 1, 0) = Note(60, 1, musicgen::kNoVolume, 'Q', 0x00);
  At(m, 0, 2, 0) = Note(62, 1, 30, 'S', 0xC5);
  At(m, 0, 3, 0) = Note(64, 1, 40, 'S', 0xD6);
  At(m, 0, 4, 0) = Fx('Q', 0x83, 50);
  At(m, 0, 5, 0) = Note(60, 1, 20, 'S', 0xC2);
  At(m, 0, 6, 0) = Note(60, 0, musicgen::kNoVolume, 'G', 0x20);
  At(m, 0, 8, 0) = Note(67, 1, 48, 'D', 0x0F);
  At(m, 0, 9, 0) = Note(60, 0, musicgen::kNoVolume, 'L', 0x10);
  At(m, 0, 0, 1) = Note(72, 2, 40, 'G', 0x10);
  At(m, 0, 2, 1) = Fx('D', 0xF8);
  At(m, 0, 4, 1) = Note(60, 2, musicgen::kNoVolume, 'O', 0x01);
  At(m, 0, 5, 1) = Note(64, 0, 30, 'G', 0x00);
  At(m, 0, 0, 2) = Note(48, 3, 30, 'O', 0x80);
  At(m, 0, 3, 2) = Note(50, 3, musicgen::kNoVolume, 'Q', 0x42);
  At(m, 0, 5, 2) = Fx('O', 0x40);
  At(m, 0, 6, 2) = Note(52, 0, musicgen::kNoVolume, 'O', 0x00);
  At(m, 0, 8, 2) = Note(52, 3, 40, 'S', 0xD2);
  At(m, 0, 9, 2) = Fx('S', 0xC1);
  At(m, 0, 12, 0) = Fx('C', 0);
  return m;
}

// The same as made by a tracker whose files libopenmpt plays with a
// memory for each effect: Imago Orpheus by its version, ModPlug Tracker by
// what it leaves in a header that claims Scream Tracker (16 orders).
S3mModule ByImagoOrpheus(S3mModule m) {
  m.trackerVersion = 0x2104;
  return m;
}

S3mModule ByModPlug(S3mModule m) {
  m.orders.resize(15, kOrderSkip);
  return m;
}

struct Case {
  const char* name;
  std::function<S3mModule()> make;
  std::uint32_t ticks;
  std::uint32_t rate;
  // Below the usual share where most of the sound is aliasing: a sine
  // stepped through 10 frames at a time has no one right spectrum.
  double spectrumShare = 0.985;
};

// Names the case in failure messages instead of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name << " at " << c.rate << " Hz";
}

std::vector<std::uint8_t> Shipped() {
  std::ifstream in("../content/WUXINV.S3M", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class AgainstOpenMpt : public ::testing::TestWithParam<Case> {};

// The shares of windows that must agree, and how far the worst window's
// loudness may be off. The rest may differ, which lets a window differ
// where the two resample a note's start from slightly different sample
// positions or where two tones of one loudness blur the band balance.
constexpr double kLoudnessShare = 0.995;
constexpr double kWorstLoudnessDb = 2.0;

void ExpectClose(const Comparison& c, double spectrumShare = 0.985) {
  std::printf("  %s\n", c.Summary().c_str());
  EXPECT_EQ(c.timingMismatch, "");
  EXPECT_GE(c.loudnessWithinShare, kLoudnessShare) << c.Summary();
  EXPECT_LE(c.worstLoudnessDb, kWorstLoudnessDb) << c.Summary();
  EXPECT_GE(c.pitchWithinShare, spectrumShare) << c.Summary();
  EXPECT_GE(c.bandWithinShare, spectrumShare) << c.Summary();
}

TEST_P(AgainstOpenMpt, FollowsItsTimingAndSound) {
  const Case& c = GetParam();
  ExpectClose(CompareWithOpenMpt(musicgen::WriteS3m(c.make()), c.rate, c.ticks), c.spectrumShare);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, AgainstOpenMpt,
    ::testing::Values(Case{"OrdersAndTiming", OrdersAndTiming, 700, 22000},
                      Case{"OrdersAndTimingAt44100", OrdersAndTiming, 700, 44100},
                      Case{"VolumeSlides", VolumeSlides, 400, 22000},
                      Case{"Portamentos", Portamentos, 400, 22000},
                      Case{"Vibratos", Vibratos, 400, 22000},
                      Case{"TremoloAndTremor", TremoloAndTremor, 400, 22000},
                      Case{"ArpeggioAndRetrigger", ArpeggioAndRetrigger, 400, 22000},
                      Case{"OffsetCutDelayLoop", OffsetCutDelayLoop, 400, 22000},
                      Case{"PanningAnd8Bit", PanningAnd8Bit, 300, 22000},
                      Case{"MonoFinetuneGlissando", MonoFinetuneGlissando, 300, 22000},
                      Case{"Combinations", Combinations, 400, 22000},
                      Case{"Jumps", Jumps, 700, 22000},
                      Case{"PitchLimits", [] { return PitchLimits(0); }, 200, 22000, 0.9},
                      Case{"AmigaPitchLimits", [] { return PitchLimits(0x10); }, 200, 22000},
                      Case{"CombinationsAt48000", Combinations, 400, 48000}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ScreamTrackerRules, AgainstOpenMpt,
    ::testing::Values(
        Case{"SharedMemory", SharedMemory, 200, 22000},
        Case{"VibratoMemory", VibratoMemory, 100, 22000},
        Case{"ZeroDelayAndCut", ZeroDelayAndCut, 120, 22000},
        Case{"WaveformsAndFinetune", WaveformsAndFinetune, 100, 22000},
        Case{"OffsetsPastTheEnd", OffsetsPastTheEnd, 60, 22000},
        Case{"NotesAndVolumesOutsideTheRange", NotesAndVolumesOutsideTheRange, 160, 22000},
        Case{"TempoMemory", TempoMemory, 80, 22000},
        Case{"SlidesToSilence", SlidesToSilence, 60, 22000},
        Case{"RowDelays", RowDelays, 120, 22000},
        Case{"PortamentoAfterArpeggio", PortamentoAfterArpeggio, 40, 22000},
        Case{"InstrumentsAlone", InstrumentsAlone, 100, 22000},
        Case{"SharedMemoryByImagoOrpheus", [] { return ByImagoOrpheus(SharedMemory()); }, 200,
             22000},
        Case{"SharedMemoryByModPlug", [] { return ByModPlug(SharedMemory()); }, 200, 22000},
        Case{"VibratoMemoryByModPlug", [] { return ByModPlug(VibratoMemory()); }, 100, 22000},
        Case{"PortamentoAfterArpeggioByImagoOrpheus",
             [] { return ByImagoOrpheus(PortamentoAfterArpeggio()); }, 40, 22000},
        Case{"DrumRows", DrumRows, 60, 22000}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// Header values Scream Tracker reads its own way: a tempo of 32 (its
// default), master volumes 0 and 2 (48 and 32), a global volume of 0 in a
// file from before 3.20 (full); and a sample loop ending at frame 1 (none).
TEST(HeaderValues, FollowOpenMpt) {
  struct Patched {
    const char* what;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
  };
  const Patched cases[] = {
      {"as written", {}},
      {"tempo 32", {{0x32, 32}}},
      {"master volume 0", {{0x33, 0x80}}},
      {"master volume 2", {{0x33, 2}}},
      {"global volume 0 from 3.00", {{0x30, 0}, {0x28, 0x00}, {0x29, 0x13}}},
  };
  S3mSample once = Sine();
  once.loopEnd = 1;
  S3mModule m = Song({4, 11}, {Sine(), once});
  At(m, 0, 0, 0) = Note(72, 1, 40);
  for (int row = 0; row < 16; row += 4) At(m, 0, row, 1) = Note(60, 2, 48);
  At(m, 0, 16, 0) = Fx('C', 0);
  for (const Patched& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> file = musicgen::WriteS3m(m);
    for (const auto& [at, value] : c.bytes) file[at] = value;
    ExpectClose(CompareWithOpenMpt(file, 22000, 120));
  }
}

// The whole show's song and on into its second time round.
TEST(ShippedModule, FollowsOpenMpt) {
  const std::vector<std::uint8_t> file = Shipped();
  ASSERT_FALSE(file.empty());
  ExpectClose(CompareWithOpenMpt(file, 22000, 4800));
}

}  // namespace
}  // namespace invtro::s3m::test

namespace invtro::s3m::test {
namespace {

// The DOS program plays the mono mix on a plain Sound Blaster: it must be
// the stereo one's middle (each voice's gain is rounded once instead of once
// a side), through ramps, loops and notes that end. A Pro takes 8-bit
// stereo: Render's top bytes.
TEST(ShippedModule, MonoIsTheMiddleOfStereo) {
  const std::vector<std::uint8_t> file = Shipped();
  ASSERT_FALSE(file.empty());
  CountingAllocator allocator;
  Module module;
  ASSERT_TRUE(
      LoadModule(file.data(), static_cast<std::uint32_t>(file.size()), allocator.Get(), module)
          .ok());
  constexpr std::uint32_t kRate = 22222;
  constexpr std::uint32_t kFrames = 40 * kRate;
  Player stereo;
  Player mono;
  Player card;
  Player pro;
  stereo.Start(module, kRate);
  mono.Start(module, kRate);
  card.Start(module, kRate);
  pro.Start(module, kRate);
  std::vector<std::int16_t> both(2 * 1000);
  std::vector<std::int16_t> one(1000);
  std::vector<std::uint8_t> bytes(1000);
  std::vector<std::uint8_t> pairs(2 * 1000);
  int worst = 0;
  double loud = 0;
  int byteMismatches = 0;
  for (std::uint32_t done = 0; done < kFrames; done += 1000) {
    // Pieces of different lengths, as the card's IRQ and the frame loop ask.
    stereo.Render(both.data(), 1000);
    mono.RenderMono(one.data(), 300);
    mono.RenderMono(one.data() + 300, 700);
    for (std::uint32_t at = 0; at < 1000; at += 40) card.RenderMonoUnsigned8(bytes.data() + at, 40);
    for (std::uint32_t at = 0; at < 1000; at += 20) {
      pro.RenderStereoUnsigned8(pairs.data() + 2 * at, 20);
    }
    for (std::size_t i = 0; i < both.size(); ++i) {
      if (pairs[i] != (both[i] >> 8) + 128) ++byteMismatches;
    }
    for (std::size_t i = 0; i < one.size(); ++i) {
      const int middle = (both[2 * i] + both[2 * i + 1]) / 2;
      worst = std::max(worst, std::abs(middle - one[i]));
      loud = std::max(loud, std::abs(middle) * 1.0);
      if (bytes[i] != (one[i] >> 8) + 128) ++byteMismatches;
    }
  }
  EXPECT_EQ(byteMismatches, 0) << "the 8-bit renders are the top bytes of the 16-bit ones";
  std::printf("  mono against the stereo middle: worst %d of a loudest %.0f\n", worst, loud);
  EXPECT_GT(loud, 8000);
  EXPECT_LE(worst, 64);
  FreeModule(module);
}

}  // namespace
}  // namespace invtro::s3m::test

namespace invtro::s3m::test {
namespace {

struct VoiceRun {
  std::uint32_t frames = 0;  // the ticks' lengths added up
  std::uint32_t ticks = 0;
  std::vector<std::pair<std::uint32_t, VoiceState>> restarts;  // tick, channel 0's voice
  bool positionsAgree = true;
};

// PlayTick over `ticks`, beside a player rendering the same ticks: both go
// through the song alike, tick for tick.
VoiceRun PlayTicks(const std::vector<std::uint8_t>& file, std::uint32_t ticks) {
  CountingAllocator allocator;
  Module module;
  VoiceRun run;
  if (!LoadModule(file.data(), static_cast<std::uint32_t>(file.size()), allocator.Get(), module)
           .ok()) {
    return run;
  }
  Player voices;
  Player render;
  voices.Start(module, 22000);
  render.Start(module, 22000);
  std::vector<std::int16_t> scratch(2 * 4096);
  VoiceState state[kMaxChannels];
  for (; run.ticks < ticks; ++run.ticks) {
    const std::uint32_t frames = voices.PlayTick(state);
    if (frames == 0) break;
    render.Render(scratch.data(), 1);  // starts the tick
    const std::uint32_t length = 1 + render.FramesToNextTick();
    render.Render(scratch.data(), render.FramesToNextTick());
    const Position a = voices.CurrentPosition();
    const Position b = render.CurrentPosition();
    run.positionsAgree = run.positionsAgree && frames == length && a.order == b.order &&
                         a.row == b.row && a.tick == b.tick;
    run.frames += frames;
    if (state[0].restart && state[0].sample != nullptr)
      run.restarts.push_back({run.ticks, state[0]});
  }
  FreeModule(module);
  return run;
}

// The voices a card plays itself follow the song as Render does, and say
// where each note starts: on its row's tick, at its sample offset.
TEST(PlayTick, VoicesFollowTheSongAndStartNotesAtTheirOffsets) {
  // Speed 6: row r starts on tick 6r. O20 starts 2000h frames in, O00
  // recalls it, a plain note at 0.
  const VoiceRun run = PlayTicks(musicgen::WriteS3m(OffsetCutDelayLoop()), 6 * 8);
  EXPECT_TRUE(run.positionsAgree);
  ASSERT_GE(run.restarts.size(), 3u);
  EXPECT_EQ(run.restarts[0].first, 0u);
  EXPECT_EQ(run.restarts[0].second.offset, 0x2000u);
  EXPECT_EQ(run.restarts[1].first, 12u);
  EXPECT_EQ(run.restarts[1].second.offset, 0x6000u);
  EXPECT_EQ(run.restarts[2].first, 24u);
  EXPECT_EQ(run.restarts[2].second.offset, 0x6000u) << "O00 recalls the last offset";
  // C-4 plays the sample at its own 8363 Hz (8 fraction bits).
  EXPECT_NEAR(run.restarts[0].second.frequency / 256.0, 8363, 8363 * 0.002);
  EXPECT_GT(run.restarts[0].second.volume, 0u);

  const VoiceRun shipped = PlayTicks(Shipped(), 50 * 60);
  EXPECT_TRUE(shipped.positionsAgree);
  EXPECT_EQ(shipped.ticks, 50u * 60u);
}

}  // namespace
}  // namespace invtro::s3m::test
