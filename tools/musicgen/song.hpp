// "Lumenfall", the show's module: composition and assembly.
#pragma once

#include "s3m_writer.hpp"

namespace invtro::musicgen {

S3mModule ComposeSong();

}  // namespace invtro::musicgen
