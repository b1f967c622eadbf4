// Runs one of the asset generators into a scratch folder. The generators are
// found beside the test binary's build tree (<build>/tests/tools/tools_tests
// next to <build>/tools/<name>/<binary>), or where the environment variable
// names them, for builds laid out differently.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace invtro::testing {

inline std::filesystem::path GeneratorPath(const char* environmentVariable, const char* folder,
                                           const char* binary) {
  if (const char* fromEnvironment = std::getenv(environmentVariable)) return fromEnvironment;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path() / ".." / ".." / "tools" / folder / binary).lexically_normal();
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `generator output`; empty on success, else what went wrong. (The
// strings are built by appending: GCC 12 warns falsely on "literal" + string.)
inline std::string RunGenerator(const std::filesystem::path& generator,
                                const std::filesystem::path& output) {
  std::string message;
  if (!std::filesystem::exists(generator)) {
    message.append("no generator at ").append(generator.string());
    message.append(" (build it, or name it in the environment)");
    return message;
  }
  std::string command;
  command.append("'").append(generator.string()).append("' '");
  command.append(output.string()).append("'");
  const int status = std::system(command.c_str());
  if (status != 0) message.append(command).append(" failed: ").append(std::to_string(status));
  return message;
}

// Byte equality with a readable message: sizes and the first difference.
inline ::testing::AssertionResult SameBytes(const std::vector<std::uint8_t>& made,
                                            const std::vector<std::uint8_t>& committed) {
  if (made == committed) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < made.size() && at < committed.size() && made[at] == committed[at]) ++at;
  return ::testing::AssertionFailure() << "generated " << made.size() << " bytes, committed "
                                       << committed.size() << ", first difference at byte " << at
                                       << "; regenerate the asset with its generator and commit it";
}

}  // namespace invtro::testing
