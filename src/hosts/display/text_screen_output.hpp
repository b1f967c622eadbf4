#pragma once

#include <string>

#include "hosts/display/window_options.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

// The text screen as a terminal shows it: UTF-8, rows up to the last one that
// is not blank, each with its trailing blanks trimmed and a "\n" line end.
std::string TextScreenToUtf8(const TextScreen& screen);

// Whether the text copy goes to standard output: in every case where that is
// a terminal, and otherwise unless none was asked for (a pipe or a file then
// gets it as it always has).
constexpr bool ExitScreenGoesToStandardOutput(ExitScreen where, bool standardOutputIsTerminal) {
  return standardOutputIsTerminal || where != ExitScreen::None;
}

}  // namespace invtro
