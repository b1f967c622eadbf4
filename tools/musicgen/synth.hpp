// The module's instruments, synthesised. Tonal samples are built additively
// (a sum of harmonics below the sample's Nyquist limit), so they carry no
// aliasing and their looped parts repeat seamlessly: every partial makes a
// whole number of cycles in the loop. Each sample's C-4 rate is derived from
// the pitch it was synthesised at, which keeps all instruments in tune with
// each other at A-4 = 440 Hz.
#pragma once

#include "s3m_writer.hpp"

namespace invtro::musicgen {

S3mSample MakeBass();
S3mSample MakePad();
S3mSample MakeLead();
S3mSample MakePluck();
S3mSample MakeKick();
S3mSample MakeSnare();
S3mSample MakeClosedHat();
S3mSample MakeOpenHat();
S3mSample MakeCrash();

}  // namespace invtro::musicgen
