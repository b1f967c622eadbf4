// The S3M file's fixed sizes and flag values, shared by the structure check
// (s3m_check.cpp) and our player's loader (s3m_module.cpp).
#pragma once

#include <cstdint>

namespace invtro::s3m::format {

inline constexpr std::uint32_t kHeaderBytes = 0x60;      // then the order list
inline constexpr std::uint32_t kInstrumentBytes = 80;    // one instrument header
inline constexpr std::uint32_t kPanningTableBytes = 32;  // after the parapointers
inline constexpr std::uint8_t kPanningTablePresent = 252;
inline constexpr std::uint8_t kTypeSample = 1;  // instrument type; 2..7 are Adlib
// Sample flags at instrument byte 0x1F.
inline constexpr std::uint8_t kSampleLoop = 1;
inline constexpr std::uint8_t kSampleStereo = 2;
inline constexpr std::uint8_t kSample16Bit = 4;

}  // namespace invtro::s3m::format
