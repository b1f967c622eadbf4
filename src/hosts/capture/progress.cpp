/*
 * Turns frame counts and a speed into one status line and writes it over the last one.
 * DrawProgressBar gets its text from FormatProgress, which leaves the speed part to Speed. Nothing
 * is kept between calls.
 */
#include "hosts/capture/progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace invtro {
namespace {

constexpr int kBarCells = 20;
constexpr std::size_t kLineWidth = 79;  // fits an 80-column terminal without wrapping
constexpr double kRealTimeFps = 70.0;

std::string Speed(double framesPerSecond) {
  char text[48];
  // Catches zero, negative, infinite and NaN speeds, which have no meaningful figure to print.
  if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0) return "-- fps";
  std::snprintf(text, sizeof text, "%.0f fps (%.1fx)", framesPerSecond,
                framesPerSecond / kRealTimeFps);
  return text;
}

}  // namespace

std::string FormatProgress(std::uint64_t framesDone, std::uint64_t framesTotal,
                           double framesPerSecond) {
  char text[160];
  if (framesTotal == 0) {
    std::snprintf(text, sizeof text, "frame %llu  %s", static_cast<unsigned long long>(framesDone),
                  Speed(framesPerSecond).c_str());
    return text;
  }
  // Without this cap a count past the total would make the dash count below negative and wrap the
  // unsigned frames left.
  const std::uint64_t done = std::min(framesDone, framesTotal);
  const double fraction = static_cast<double>(done) / static_cast<double>(framesTotal);
  // Cut, not rounded: 1399 of 1400 gives 19 cells and 99%, so the bar fills only at the end.
  const int filled = static_cast<int>(fraction * kBarCells);
  std::string bar(std::size_t(filled), '#');
  bar.append(std::size_t(kBarCells - filled), '-');
  std::string left;
  if (std::isfinite(framesPerSecond) && framesPerSecond > 0) {
    // Rounded up: 700 frames left at 200 fps is 3.5 s, shown as 0:04.
    const auto seconds = static_cast<unsigned long long>(
        std::ceil(static_cast<double>(framesTotal - done) / framesPerSecond));
    char eta[40];
    std::snprintf(eta, sizeof eta, "  %llu:%02llu left", seconds / 60, seconds % 60);
    left = eta;
  }
  std::snprintf(text, sizeof text, "[%s] %3d%%  frame %llu/%llu  %s%s", bar.c_str(),
                static_cast<int>(fraction * 100), static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(framesTotal), Speed(framesPerSecond).c_str(),
                left.c_str());
  return text;
}

void DrawProgressBar(std::ostream& out, std::uint64_t framesDone, std::uint64_t framesTotal,
                     double framesPerSecond) {
  std::string line = FormatProgress(framesDone, framesTotal, framesPerSecond);
  // A line already this long goes out whole, neither padded nor cut.
  if (line.size() < kLineWidth) line.append(kLineWidth - line.size(), ' ');
  out << '\r' << line << std::flush;
}

}  // namespace invtro
