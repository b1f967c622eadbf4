// A line for the kit to say, put together without the free store: a
// variable's name, the value it had and what is wrong with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace invtro::dos {

struct KitLine {
  char text[120] = {};
  std::size_t length = 0;

  KitLine& Add(std::string_view part);
  // Zero-terminated: a literal costs its pointer alone in 16-bit code.
  KitLine& Add(const char* part);
  KitLine& AddNumber(std::uint32_t n, std::uint32_t base = 10);
  // NAME: "ITEM" is not WHAT
  KitLine& NotA(std::string_view name, std::string_view item, const char* what);
  std::string_view View() const { return std::string_view(text, length); }
};

}  // namespace invtro::dos
