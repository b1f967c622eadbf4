// malloc behind the S3M loader's Allocator for the fuzz targets, counting
// the blocks still held so that a target can insist every one came back.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "kit/s3m/s3m_module.hpp"

namespace invtro::fuzz {

class CountingMalloc {
 public:
  s3m::Allocator Get() {
    s3m::Allocator a;
    a.allocate = &Allocate;
    a.release = &Release;
    a.context = this;
    return a;
  }
  int live() const { return live_; }

 private:
  static void* Allocate(void* self, std::uint32_t bytes) {
    ++static_cast<CountingMalloc*>(self)->live_;
    return std::malloc(bytes);
  }
  static void Release(void* self, void* block) {
    --static_cast<CountingMalloc*>(self)->live_;
    std::free(block);
  }
  int live_ = 0;
};

}  // namespace invtro::fuzz
