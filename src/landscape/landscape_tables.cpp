// The start-up half of the landscape: the sine and cosine tables and the two
// colour ramps. This is the only place the landscape touches floating point;
// the constants 3.141592 and 3.14 (not pi) and the order of the operations are
// what give the tables their exact bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "landscape/landscape.hpp"

namespace invtro {
namespace {

std::uint8_t RoundToByte(double value) {
  return static_cast<std::uint8_t>(std::lround(value));
}

// Rounded first, offset after: the offset is a whole number, so the two only
// differ on a tie, and no entry comes near one.
std::uint8_t RoundPlus(double value, int offset) {
  return static_cast<std::uint8_t>(std::lround(value) + offset);
}

void BuildShadeRuns(LandscapeTables& tables) {
  const auto& shade = tables.ShadeTable;
  for (std::size_t j = 0; j < tables.ShadeRunStep1.size(); ++j) {
    tables.ShadeRunStep1[j] = shade[j % 256];
    tables.ShadeRunStep3[j] = shade[(3 * j) % 256];
  }
  for (std::size_t r = 0; r < tables.ShadeRunStep4.size(); ++r) {
    for (std::size_t j = 0; j < tables.ShadeRunStep4[r].size(); ++j) {
      tables.ShadeRunStep4[r][j] = shade[(4 * j + r) % 256];
    }
  }
}

}  // namespace

void BuildLandscapeTables(LandscapeTables& tables, VirtualPc& pc) {
  for (int i = 0; i < 256; ++i) {
    const double angle = 2.0 * i * 3.141592 / 256.0;
    tables.ShadeTable[static_cast<std::size_t>(i)] = RoundToByte((std::cos(angle) + 2.0) * 15.0);
  }
  for (int i = 0; i <= 200; ++i) {
    const double angle = i / 255.0 * 3.14;
    const auto at = static_cast<std::size_t>(i);
    tables.RowArchWide[at] = RoundPlus(std::sin(angle) * 127.0, 128);
    tables.RowArchNarrow[at] = RoundPlus(std::sin(angle) * 56.0, 60);
  }
  for (int i = 0; i <= 256; ++i) {
    const auto at = static_cast<std::size_t>(i);
    tables.EdgeWaveSin[at] = RoundPlus(std::sin(8.0 * i * 3.141592 / 256.0) * 10.0, 10);
    tables.EdgeWaveCos[at] = RoundPlus(std::cos(16.0 * i * 3.141592 / 256.0) * 5.0, 5);
  }
  BuildShadeRuns(tables);

  // Interleaved, landscape colour first: entry 128 is written by both ramps
  // and must end with the bar colour of v = 224.
  for (int v = 128; v <= 224; ++v) {
    const double landscape = std::cos(v / 15.0 + 0.54);
    SetDacEntry(pc, static_cast<std::uint8_t>(v), 0, RoundToByte(30.0 * landscape + 30.0),
                RoundToByte(25.0 * landscape + 30.0));
    const double bar = std::cos(v / 15.0);
    SetDacEntry(pc, static_cast<std::uint8_t>(v - 96), RoundToByte(25.0 * bar + 30.0), 0,
                RoundToByte(25.0 * bar + 35.0));
  }
}

}  // namespace invtro
