/*
 * Appends text and numbers to a fixed buffer, silently dropping what no longer fits; calls chain
 * because each returns the line.
 */
#include "hosts/dos/kit_line.hpp"

namespace invtro::dos {

KitLine& KitLine::Add(std::string_view part) {
  for (const char c : part) {
    if (length < sizeof text) text[length++] = c;
  }
  return *this;
}

KitLine& KitLine::Add(const char* part) {
  while (*part != 0 && length < sizeof text) text[length++] = *part++;
  return *this;
}

KitLine& KitLine::AddNumber(std::uint32_t n, std::uint32_t base) {
  // Enough for 32 bits from base 10 up.
  char digits[10];
  std::size_t count = 0;
  // Lowest digit first, and one even for 0: 26 in base 16 gives A, 1, written back as 1A.
  do {
    const std::uint32_t digit = n % base;
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    n /= base;
  } while (n != 0 && count < sizeof digits);
  while (count > 0 && length < sizeof text) text[length++] = digits[--count];
  return *this;
}

KitLine& KitLine::NotA(std::string_view name, std::string_view item, const char* what) {
  return Add(name).Add(": \"").Add(item).Add("\" is not ").Add(what);
}

}  // namespace invtro::dos
