/*
 * Checks a number against the one stored under its name in a text file, or stores it there, and
 * picks from another text file one line a test can look for in a run's output. The golden file is
 * read whole into memory first: checking only looks the name up, while renewing changes or adds
 * one line and writes them all back.
 */
#include "goldens.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

namespace invtro::e2e {

namespace fs = std::filesystem;

fs::path BuiltContent() {
  return INVTRO_CONTENT_DIR;
}

void ExpectGolden(const fs::path& folder, const std::string& name, std::uint64_t actual) {
  const fs::path file = folder / "goldens.txt";
  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  const std::string value = std::to_string(actual);
  std::size_t found = lines.size();
  std::string old;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::string key;
    // Only the first word is compared, so comments and blank lines do not match; of two lines with
    // the same name the last counts.
    if (words >> key && key == name) {
      found = i;
      words >> old;
    }
  }
  const char* renew = std::getenv("INVTRO_RENEW_GOLDENS");
  if (renew == nullptr || std::string(renew) != "1") {
    EXPECT_NE(found, lines.size()) << "no golden '" << name << "' in " << file.string()
                                   << "; make it with tools/renew_goldens.sh";
    EXPECT_EQ(old, value) << "golden '" << name << "' of " << file.string()
                          << "; renew on purpose with tools/renew_goldens.sh";
    return;
  }
  if (old == value) return;
  std::cerr << "goldens: " << file.string() << ": " << name << " " << (old.empty() ? "(new)" : old)
            << " -> " << value << '\n';
  if (found == lines.size()) {
    lines.push_back(name + " " + value);
  } else {
    lines[found] = name + " " + value;
  }
  // The other lines, comments included, come back from memory in their old order.
  std::ofstream out(file, std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
}

std::string ExitArtLine(const fs::path& folder) {
  std::ifstream in(folder / "exit_art.txt", std::ios::binary);
  std::string best;
  int bestWords = -1;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    int words = 0;  // letters and digits: the party's own words, not its frame
    for (const char c : line) words += std::isalnum(static_cast<unsigned char>(c)) != 0;
    // Only a strictly higher count replaces the choice, so the first of equal lines wins; starting
    // at -1 lets a line of pure frame be chosen.
    if (words > bestWords) {
      best = line;
      bestWords = words;
    }
  }
  return best;
}

}  // namespace invtro::e2e
