#include "hosts/headless/key_script.hpp"

#include <algorithm>
#include <charconv>

namespace invtro {
namespace {

// Frames are counted in display ticks (70 a second); 10.9 repeats a second
// is one every 700/109 ticks, kept exact as a fraction.
constexpr std::uint64_t kRepeatNumerator = 700;
constexpr std::uint64_t kRepeatDenominator = 109;
constexpr std::uint32_t kMaxFrame = 100'000'000;

std::optional<std::uint32_t> ParseFrame(std::string_view text) {
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end || value > kMaxFrame) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::vector<ScriptedKeyEvent>> ParseKeyScript(std::string_view script,
                                                            std::string& error) {
  std::vector<ScriptedKeyEvent> events;
  std::size_t pos = 0;
  while (pos < script.size()) {
    const std::size_t end = script.find_first_of(", ", pos);
    const std::string_view item =
        script.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? script.size() : end + 1;
    if (item.empty()) continue;

    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
      error = "key item '" + std::string(item) + "' needs FRAME:KEY or FIRST-LAST:KEY";
      return std::nullopt;
    }
    const std::string_view frames = item.substr(0, colon);
    const std::string_view name = item.substr(colon + 1);
    const auto key = KeyFromName(name);
    if (!key) {
      error = "unknown key '" + std::string(name) + "' in '" + std::string(item) + "'";
      return std::nullopt;
    }
    const std::size_t dash = frames.find('-');
    const auto first = ParseFrame(frames.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : ParseFrame(frames.substr(dash + 1));
    if (!first || !last || *last < *first) {
      error = "bad frame range '" + std::string(frames) + "' in '" + std::string(item) + "'";
      return std::nullopt;
    }
    events.push_back({*first, *key, KeyAction::Press});
    for (std::uint64_t k = 0;; ++k) {
      const std::uint64_t at =
          *first + kTypematicDelayTicks + k * kRepeatNumerator / kRepeatDenominator;
      if (at > *last) break;
      events.push_back({static_cast<std::uint32_t>(at), *key, KeyAction::Repeat});
    }
    events.push_back({*last + 1, *key, KeyAction::Release});
  }
  std::stable_sort(
      events.begin(), events.end(),
      [](const ScriptedKeyEvent& a, const ScriptedKeyEvent& b) { return a.frame < b.frame; });
  return events;
}

}  // namespace invtro
