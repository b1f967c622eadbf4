#include "text/page_text.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace invtro {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::unique_ptr<PageGrid> Parse(const std::string& block) {
  auto grid = std::make_unique<PageGrid>();
  ParsePageText(*grid, Bytes(block));
  return grid;
}

const std::string k40 = "0123456789abcdefghijABCDEFGHIJ!#$%&()*+,";  // 40 characters
const std::string k45 = k40 + "-./:;";

struct Fixture {
  const char* what;
  std::string block;
  std::vector<std::string> rows;  // rows 1, 2, ... as GetPageLine returns them
};

TEST(PageText, ParsesLinesAsTheGridKeepsThem) {
  const Fixture fixtures[] = {
      {"40 characters whole", k40 + "\r\nnext\r\n", {k40, "next", ""}},
      {"45 characters: the first 39 and the last",
       k45 + "\r\nnext\r\n",
       {k40.substr(0, 39) + ";", "next"}},
      {"a tab and other controls leave no gap",
       "ab\tcd\x01"
       "e\x1F\r\n",
       {"abcde", ""}},
      {"CR CR LF ends a line like CR LF", "one\r\r\ntwo\r\n", {"one", "two", ""}},
      {"a lone LF or CR does not end a line",
       "one\ntwo\rthree\r\nfour\r\n",
       {"onetwothree", "four", ""}},
      {"empty lines stay empty", "\r\n\r\nthird\r\n", {"", "", "third"}},
      {"a block without a last CR LF", "first\r\nlast", {"first", "last"}},
      {"leading and inner spaces are kept", "  two  words\r\n", {"  two  words"}},
  };
  for (const Fixture& f : fixtures) {
    const auto grid = Parse(f.block);
    for (std::size_t i = 0; i < f.rows.size(); ++i) {
      EXPECT_EQ(GetPageLine(*grid, static_cast<std::uint8_t>(i + 1)), f.rows[i])
          << f.what << ", row " << i + 1;
    }
  }
}

TEST(PageText, CellsOutsideColumns1To40StayEmpty) {
  const auto grid = Parse(k45 + "\r\n" + k40 + "\r\n");
  for (const int row : {1, 2}) {
    EXPECT_EQ(grid->Cell(row, 0), 0);
    EXPECT_EQ(grid->Cell(row, 1), '0');
    EXPECT_EQ(grid->Cell(row, 40), row == 1 ? ';' : ',');
    for (int column = 41; column < PageGrid::kColumns; ++column) {
      EXPECT_EQ(grid->Cell(row, column), 0) << "row " << row << " column " << column;
    }
  }
}

TEST(PageText, RowsPastTheTextAndOutsideTheGridAreEmpty) {
  // 138 lines as in the show's block, then rows 136..150 must be empty.
  std::string block;
  for (int line = 1; line <= 138; ++line) {
    block += line <= 135 ? "line " + std::to_string(line) : "";
    block += "\r\n";
  }
  const auto grid = Parse(block);
  EXPECT_EQ(GetPageLine(*grid, 135), "line 135");
  for (int row = 136; row <= 150; ++row) {
    EXPECT_EQ(GetPageLine(*grid, static_cast<std::uint8_t>(row)), "") << "row " << row;
  }
  EXPECT_EQ(GetPageLine(*grid, 0), "");
  EXPECT_EQ(GetPageLine(*grid, 151), "");
  EXPECT_EQ(GetPageLine(*grid, 255), "");
}

TEST(PageText, ABlockOfMoreThan150LinesKeepsTheFirst150) {
  std::string block;
  for (int line = 1; line <= 300; ++line) block += std::to_string(line) + "\r\n";
  const auto grid = Parse(block);
  EXPECT_EQ(GetPageLine(*grid, 1), "1");
  EXPECT_EQ(GetPageLine(*grid, 150), "150");
}

}  // namespace
}  // namespace invtro
