// The golden values of a content folder's runs: DIR/goldens.txt, one
// "name value" a line ('#' starts a comment), beside the files they follow
// from. A value that differs fails the test. Renewed on purpose for a new
// content with tools/renew_goldens.sh, which runs the tests with
// INVTRO_RENEW_GOLDENS=1: the file then takes each new value, and standard
// error says which changed, from what to what.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace invtro::e2e {

// The content folder the program was built from (its texts are inside).
std::filesystem::path BuiltContent();

void ExpectGolden(const std::filesystem::path& folder, const std::string& name,
                  std::uint64_t actual);

// A line of the folder's exit screen as the terminal shows it (the one with
// the most letters and digits, without the spaces around it): a run that
// reached its end printed it.
std::string ExitArtLine(const std::filesystem::path& folder);

}  // namespace invtro::e2e
