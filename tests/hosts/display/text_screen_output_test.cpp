/*
 * Checks the text screen's UTF-8 form: blanks at a row's end and rows below the last text go,
 * blank rows between stay.
 */
#include "hosts/display/text_screen_output.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

TEST(TextScreenOutput, TrimsAndStopsAtLastNonBlankRow) {
  auto pc = std::make_unique<VirtualPc>();
  SetTextMode(*pc);
  EXPECT_EQ(TextScreenToUtf8(pc->textScreen), "");
  pc->textScreen.bytes[2 * 1] = 'A';
  // 160 bytes a row, two a cell: row 2, column 3.
  pc->textScreen.bytes[160 * 2 + 2 * 3] = 0xDB;  // full block
  EXPECT_EQ(TextScreenToUtf8(pc->textScreen), " A\n\n   \u2588\n");
}

}  // namespace
}  // namespace invtro
