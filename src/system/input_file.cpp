#include "system/input_file.hpp"

#include <utility>

namespace invtro {

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      problem_(std::move(other.problem_)),
      missing_(other.missing_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    problem_ = std::move(other.problem_);
    missing_ = other.missing_;
  }
  return *this;
}

InputFile::~InputFile() {
  Close();
}

}  // namespace invtro
