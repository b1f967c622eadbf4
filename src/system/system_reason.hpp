// The system's reason for a failed call, as messages show it after a file
// name: "WUXINV.S3M: permission denied".
#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace invtro {

inline std::string SystemReason(int error) {
  std::string text = std::strerror(error);
  // strerror capitalises its first word; after "name: " it reads as a
  // clause. "I/O error" and other abbreviations keep their capitals.
  if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace invtro
