// Any file as the title picture: the show must go on, reading nothing out of
// bounds, however short, long or strange the file is.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/virtual_pc.hpp"
#include "text/title_picture.hpp"

namespace {

const std::filesystem::path& InputPath() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("invtro_fuzz_" + std::to_string(getpid()) + ".pcx");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  auto pc = std::make_unique<invtro::VirtualPc>();
  auto title = std::make_unique<invtro::TitlePicture>();
  invtro::SetGraphicsMode(*pc);
  // The fades read only the 768 palette bytes, whatever the file held; the
  // reading and decoding are what a damaged file can upset.
  invtro::LoadTitlePicture(*title, *pc, InputPath());
  for (const auto& entry : pc->dac.entries) {
    if (entry != invtro::DacColour{}) std::abort();  // decoded under a black palette
  }
  return 0;
}
