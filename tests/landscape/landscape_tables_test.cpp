#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "landscape/landscape.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

class LandscapeTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildLandscapeTables(tables, *pc); }

  std::unique_ptr<VirtualPc> pc = std::make_unique<VirtualPc>();
  LandscapeTables tables;
};

int Round(double value) {
  return static_cast<int>(std::lround(value));
}

TEST_F(LandscapeTablesTest, EveryEntryFollowsItsFormula) {
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tables.ShadeTable[static_cast<std::size_t>(i)],
              Round((std::cos(2.0 * i * 3.141592 / 256.0) + 2.0) * 15.0));
  }
  for (int i = 0; i <= 200; ++i) {
    SCOPED_TRACE(i);
    const double arch = std::sin(i / 255.0 * 3.14);
    EXPECT_EQ(tables.RowArchWide[static_cast<std::size_t>(i)], Round(arch * 127.0) + 128);
    EXPECT_EQ(tables.RowArchNarrow[static_cast<std::size_t>(i)], Round(arch * 56.0) + 60);
  }
  for (int i = 0; i <= 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tables.EdgeWaveSin[static_cast<std::size_t>(i)],
              Round(std::sin(8.0 * i * 3.141592 / 256.0) * 10.0) + 10);
    EXPECT_EQ(tables.EdgeWaveCos[static_cast<std::size_t>(i)],
              Round(std::cos(16.0 * i * 3.141592 / 256.0) * 5.0) + 5);
  }
}

// Values fixed independently of the formulas. The arch rows 23, 25, 44, 87
// (wide) and 32, 77 (narrow) are one higher with the exact value of pi, so
// they pin the constant 3.14 and the division by 255.
TEST_F(LandscapeTablesTest, TellingRows) {
  struct Row {
    std::size_t index;
    int shade, wide, narrow, edgeSin, edgeCos;  // -1: no such entry
  };
  const Row rows[] = {
      {0, 45, 128, 60, 10, 10},  {1, 45, 130, 61, 11, 10},   {2, 45, 131, 61, 12, 10},
      {8, 45, 140, 66, 17, 5},   {16, 44, 153, 71, 20, 0},   {23, -1, 163, -1, -1, -1},
      {25, -1, 166, -1, -1, -1}, {32, 41, 177, 81, 10, 10},  {44, -1, 193, -1, -1, -1},
      {48, 36, 199, 91, 0, 0},   {64, 30, 218, 100, 10, 10}, {77, -1, -1, 105, -1, -1},
      {87, -1, 239, -1, -1, -1}, {98, 19, 247, 112, 8, 10},  {128, 15, 255, 116, 10, 10},
      {200, 33, 208, 95, 17, 5}, {255, 45, -1, -1, 9, 10},   {256, -1, -1, -1, 10, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    if (row.shade >= 0) {
      EXPECT_EQ(tables.ShadeTable[row.index], row.shade);
    }
    if (row.wide >= 0) {
      EXPECT_EQ(tables.RowArchWide[row.index], row.wide);
    }
    if (row.narrow >= 0) {
      EXPECT_EQ(tables.RowArchNarrow[row.index], row.narrow);
    }
    if (row.edgeSin >= 0) {
      EXPECT_EQ(tables.EdgeWaveSin[row.index], row.edgeSin);
    }
    if (row.edgeCos >= 0) {
      EXPECT_EQ(tables.EdgeWaveCos[row.index], row.edgeCos);
    }
  }
}

TEST_F(LandscapeTablesTest, ArchesNeverFallOverTheDrawnRows) {
  for (std::size_t i = 1; i <= 98; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(tables.RowArchWide[i], tables.RowArchWide[i - 1]);
    EXPECT_GE(tables.RowArchNarrow[i], tables.RowArchNarrow[i - 1]);
  }
}

// The renderer reads these instead of ShadeTable; every start and every
// offset a run can reach must give the byte the plain lookup gives.
TEST_F(LandscapeTablesTest, RunTablesMatchTheShadeStrides) {
  const auto shade = [&](int index) { return tables.ShadeTable[static_cast<std::uint8_t>(index)]; };
  for (int start = 0; start < 256; ++start) {
    SCOPED_TRACE(start);
    const auto step3Start = static_cast<std::uint8_t>(171 * start);
    for (int x = 0; x < kRunSpan; ++x) {
      const auto at = static_cast<std::size_t>(x);
      ASSERT_EQ(tables.ShadeRunStep1[start + at], shade(start + x));
      ASSERT_EQ(tables.ShadeRunStep3[step3Start + at], shade(start + 3 * x));
      ASSERT_EQ(tables.ShadeRunStep4[static_cast<std::size_t>(start & 3)]
                                    [static_cast<std::size_t>(start >> 2) + at],
                shade(start + 4 * x));
    }
  }
}

TEST_F(LandscapeTablesTest, RampsFollowTheirFormulas) {
  const auto& dac = pc->dac.entries;
  for (int v = 129; v <= 224; ++v) {
    SCOPED_TRACE(v);
    const double wave = std::cos(v / 15.0 + 0.54);
    EXPECT_EQ(dac[static_cast<std::size_t>(v)],
              (DacColour{0, static_cast<std::uint8_t>(Round(30.0 * wave + 30.0)),
                         static_cast<std::uint8_t>(Round(25.0 * wave + 30.0))}));
  }
  for (int v = 128; v <= 224; ++v) {
    SCOPED_TRACE(v);
    const double wave = std::cos(v / 15.0);
    EXPECT_EQ(dac[static_cast<std::size_t>(v - 96)],
              (DacColour{static_cast<std::uint8_t>(Round(25.0 * wave + 30.0)), 0,
                         static_cast<std::uint8_t>(Round(25.0 * wave + 35.0))}));
  }
}

TEST_F(LandscapeTablesTest, RampEntriesAndWhatIsLeftAlone) {
  struct Entry {
    std::size_t index;
    DacColour colour;
  };
  const Entry entries[] = {
      {32, {14, 0, 19}},  {45, {5, 0, 10}},   {48, {5, 0, 10}}, {90, {55, 0, 60}},
      {95, {55, 0, 60}},  {128, {12, 0, 17}},  // the bar's colour, written last
      {129, {0, 1, 6}},   {131, {0, 0, 5}},   {136, {0, 0, 5}}, {150, {0, 17, 19}},
      {178, {0, 60, 55}}, {183, {0, 60, 55}}, {224, {0, 1, 6}},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.index);
    EXPECT_EQ(pc->dac.entries[entry.index], entry.colour);
  }
  for (std::size_t i = 0; i < 256; ++i) {
    if (i >= 32 && i <= 224) continue;
    SCOPED_TRACE(i);
    EXPECT_EQ(pc->dac.entries[i], DacColour{});
  }
}

}  // namespace
}  // namespace invtro
