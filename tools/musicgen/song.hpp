// The shipped module: composition and assembly.
#pragma once

#include <string>

#include "s3m_writer.hpp"

namespace invtro::musicgen {

// `name` is the module's song name ("Name 2027").
S3mModule ComposeSong(const std::string& name);

}  // namespace invtro::musicgen
