// The title picture of "LUMENFALL 2027": an August dusk over Lanternvale,
// the old tram depot against the set sun, sky lanterns rising, meteors
// falling, all mirrored in the lake, with the party's name in bevelled gold
// and the year in neon.
#pragma once

#include "image.hpp"

namespace invtro::titlegen {

Image PaintTitle();

}  // namespace invtro::titlegen
