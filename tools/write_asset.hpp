// The common main of the asset generators: `tool [output]` writes the asset,
// by default into the source tree's content folder, and says what went wrong
// on standard error with exit code 1.
#pragma once

#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace invtro {

inline int WriteAsset(int argc, char** argv, const char* tool, const std::string& defaultPath,
                      const std::function<std::vector<std::uint8_t>()>& make) {
  const std::string path = argc > 1 ? argv[1] : defaultPath;
  try {
    const std::vector<std::uint8_t> bytes = make();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::cerr << tool << ": cannot write " << path << '\n';
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << tool << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace invtro
