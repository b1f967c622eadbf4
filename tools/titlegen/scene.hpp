// The shipped title picture: an August dusk over a lakeside town, an old
// tram depot against the set sun, sky lanterns rising, meteors falling, all
// mirrored in the lake, with the party's name in bevelled gold, the year in
// neon and its dates and place as captions, all from the party's facts.
#pragma once

#include <string>

#include "image.hpp"

namespace invtro::content {
struct Facts;
}

namespace invtro::titlegen {

// The lettering, in capitals: the dates without weekdays and with "-" for
// " to " ("Friday 2 to Sunday 4 May 2031" is "2-4 MAY 2031"), and the
// place's town, after its last comma, above the venue before it ("The Barn,
// Eastmoor" is "EASTMOOR", then "THE BARN").
struct TitleWords {
  std::string name;
  std::string year;
  std::string dates;
  std::string town;
  std::string venue;
};
TitleWords WordsOf(const content::Facts& facts);

Image PaintTitle(const TitleWords& words);

}  // namespace invtro::titlegen
