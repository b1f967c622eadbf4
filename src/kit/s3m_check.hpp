// A structural check of an S3M module, made before the module player sees
// the file: the player itself accepts truncated modules and other formats
// without complaint, and the show must refuse them with a clear message.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace invtro {

struct S3mCheckResult {
  bool valid = false;
  std::string problem;  // why not, for messages and tests; empty when valid
};

// Checks the "SCRM" signature and that every instrument, pattern and sample
// data pointer, with its length, lies inside the file.
S3mCheckResult CheckS3mStructure(std::span<const std::uint8_t> file);

}  // namespace invtro
