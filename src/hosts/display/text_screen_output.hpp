#pragma once

#include <string>

#include "platform/virtual_pc.hpp"

namespace invtro {

// The text screen as a terminal shows it: UTF-8, rows up to the last one that
// is not blank, each with its trailing blanks trimmed and a "\n" line end.
std::string TextScreenToUtf8(const TextScreen& screen);

}  // namespace invtro
