/*
 * Plays one module through the project's player and through libopenmpt and boils the two signals
 * down to a few figures. CompareWithOpenMpt loads the file, renders both sides in lockstep into
 * buffers of equal length and notes the first tick whose position differs. Only when rendering is
 * over are the buffers measured: LoudnessDb gives a level per window and side, and SpectrumAt, by
 * way of Fft, gives pitch and octave bands of the mono mix. The CountingAllocator functions supply
 * the loader's memory and keep count of it.
 */
#include "kit/s3m/openmpt_compare.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <libopenmpt/libopenmpt.hpp>

#include "kit/s3m/s3m_player.hpp"

namespace invtro::s3m::test {
namespace {

// The context set here comes back as the first argument of both callbacks, which are static and
// find their object through it. The CountingAllocator must therefore outlive each block taken
// through the result.
Allocator ForThis(CountingAllocator* self, void* (*allocate)(void*, std::uint32_t),
                  void (*release)(void*, void*)) {
  Allocator a;
  a.allocate = allocate;
  a.release = release;
  a.context = self;
  return a;
}

using Signal = std::vector<std::int16_t>;  // interleaved stereo

// 10 ms windows; loudness as RMS in dB, with a floor of -50 dBFS so that
// the near-silent tails of notes weigh little.
std::vector<double> LoudnessDb(const Signal& s, std::uint32_t rate, int side) {
  // Counted in frames, not values: at 22000 Hz a window is 220 frames, or 440 interleaved values.
  const std::size_t window = rate / 100;
  std::vector<double> out;
  // A tail shorter than a window is dropped: 500 frames at 22000 Hz give two windows.
  for (std::size_t start = 0; (start + window) * 2 <= s.size(); start += window) {
    double sum = 0;
    for (std::size_t i = start; i < start + window; ++i) {
      const double v = s[2 * i + side];
      sum += v * v;
    }
    const double rms = std::sqrt(sum / static_cast<double>(window));
    // The added 100 is the floor: silence gives 20*log10(100/32768), about -50.3 dB. An RMS of 10
    // against silence then differs by only 0.8 dB, still inside the tolerance.
    out.push_back(20 * std::log10((rms + 100.0) / 32768.0));
  }
  return out;
}

// In-place forward transform that halves its input again and again, so the size must be a power of
// two. The result is not scaled by the size.
void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Puts the input into bit-reversed order. j counts up with the carry running from the top bit
  // down: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    // Without the test each pair would be swapped twice and end up where it began.
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of len / 2 into one of len, and wk steps round the
  // circle by w from one k to the next.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> w(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

struct Spectrum {
  double rmsDb = -200;
  double peakHz = 0;
  bool clearPeak = false;  // no other peak within 6 dB of it: two tones as loud have no one pitch
  std::vector<double> bandsDb;  // octave bands from 55 Hz, relative to the strongest
};

// Frames of signal per spectrum; the rest up to kSpectrumPadded stays zero. The padding sets the
// bins closer, 5.4 Hz apart instead of 21.5 at 22000 Hz, and keeps the size a power of two for
// Fft.
constexpr std::size_t kSpectrumWindow = 1024;
constexpr std::size_t kSpectrumPadded = 4096;

// The caller must make sure that kSpectrumWindow frames exist from `start` on.
Spectrum SpectrumAt(const Signal& s, std::size_t start, std::uint32_t rate) {
  std::vector<std::complex<double>> a(kSpectrumPadded);
  double sum = 0;
  for (std::size_t i = 0; i < kSpectrumWindow; ++i) {
    const double v = (s[2 * (start + i)] + s[2 * (start + i) + 1]) / 2.0;
    sum += v * v;
    // The taper keeps the window's hard edges from smearing a tone over distant bins. The RMS is
    // summed before it, so the taper does not lower the level.
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / kSpectrumWindow);
    a[i] = v * hann;
  }
  Fft(a);
  Spectrum out;
  // The tiny addend keeps the logarithm finite: silence comes out as -240 dB.
  out.rmsDb = 20 * std::log10(std::sqrt(sum / kSpectrumWindow) / 32768.0 + 1e-12);
  std::vector<double> power(kSpectrumPadded / 2);
  for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(a[k]);
  const double binHz = static_cast<double>(rate) / kSpectrumPadded;
  // Bin 0, the constant offset, is no candidate, and the search stops one bin early so that the
  // peak has a neighbour on both sides.
  std::size_t peak = 1;
  for (std::size_t k = 2; k + 1 < power.size(); ++k) {
    if (power[k] > power[peak]) peak = k;
  }
  // A parabola through the log magnitudes around the peak.
  const double l = std::log(power[peak - 1] + 1e-30);
  const double c = std::log(power[peak] + 1e-30);
  const double r = std::log(power[peak + 1] + 1e-30);
  // The vertex of the parabola in bins from the peak, leaning to the higher neighbour: l = -1, c =
  // 0, r = -3 gives -0.25.
  const double shift = 0.5 * (l - r) / (l - 2 * c + r);
  out.peakHz = (static_cast<double>(peak) + shift) * binHz;
  double second = 0;
  for (std::size_t k = 2; k + 1 < power.size(); ++k) {
    const bool localMax = power[k] >= power[k - 1] && power[k] >= power[k + 1];
    const double apart =
        std::abs(static_cast<double>(k) - static_cast<double>(peak)) / static_cast<double>(peak);
    // Within 3% of the peak's frequency a bump counts as part of the peak: for a peak at bin 200,
    // rivals above it start at bin 207.
    if (localMax && apart > 0.03) second = std::max(second, power[k]);
  }
  // A quarter of the power is 6 dB down.
  out.clearPeak = second < power[peak] / 4;
  // Octave bands from 55 Hz up to the Nyquist frequency.
  double strongest = 0;
  for (std::size_t k = 0; k < power.size(); ++k) {
    const double hz = static_cast<double>(k) * binHz;
    if (hz < 55) continue;
    // Band 0 is 55 to 110 Hz; 500 Hz lands in band 3. Anything lower was skipped above, as its
    // logarithm would be negative and the index is unsigned.
    const auto band = static_cast<std::size_t>(std::log2(hz / 55));
    if (out.bandsDb.size() <= band) out.bandsDb.resize(band + 1, 0.0);
    out.bandsDb[band] += power[k];
  }
  for (double band : out.bandsDb) strongest = std::max(strongest, band);
  for (double& band : out.bandsDb) band = 10 * std::log10((band + 1e-30) / (strongest + 1e-30));
  return out;
}

}  // namespace

Allocator CountingAllocator::Get() {
  return ForThis(this, &CountingAllocator::Allocate, &CountingAllocator::Release);
}

void* CountingAllocator::Allocate(void* self, std::uint32_t bytes) {
  auto* me = static_cast<CountingAllocator*>(self);
  // handedOut_ does not fall on release, so the budget caps the sum of all requests, not what is
  // held at one time. A refused request changes no counter.
  if (me->handedOut_ + bytes > me->budget_) return nullptr;
  me->handedOut_ += bytes;
  ++me->live_;
  return std::malloc(bytes);
}

void CountingAllocator::Release(void* self, void* block) {
  --static_cast<CountingAllocator*>(self)->live_;
  std::free(block);
}

std::string Comparison::Summary() const {
  char text[400];
  std::snprintf(text, sizeof text,
                "%u ticks, timing %s; loudness: %u windows, %.1f%% within %.1f dB, worst %.2f dB; "
                "pitch: %u windows, %.1f%% within %.0f cents, worst %.1f cents; bands: %u windows, "
                "%.1f%% within %.0f dB, worst %.1f dB",
                ticks, timingMismatch.empty() ? "same" : timingMismatch.c_str(), loudnessWindows,
                100 * loudnessWithinShare, kLoudnessToleranceDb, worstLoudnessDb, pitchWindows,
                100 * pitchWithinShare, kPitchToleranceCents, worstPitchCents, bandWindows,
                100 * bandWithinShare, kBandToleranceDb, worstBandDb);
  return text;
}

Comparison CompareWithOpenMpt(const std::vector<std::uint8_t>& file, std::uint32_t rate,
                              std::uint32_t ticks) {
  Comparison result;
  CountingAllocator allocator;
  Module module;
  const LoadResult loaded =
      LoadModule(file.data(), static_cast<std::uint32_t>(file.size()), allocator.Get(), module);
  if (!loaded.ok()) {
    // A refused file is reported as a timing mismatch, with `ticks` and the shares left at 0.
    result.timingMismatch = std::string("our loader refused it: ") + loaded.reason;
    return result;
  }
  Player player;
  player.Start(module, rate);

  openmpt::module reference(file);
  // Repeats without end, so that the reference keeps delivering when `ticks` outlasts the song.
  reference.set_repeat_count(-1);
  // No interpolation and, below, no volume ramping, so that smoothing on libopenmpt's side is not
  // measured as a difference.
  reference.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  reference.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
  reference.ctl_set_integer("dither", 0);  // its noise would blur quiet windows

  Signal ours;
  Signal theirs;
  for (std::uint32_t t = 0; t < ticks; ++t) {
    // The first frame starts the tick; the rest of it follows.
    const std::size_t at = ours.size();
    ours.resize(at + 2);
    player.Render(ours.data() + at, 1);
    // Asked only once the tick has begun: with 439 frames left after the first, the tick is 440
    // long. libopenmpt is asked for the same number, so both buffers share the offset `at`.
    const std::uint32_t frames = 1 + player.FramesToNextTick();
    ours.resize(at + 2 * frames);
    player.Render(ours.data() + at + 2, frames - 1);
    theirs.resize(at + 2 * frames);
    reference.read_interleaved_stereo(static_cast<std::int32_t>(rate), frames, theirs.data() + at);
    const Position p = player.CurrentPosition();
    const auto order = static_cast<std::uint32_t>(reference.get_current_order());
    const auto row = static_cast<std::uint32_t>(reference.get_current_row());
    if (result.timingMismatch.empty() && (p.order != order || p.row != row)) {
      char text[160];
      std::snprintf(text, sizeof text, "differs at tick %u: ours %u/%u, libopenmpt %u/%u", t,
                    p.order, p.row, order, row);
      result.timingMismatch = text;
    }
  }
  result.ticks = ticks;
  // The player reads from the module, so it is freed only after the last Render.
  FreeModule(module);

  if (std::getenv("S3M_RAW") != nullptr) {
    FILE* f = std::fopen("/tmp/s3m_ours.raw", "wb");
    std::fwrite(ours.data(), 2, ours.size(), f);
    std::fclose(f);
    f = std::fopen("/tmp/s3m_theirs.raw", "wb");
    std::fwrite(theirs.data(), 2, theirs.size(), f);
    std::fclose(f);
  }
  if (std::getenv("S3M_DUMP") != nullptr) {
    const auto al = LoudnessDb(ours, rate, 0), bl = LoudnessDb(theirs, rate, 0);
    const auto ar = LoudnessDb(ours, rate, 1), br = LoudnessDb(theirs, rate, 1);
    for (std::size_t w = 0; w < al.size(); ++w) {
      double pa = 0, pb = 0;
      // The last windows have too few frames after them for a spectrum and show 0 Hz.
      if ((w * (rate / 100) + kSpectrumWindow) * 2 <= ours.size()) {
        pa = SpectrumAt(ours, w * (rate / 100), rate).peakHz;
        pb = SpectrumAt(theirs, w * (rate / 100), rate).peakHz;
      }
      std::fprintf(stderr, "DUMP %4zu L %7.2f %7.2f R %7.2f %7.2f  Hz %8.1f %8.1f\n", w, al[w],
                   bl[w], ar[w], br[w], pa, pb);
    }
  }
  std::uint32_t loudWithin = 0;
  for (int side = 0; side < 2; ++side) {
    const auto a = LoudnessDb(ours, rate, side);
    const auto b = LoudnessDb(theirs, rate, side);
    for (std::size_t w = 0; w < a.size(); ++w) {
      const double d = std::abs(a[w] - b[w]);
      result.worstLoudnessDb = std::max(result.worstLoudnessDb, d);
      if (d <= kLoudnessToleranceDb) ++loudWithin;
    }
    // Counts one side only, hence the factor 2 in the share: 100 windows with 190 hits over both
    // sides give 0.95.
    result.loudnessWindows = static_cast<std::uint32_t>(a.size());
  }
  result.loudnessWithinShare =
      result.loudnessWindows == 0 ? 1.0 : loudWithin / (2.0 * result.loudnessWindows);

  std::uint32_t pitchWithin = 0;
  std::uint32_t bandWithin = 0;
  std::uint32_t measured = 0;
  std::uint32_t pitched = 0;
  const std::size_t hop = rate / 100;
  // Spectra start every 10 ms but span 1024 frames, so at common rates they overlap.
  for (std::size_t start = 0; (start + kSpectrumWindow) * 2 <= ours.size(); start += hop) {
    const Spectrum a = SpectrumAt(ours, start, rate);
    const Spectrum b = SpectrumAt(theirs, start, rate);
    // Skipped only when both are quiet; a note that one player alone sounds still counts.
    if (b.rmsDb < -45 && a.rmsDb < -45) continue;  // too quiet to have a pitch
    ++measured;
    if (a.clearPeak || b.clearPeak) {
      ++pitched;
      // An octave is 1200 cents: 444 Hz against 440 Hz is 15.7 cents, just outside the tolerance.
      const double cents = std::abs(1200 * std::log2(a.peakHz / b.peakHz));
      result.worstPitchCents = std::max(result.worstPitchCents, cents);
      if (cents <= kPitchToleranceCents) ++pitchWithin;
    }
    double worstBand = 0;
    // Both spectra have the same number of bands, since it depends only on the rate.
    for (std::size_t k = 0; k < a.bandsDb.size(); ++k) {
      // A band 30 dB under the strongest in both signals is too faint to matter.
      if (a.bandsDb[k] < -30 && b.bandsDb[k] < -30) continue;
      worstBand = std::max(worstBand, std::abs(a.bandsDb[k] - b.bandsDb[k]));
    }
    result.worstBandDb = std::max(result.worstBandDb, worstBand);
    if (worstBand <= kBandToleranceDb) ++bandWithin;
  }
  // Can be smaller than bandWindows: a window also needs a clear peak in at least one of the
  // signals.
  result.pitchWindows = pitched;
  result.bandWindows = measured;
  result.pitchWithinShare = pitched == 0 ? 1.0 : static_cast<double>(pitchWithin) / pitched;
  result.bandWithinShare = measured == 0 ? 1.0 : static_cast<double>(bandWithin) / measured;
  return result;
}

}  // namespace invtro::s3m::test
