// The shipped party's facts (content/party.txt), for the generators that
// letter the party's name into the title picture and the module. A fault in
// the file stops the generator with the checker's message.
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/content.hpp"

namespace invtro {

inline content::Facts ShippedPartyFacts() {
  const std::string file = INVTRO_ASSETS_DIR "/party.txt";
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::vector<content::Fault> faults;
  const auto facts = content::CompileFacts(text, file, faults);
  if (!facts) throw std::runtime_error(faults.front().Message());
  return *facts;
}

}  // namespace invtro
