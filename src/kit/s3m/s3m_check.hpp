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
  // Why not, in words for the user ("instrument 3's sample data ends 1,204
  // bytes past the end of the file (the file is cut short?)"); empty when valid.
  std::string problem;
};

// Checks the "SCRM" signature and that every instrument, pattern and sample
// data pointer, with its length, lies inside the file.
S3mCheckResult CheckS3mStructure(std::span<const std::uint8_t> file);

}  // namespace invtro
