// Any file as the title picture: the show must go on, reading nothing out of
// bounds, however short, long or strange the file is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/virtual_pc.hpp"
#include "support/test_door.hpp"
#include "text/title_picture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  invtro::MemoryDosFiles files;
  files.files["vesk!low.pcx"].assign(data, data + size);

  auto pc = std::make_unique<invtro::VirtualPc>();
  auto title = std::make_unique<invtro::TitlePicture>();
  invtro::SetGraphicsMode(*pc);
  // The fades read only the 768 palette bytes, whatever the file held; the
  // reading and decoding are what a damaged file can upset.
  invtro::LoadTitlePicture(*title, *pc, files, "vesk!low.pcx");
  for (const auto& entry : pc->dac.entries) {
    if (entry != invtro::DacColour{}) std::abort();  // decoded under a black palette
  }
  return 0;
}
