// Structurally valid modules, made by the project's S3M writer from a
// random stream the input seeds (so that every input, short ones too, is a
// whole song): valid notes (and a few invalid ones) with random effects and
// parameters, samples at extreme c2spd, pattern loops, jumps, breaks and
// delays, then played with the mix and tick by tick for the UltraSound.
// Mutated files rarely get past the loader with a song worth playing; these
// always do. The loader must take every one, the player must stay inside
// its patterns and must neither trap nor read outside its blocks, and every
// block must come back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "fuzz/counting_malloc.hpp"
#include "kit/s3m/s3m_module.hpp"
#include "kit/s3m/s3m_player.hpp"
#include "musicgen/s3m_writer.hpp"

namespace {

using invtro::musicgen::S3mCell;
using invtro::musicgen::S3mModule;
using invtro::musicgen::S3mPattern;
using invtro::musicgen::S3mSample;

// splitmix64 over the input's hash: the decisions a module is made of.
class Dice {
 public:
  Dice(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 0x100000001B3ull;
  }
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  bool ConsumeBool() { return (Next() & 1) != 0; }
  template <typename T>
  T ConsumeIntegral() {
    return static_cast<T>(Next());
  }
  template <typename T>
  T ConsumeIntegralInRange(T low, T high) {
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    return static_cast<T>(static_cast<std::uint64_t>(low) + Next() % (span + 1));
  }
  template <typename T, std::size_t kSize>
  T PickValueInArray(const T (&values)[kSize]) {
    return values[Next() % kSize];
  }
  template <typename T>
  T PickValueInArray(std::initializer_list<T> values) {
    return *(values.begin() + Next() % values.size());
  }

 private:
  std::uint64_t state_ = 0xCBF29CE484222325ull;
};

S3mCell Fx(char command, std::uint8_t info) {
  S3mCell c;
  c.command = invtro::musicgen::Command(command);
  c.info = info;
  return c;
}

std::uint32_t PickC2spd(Dice& in) {
  static constexpr std::uint32_t kEnds[] = {0,        1,        1023,       1024,     8363,
                                            65535,    65536,    0x200000,   0x200000, 0x3FFFFF,
                                            0x400000, 1u << 31, 0xFFFFFFFFu};
  if (in.ConsumeBool()) return in.PickValueInArray(kEnds);
  return in.ConsumeIntegral<std::uint32_t>();
}

S3mSample MakeSample(Dice& in) {
  S3mSample s;
  const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 300);
  for (std::size_t i = 0; i < length; ++i) {
    s.data.push_back(static_cast<std::int16_t>((i * 2654435761u) >> 16));
  }
  s.eightBit = in.ConsumeBool();
  s.loop = in.ConsumeBool();
  s.loopStart = in.ConsumeIntegralInRange<std::uint32_t>(0, 320);
  s.loopEnd = in.ConsumeIntegralInRange<std::uint32_t>(0, 320);
  s.volume = in.ConsumeIntegralInRange<std::uint8_t>(0, 80);
  s.c2spd = PickC2spd(in);
  return s;
}

// Effects weighted towards the ones that move pitch or the song's place.
std::uint8_t PickCommand(Dice& in) {
  static constexpr char kFavourites[] = "BCEFGHJKLOQSSSTU";
  if (in.ConsumeBool()) return invtro::musicgen::Command(in.PickValueInArray(kFavourites));
  return in.ConsumeIntegralInRange<std::uint8_t>(0, 27);
}

std::uint8_t PickInfo(Dice& in, std::uint8_t command) {
  if (command == invtro::musicgen::Command('S') && in.ConsumeBool()) {
    static constexpr std::uint8_t kKinds[] = {0xB0, 0xB0, 0xB0, 0xE0, 0xD0, 0xC0, 0x20, 0x10};
    return static_cast<std::uint8_t>(in.PickValueInArray(kKinds) |
                                     in.ConsumeIntegralInRange<std::uint8_t>(0, 15));
  }
  static constexpr std::uint8_t kEnds[] = {0x00, 0x01, 0x0F, 0x10, 0xDF, 0xE0,
                                           0xEF, 0xF0, 0xFF, 0xFF, 0xFF};
  if (in.ConsumeBool()) return in.PickValueInArray(kEnds);
  return in.ConsumeIntegral<std::uint8_t>();
}

S3mCell MakeCell(Dice& in, std::size_t samples) {
  S3mCell c;
  const int what = in.ConsumeIntegralInRange(0, 15);
  if (what < 6) return c;
  if ((what & 1) != 0) {
    const int kind = in.ConsumeIntegralInRange(0, 15);
    if (kind == 0) {
      c.note = invtro::musicgen::kNoteCut;
    } else if (kind == 1) {
      c.note = in.ConsumeIntegral<std::uint8_t>();  // anything, octave 15 included
    } else {
      // The ends of the range often: the top octave is where an arpeggio
      // leaves the note table.
      const int octave =
          in.ConsumeBool() ? (in.ConsumeBool() ? 9 : 0) : in.ConsumeIntegralInRange(0, 9);
      c.note = static_cast<std::uint8_t>(octave << 4 | in.ConsumeIntegralInRange(0, 11));
    }
    c.instrument =
        in.ConsumeIntegralInRange<std::uint8_t>(0, static_cast<std::uint8_t>(samples + 1));
  }
  if ((what & 2) != 0) c.volume = in.ConsumeIntegral<std::uint8_t>();
  if ((what & 4) != 0 || what >= 12) {
    c.command = PickCommand(in);
    c.info = PickInfo(in, c.command);
  }
  return c;
}

S3mModule MakeModule(Dice& in) {
  S3mModule m;
  const auto channels = in.ConsumeIntegralInRange<std::size_t>(1, 8);
  for (std::size_t c = 0; c < channels; ++c) {
    m.channelPan.push_back(in.ConsumeIntegralInRange<std::uint8_t>(0, 15));
  }
  const auto samples = in.ConsumeIntegralInRange<std::size_t>(1, 4);
  for (std::size_t i = 0; i < samples; ++i) m.samples.push_back(MakeSample(in));
  m.initialSpeed = in.ConsumeIntegralInRange<std::uint8_t>(1, 8);
  m.initialTempo = in.ConsumeIntegralInRange<std::uint8_t>(32, 255);
  m.globalVolume = in.ConsumeIntegralInRange<std::uint8_t>(0, 64);
  m.stereo = in.ConsumeBool();
  m.signedSamples = in.ConsumeBool();
  m.flags =
      static_cast<std::uint16_t>((in.ConsumeBool() ? 0x10 : 0) | (in.ConsumeBool() ? 0x40 : 0));
  // Scream Tracker's own (16-bit c2spd) or another tracker's (32 bits).
  m.trackerVersion = in.ConsumeBool() ? 0x1320 : 0x2000;
  const auto patterns = in.ConsumeIntegralInRange<std::size_t>(1, 4);
  for (std::size_t p = 0; p < patterns; ++p) {
    S3mPattern pattern;
    pattern.rows.assign(invtro::musicgen::kRowsPerPattern, std::vector<S3mCell>(channels));
    // Cells land on a few rows, the last ones above all, where loops and
    // jumps end.
    const int events = in.ConsumeIntegralInRange(0, 48);
    for (int e = 0; e < events; ++e) {
      const int row =
          in.ConsumeBool() ? in.ConsumeIntegralInRange(56, 63) : in.ConsumeIntegralInRange(0, 63);
      const auto channel = in.ConsumeIntegralInRange<std::size_t>(0, channels - 1);
      pattern.rows[static_cast<std::size_t>(row)][channel] = MakeCell(in, samples);
    }
    // Pattern loops ending on the last rows, on several channels with
    // counts of their own, and jumps and breaks among them.
    const int loops = in.ConsumeIntegralInRange(0, 3);
    for (int l = 0; l < loops; ++l) {
      const auto channel = in.ConsumeIntegralInRange<std::size_t>(0, channels - 1);
      S3mCell& start = pattern.rows[in.ConsumeIntegralInRange<std::size_t>(0, 63)][channel];
      if (in.ConsumeBool()) start = Fx('S', 0xB0);
      const std::size_t row = in.ConsumeBool() ? 63 : in.ConsumeIntegralInRange<std::size_t>(0, 63);
      pattern.rows[row][channel] =
          Fx('S', static_cast<std::uint8_t>(0xB0 | in.ConsumeIntegralInRange(1, 4)));
    }
    const int jumps = in.ConsumeIntegralInRange(0, 2);
    for (int j = 0; j < jumps; ++j) {
      const auto channel = in.ConsumeIntegralInRange<std::size_t>(0, channels - 1);
      pattern.rows[in.ConsumeIntegralInRange<std::size_t>(0, 63)][channel] =
          Fx(in.PickValueInArray({'B', 'C', 'S'}), in.ConsumeIntegral<std::uint8_t>());
    }
    m.patterns.push_back(pattern);
  }
  const auto orders = in.ConsumeIntegralInRange<std::size_t>(1, 8);
  for (std::size_t i = 0; i < orders; ++i) {
    const int kind = in.ConsumeIntegralInRange(0, 9);
    m.orders.push_back(kind == 0   ? std::uint8_t{254}
                       : kind == 1 ? in.ConsumeIntegral<std::uint8_t>()  // a missing pattern too
                                   : in.ConsumeIntegralInRange<std::uint8_t>(
                                         0, static_cast<std::uint8_t>(patterns - 1)));
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace invtro::s3m;
  Dice in(data, size);
  const S3mModule made = MakeModule(in);
  const std::vector<std::uint8_t> file = invtro::musicgen::WriteS3m(made);
  static invtro::fuzz::CountingMalloc blocks;
  const Allocator allocator = blocks.Get();
  static Module module;
  const LoadResult result =
      LoadModule(file.data(), static_cast<std::uint32_t>(file.size()), allocator, module);
  if (!result.ok()) std::abort();  // the writer's files are all valid
  // Mostly the lowest rate, where a tick is cheapest to mix.
  const std::uint32_t rate =
      in.ConsumeIntegralInRange(0, 7) != 0 ? 8000 : in.ConsumeIntegralInRange(8000u, 65535u);
  static Player player;
  player.Start(module, rate);
  static std::int16_t frames[2 * 2048];
  // About 1500 ticks, a piece ending just past each tick's start, the
  // song's place checked after each.
  for (int tick = 0; tick < 1500; ++tick) {
    const std::uint32_t n = player.FramesToNextTick() + 1;
    player.Render(frames, n < 2048 ? n : 2048);
    const Position at = player.CurrentPosition();
    if (at.row >= kRowsPerPattern || (module.orderCount != 0 && at.order >= module.orderCount)) {
      std::abort();
    }
  }
  auto* bytes = reinterpret_cast<std::uint8_t*>(frames);
  player.Start(module, 22222);
  for (int i = 0; i < 64; ++i) player.RenderMonoUnsigned8(bytes, 333);
  // The same song tick by tick for a card that plays the samples itself:
  // each voice names one of the module's samples, from inside it.
  player.Start(module, rate);
  static VoiceState voices[kMaxChannels];
  for (int tick = 0; tick < 1500 && player.PlayTick(voices) != 0; ++tick) {
    for (std::uint32_t c = 0; c < player.ChannelCount(); ++c) {
      const VoiceState& voice = voices[c];
      if (voice.sample == nullptr) continue;
      const auto index = static_cast<std::size_t>(voice.sample - module.samples);
      if (index >= module.sampleCount || voice.sample->data == nullptr ||
          (voice.restart && voice.offset >= voice.sample->length)) {
        std::abort();
      }
    }
  }
  FreeModule(module);
  if (blocks.live() != 0) std::abort();
  return 0;
}
