#include "synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace invtro::musicgen {
namespace {

constexpr double kRate = 22050.0;  // every sample is synthesised at this rate
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kMiddleC = 261.6255653005986;  // C-4 at A-4 = 440 Hz

using Signal = std::vector<double>;

int Frames(double seconds) {
  return static_cast<int>(std::lround(seconds * kRate));
}

// The rate at which a sample holding a tone of `pitchHz` plays C-4.
std::uint32_t C2SpdFor(double pitchHz) {
  return static_cast<std::uint32_t>(std::lround(kMiddleC * kRate / pitchHz));
}

// A small fixed-seed generator: the same noise on every run and machine.
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_ = 0x2545F491u;
};

// A second-order low-pass response at harmonic frequency `hz`.
double LowPass(double hz, double cutoffHz, double q) {
  const double x = hz / cutoffHz;
  return 1.0 / std::sqrt((1.0 - x * x) * (1.0 - x * x) + (x / q) * (x / q));
}

// Sums harmonics h = 1.. of `pitchHz` below Nyquist; gain(h, t) weighs each.
Signal Additive(double pitchHz, int frames, const std::function<double(int, double)>& gain) {
  Signal out(static_cast<std::size_t>(frames), 0.0);
  const int harmonics = static_cast<int>((kRate / 2.0 - 1.0) / pitchHz);
  for (int h = 1; h <= harmonics; ++h) {
    const double step = kTwoPi * pitchHz * h / kRate;
    for (int n = 0; n < frames; ++n) {
      const double t = n / kRate;
      const double g = gain(h, t);
      if (g != 0.0) out[static_cast<std::size_t>(n)] += g * std::sin(step * n);
    }
  }
  return out;
}

void AddInto(Signal& into, const Signal& from, double scale) {
  for (std::size_t i = 0; i < into.size() && i < from.size(); ++i) into[i] += scale * from[i];
}

// Scales to the given peak (of full scale) and converts to 16 bits.
std::vector<std::int16_t> ToPcm(const Signal& signal, double peak) {
  double most = 0.0;
  for (double v : signal) most = std::max(most, std::abs(v));
  const double scale = most > 0.0 ? peak * 32767.0 / most : 0.0;
  std::vector<std::int16_t> out;
  out.reserve(signal.size());
  for (double v : signal) {
    out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v * scale, -32767.0, 32767.0))));
  }
  return out;
}

// A smooth 0..1 rise over [0, length).
double Rise(double t, double length) {
  if (t >= length) return 1.0;
  const double s = std::sin(0.5 * std::numbers::pi * t / length);
  return s * s;
}

// Sawtooth harmonics fall as 1/h; odd-only harmonics make a square.
double Saw(int h) {
  return 1.0 / h;
}
double Square(int h) {
  return h % 2 == 1 ? 1.0 / h : 0.0;
}

S3mSample Sample(const char* name, Signal signal, double pitchHz, std::uint8_t volume) {
  S3mSample sample;
  sample.name = name;
  sample.data = ToPcm(signal, 0.95);
  sample.c2spd = C2SpdFor(pitchHz);
  sample.volume = volume;
  return sample;
}

void SetLoop(S3mSample& sample, int start, int end) {
  sample.loop = true;
  sample.loopStart = static_cast<std::uint32_t>(start);
  sample.loopEnd = static_cast<std::uint32_t>(end);
}

// Band-limited noise shaping: a one-pole high-pass then a one-pole low-pass.
Signal FilteredNoise(int frames, double highPassHz, double lowPassHz, Noise& noise) {
  const double hp = std::exp(-kTwoPi * highPassHz / kRate);
  const double lp = 1.0 - std::exp(-kTwoPi * lowPassHz / kRate);
  Signal out(static_cast<std::size_t>(frames));
  double lastIn = 0.0;
  double high = 0.0;
  double low = 0.0;
  for (double& v : out) {
    const double in = noise.Next();
    high = hp * (high + in - lastIn);
    lastIn = in;
    low += lp * (high - low);
    v = low;
  }
  return out;
}

// Six detuned square waves, the classic metallic source of drum machine
// cymbals, high-passed twice so only the shimmer is left.
Signal Metal(int frames) {
  constexpr double kHz[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  Signal out(static_cast<std::size_t>(frames), 0.0);
  for (double hz : kHz) {
    for (int n = 0; n < frames; ++n) {
      const double phase = std::fmod(hz * 1.7 * n / kRate, 1.0);
      out[static_cast<std::size_t>(n)] += phase < 0.5 ? 1.0 : -1.0;
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    double last = 0.0;
    double high = 0.0;
    const double hp = std::exp(-kTwoPi * 6000.0 / kRate);
    for (double& v : out) {
      high = hp * (high + v - last);
      last = v;
      v = high;
    }
  }
  return out;
}

S3mSample Cymbal(const char* name, double decaySeconds, double lengthSeconds, double noiseMix) {
  const int frames = Frames(lengthSeconds);
  Noise noise;
  Signal metal = Metal(frames);
  const Signal hiss = FilteredNoise(frames, 7000.0, 10000.0, noise);
  double metalPeak = 0.0;
  for (double v : metal) metalPeak = std::max(metalPeak, std::abs(v));
  double hissPeak = 0.0;
  for (double v : hiss) hissPeak = std::max(hissPeak, std::abs(v));
  for (int n = 0; n < frames; ++n) {
    const double t = n / kRate;
    const auto i = static_cast<std::size_t>(n);
    const double mix = metal[i] / metalPeak * (1.0 - noiseMix) + hiss[i] / hissPeak * noiseMix;
    const double fadeOut = std::min(1.0, (lengthSeconds - t) / 0.02);
    metal[i] = mix * std::exp(-t / decaySeconds) * Rise(t, 0.0005) * fadeOut;
  }
  return Sample(name, metal, kMiddleC, 64);
}

}  // namespace

// A saw with a resonant filter that closes quickly after the attack: the
// plucky "squelch" of a synth bass. One-shot; the patterns cut its notes.
S3mSample MakeBass() {
  constexpr double kPitch = 110.0;
  constexpr double kLength = 0.9;
  const Signal tone = Additive(kPitch, Frames(kLength), [](int h, double t) {
    const double cutoff = 320.0 + 2600.0 * std::exp(-t / 0.07);
    const double body = h == 1 ? 1.6 : Saw(h);
    return body * LowPass(kPitch * h, cutoff, 2.2);
  });
  Signal out = tone;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double amp = (0.7 + 0.3 * std::exp(-t / 0.12)) * Rise(t, 0.003);
    const double fadeOut = std::min(1.0, (kLength - t) / 0.15);
    out[n] *= amp * fadeOut;
  }
  return Sample("Squelch bass", out, kPitch, 64);
}

// Three detuned saws, softly filtered, with a slow swell of brightness.
// Detuned by one cycle a second, so every partial repeats after exactly one
// second: that second is the loop.
S3mSample MakePad() {
  constexpr double kPitch = 262.0;
  const int loopFrames = Frames(1.0);
  const int attackFrames = Frames(0.4);
  const int frames = attackFrames + loopFrames;
  Signal out(static_cast<std::size_t>(frames), 0.0);
  for (double detune : {-1.0, 0.0, 1.0}) {
    const Signal voice = Additive(kPitch + detune, frames, [](int h, double t) {
      const double sweep = 1400.0 + 500.0 * std::cos(kTwoPi * t);
      return Saw(h) * LowPass(kPitch * h, sweep, 0.8);
    });
    AddInto(out, voice, 1.0);
  }
  // A quiet octave on top for air.
  const Signal air = Additive(2.0 * kPitch, frames, [](int h, double) {
    return Square(h) * LowPass(2.0 * kPitch * h, 2500.0, 0.7);
  });
  AddInto(out, air, 0.25);
  for (int n = 0; n < attackFrames; ++n) {
    out[static_cast<std::size_t>(n)] *= Rise(n / kRate, attackFrames / kRate);
  }
  S3mSample sample = Sample("Warm pad", out, kPitch, 64);
  SetLoop(sample, attackFrames, frames);
  return sample;
}

// A pulse-and-saw lead, bright at the attack and settling to a singing tone;
// the patterns add the vibrato. It is made near the pitch it plays at, so
// that transposing does not push its harmonics out of shape. Two voices two
// cycles a second apart make the half-second loop seamless.
S3mSample MakeLead() {
  constexpr double kPitch = 880.0;
  constexpr double kDetune = 2.0;
  const int loopFrames = Frames(0.5);
  const int attackFrames = Frames(0.25);
  const int frames = attackFrames + loopFrames;
  const auto gain = [](double pitch) {
    return [pitch](int h, double t) {
      const double cutoff = 3600.0 + 3000.0 * std::max(0.0, 1.0 - t / 0.25);
      const double wave = 0.6 * Square(h) + 0.4 * Saw(h);
      return wave * LowPass(pitch * h, cutoff, 1.0);
    };
  };
  Signal out = Additive(kPitch, frames, gain(kPitch));
  AddInto(out, Additive(kPitch + kDetune, frames, gain(kPitch + kDetune)), 0.6);
  for (int n = 0; n < attackFrames; ++n) {
    const double t = n / kRate;
    out[static_cast<std::size_t>(n)] *= Rise(t, 0.006) * (1.0 + 0.25 * (1.0 - t / 0.25));
  }
  S3mSample sample = Sample("Singing lead", out, kPitch, 64);
  SetLoop(sample, attackFrames, frames);
  return sample;
}

// Harmonics that die away the faster the higher they are: a soft pluck.
S3mSample MakePluck() {
  constexpr double kPitch = 440.0;
  constexpr double kLength = 0.7;
  Signal out = Additive(kPitch, Frames(kLength), [](int h, double t) {
    return std::pow(h, -1.2) * std::exp(-t * (4.0 + 3.0 * h)) * Rise(t, 0.002);
  });
  for (std::size_t n = 0; n < out.size(); ++n) {
    out[n] *= std::min(1.0, (kLength - static_cast<double>(n) / kRate) / 0.05);
  }
  return Sample("Glass pluck", out, kPitch, 64);
}

// A sine that drops from 160 Hz to 45 Hz, with a short click on top,
// gently saturated for punch.
S3mSample MakeKick() {
  constexpr double kLength = 0.45;
  const int frames = Frames(kLength);
  Noise noise;
  Signal out(static_cast<std::size_t>(frames));
  double phase = 0.0;
  for (int n = 0; n < frames; ++n) {
    const double t = n / kRate;
    const double hz = 45.0 + 115.0 * std::exp(-t / 0.03);
    phase += kTwoPi * hz / kRate;
    const double body = std::sin(phase) * std::exp(-t / 0.2);
    const double click = noise.Next() * std::exp(-t / 0.0015) * 0.4;
    const double fadeOut = std::min(1.0, (kLength - t) / 0.05);
    out[static_cast<std::size_t>(n)] = std::tanh(1.8 * (body + click)) * fadeOut;
  }
  return Sample("Kick", out, kMiddleC, 64);
}

// Two damped tones for the drum shell and a burst of band-passed noise for
// the wires, saturated a little so that the short hit carries.
S3mSample MakeSnare() {
  constexpr double kLength = 0.36;
  const int frames = Frames(kLength);
  Noise noise;
  const Signal wires = FilteredNoise(frames, 1200.0, 7000.0, noise);
  double wiresPeak = 0.0;
  for (double v : wires) wiresPeak = std::max(wiresPeak, std::abs(v));
  Signal out(static_cast<std::size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    const double t = n / kRate;
    const double shell =
        (std::sin(kTwoPi * 185.0 * t) + 0.5 * std::sin(kTwoPi * 330.0 * t)) * std::exp(-t / 0.06);
    const double hiss = wires[static_cast<std::size_t>(n)] / wiresPeak * std::exp(-t / 0.11);
    const double fadeOut = std::min(1.0, (kLength - t) / 0.05);
    out[static_cast<std::size_t>(n)] =
        std::tanh(2.2 * (0.6 * shell + 0.9 * hiss)) * Rise(t, 0.0008) * fadeOut;
  }
  return Sample("Snare", out, kMiddleC, 64);
}

S3mSample MakeClosedHat() {
  return Cymbal("Closed hat", 0.018, 0.09, 0.45);
}
S3mSample MakeOpenHat() {
  return Cymbal("Open hat", 0.11, 0.4, 0.45);
}
S3mSample MakeCrash() {
  return Cymbal("Crash", 0.5, 1.6, 0.65);
}

}  // namespace invtro::musicgen
