#include <gtest/gtest.h>

#include "hosts/display/text_screen_output.hpp"

namespace invtro {
namespace {

TEST(TextScreenOfLines, WritesAsAConsoleFromTheTop) {
  // Line feeds, a wrap at 80 columns, a character code page 437 has not,
  // and one that it has (written as UTF-8).
  const std::string text = "one\r\n" + std::string(85, 'x') + "\nk\xC3\xA4se \xE2\x82\xAC" +
                           std::string(30, '\n') + "lost";
  const TextScreen screen = TextScreenOfLines(text);
  EXPECT_EQ(TextScreenToUtf8(screen), "one\n" + std::string(80, 'x') + "\nxxxxx\nk\xC3\xA4se ?\n");
  EXPECT_EQ(screen.bytes[1], 0x07);  // grey on black
  // Bytes that are no UTF-8 become '?' rather than whatever they would mean.
  EXPECT_EQ(TextScreenToUtf8(TextScreenOfLines("a\xFF\xC3z")), "a??z\n");
}

}  // namespace
}  // namespace invtro
