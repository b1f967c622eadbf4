// Code page 437, the PC's character set, and its Unicode forms: the text
// screen holds CP437 bytes, a terminal wants UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace invtro {

// The Unicode code point shown for a CP437 byte (the graphic forms for 1..31
// and 127, as the text screen draws them; 0 shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte that shows a code point, if any.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace invtro
