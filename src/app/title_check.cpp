/*
 * Turns what the PCX header check finds into one line led by the file's name; the pixel data plays
 * no part in it.
 */
#include "app/title_check.hpp"

#include "content/content.hpp"

namespace invtro {

std::optional<std::string> TitlePictureWarning(std::string_view name,
                                               std::span<const std::uint8_t> header,
                                               std::uint64_t size) {
  const auto problem = content::PcxHeaderProblem(header, size);
  if (!problem) return std::nullopt;
  return std::string(name) + ": " + *problem + "; shown as it is";
}

}  // namespace invtro
