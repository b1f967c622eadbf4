#pragma once

#include <string>
#include <string_view>

#include "hosts/display/window_options.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

// The text screen as a terminal shows it: UTF-8, rows up to the last one that
// is not blank, each with its trailing blanks trimmed and a "\n" line end.
std::string TextScreenToUtf8(const TextScreen& screen);

// `utf8` as a DOS console writes it from the top of a cleared screen: light
// grey on black, each line feed to the next row, long lines wrapped at 80
// columns, what does not fit in 25 rows dropped, and '?' for characters
// code page 437 has not.
TextScreen TextScreenOfLines(std::string_view utf8);

// The code points of `utf8`; a byte that starts no well-formed sequence is
// U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

// Whether the text copy goes to standard output: in every case where that is
// a terminal, and otherwise unless none was asked for (a pipe or a file then
// gets it as it always has).
constexpr bool ExitScreenGoesToStandardOutput(ExitScreen where, bool standardOutputIsTerminal) {
  return standardOutputIsTerminal || where != ExitScreen::None;
}

}  // namespace invtro
