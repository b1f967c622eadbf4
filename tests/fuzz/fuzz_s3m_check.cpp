// Any bytes through the S3M structure check: it must answer, never read
// outside the file, and accept nothing without the signature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kit/s3m/s3m_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const invtro::S3mCheckResult result = invtro::CheckS3mStructure(std::span(data, size));
  if (result.valid) {
    const bool signed_ = size >= 0x30 && data[0x2C] == 'S' && data[0x2D] == 'C' &&
                         data[0x2E] == 'R' && data[0x2F] == 'M';
    if (!signed_ || !result.problem.empty()) std::abort();
  } else if (result.problem.empty()) {
    std::abort();
  }
  return 0;
}
