// The show's strings: length-prefixed, at most 255 characters, kept in place
// (no allocation), as the menu titles, page lines and status line are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace invtro {

class ShortString {
 public:
  static constexpr std::size_t kCapacity = 255;

  constexpr ShortString() = default;
  // Keeps the first 255 characters.
  constexpr ShortString(std::string_view text) {  // NOLINT: implicit on purpose
    for (const char c : text) PushBack(c);
  }
  constexpr ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT

  // A character past the 255th is dropped.
  constexpr void PushBack(char c) {
    if (length_ < kCapacity) chars_[length_++] = c;
  }
  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr std::string_view View() const { return {chars_.data(), length_}; }
  constexpr operator std::string_view() const { return View(); }  // NOLINT

  friend constexpr bool operator==(const ShortString& a, std::string_view b) {
    return a.View() == b;
  }

 private:
  std::uint8_t length_ = 0;
  std::array<char, kCapacity> chars_{};
};

}  // namespace invtro
