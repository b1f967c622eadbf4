/*
 * Pins the exact text of the progress line, then checks that a second draw to the same stream
 * overwrites the first in place.
 */
#include "hosts/capture/progress.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace invtro {
namespace {

TEST(Progress, LineShowsBarCountSpeedAndTimeLeft) {
  struct Case {
    std::uint64_t done, total;
    double fps;
    const char* line;
  };
  // Speed is relative to 70 fps: 840 gives 12.0x, and the 700 frames left take 0.83 s, shown as
  // 0:01. 10 of 1400 is 0.71% yet prints 0%.
  for (const Case& c : {
           Case{700, 1400, 840.0,
                "[##########----------]  50%  frame 700/1400  840 fps (12.0x)  0:01 left"},
           Case{0, 8400, 35.0,
                "[--------------------]   0%  frame 0/8400  35 fps (0.5x)  4:00 left"},
           Case{1500, 1400, 70.0,
                "[####################] 100%  frame 1400/1400  70 fps (1.0x)  0:00 left"},
           Case{10, 1400, 0.0, "[--------------------]   0%  frame 10/1400  -- fps"},
           Case{10, 1400, NAN, "[--------------------]   0%  frame 10/1400  -- fps"},
           Case{5, 0, 700.0, "frame 5  700 fps (10.0x)"},  // length unknown
       }) {
    EXPECT_EQ(FormatProgress(c.done, c.total, c.fps), c.line);
  }
}

TEST(Progress, RedrawReturnsToTheLineStartAndCoversTheLastLine) {
  std::ostringstream out;
  DrawProgressBar(out, 700, 1400, 840.0);
  DrawProgressBar(out, 5, 0, 0.0);
  const std::string text = out.str();
  // Each draw is a carriage return plus 79 columns, space-padded.
  ASSERT_EQ(text.size(), 2 * 80u);
  EXPECT_EQ(text[0], '\r');
  EXPECT_EQ(text[80], '\r');
  EXPECT_EQ(text.substr(81, 15), "frame 5  -- fps");
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // The 15 characters from 81 end at 96, leaving 64 blanks to wipe the longer first line.
  EXPECT_EQ(text.substr(96), std::string(64, ' '));
}

}  // namespace
}  // namespace invtro
