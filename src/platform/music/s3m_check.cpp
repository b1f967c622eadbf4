#include "platform/music/s3m_check.hpp"

namespace invtro {

// Placeholder: the full check replaces this.
S3mCheckResult CheckS3mStructure(std::span<const std::uint8_t> file) {
  if (file.size() < 0x60 || file[0x2C] != 'S' || file[0x2D] != 'C' || file[0x2E] != 'R' ||
      file[0x2F] != 'M') {
    return {false, "no SCRM signature"};
  }
  return {true, {}};
}

}  // namespace invtro
