/*
 * Turns script text into holds and plays them from a queue sorted by due frame, which has one
 * pending event for each hold not yet released. Next takes the earliest event off and has
 * ScheduleAfter queue the one that follows it in the same hold; a release queues nothing, which
 * ends the hold. One call gives one event, so the caller repeats it for a frame until nothing
 * comes back.
 */
#include "hosts/headless/key_script.hpp"

#include <charconv>
#include <utility>

namespace invtro {
namespace {

// Frames are counted in display ticks (70 a second); 10.9 repeats a second
// is one every 700/109 ticks, kept exact as a fraction.
constexpr std::uint64_t kRepeatNumerator = 700;
constexpr std::uint64_t kRepeatDenominator = 109;

std::optional<std::uint32_t> ParseFrame(std::string_view text) {
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is not a digit, so "7x" is caught by the pointer
  // test.
  if (text.empty() || result.ec != std::errc() || result.ptr != end || value > kMaxScriptFrame) {
    return std::nullopt;
  }
  return value;
}

// Repeat k of a hold starting at `first`.
std::uint64_t RepeatFrame(std::uint32_t first, std::uint64_t k) {
  // Worked out from k each time, so the rounding down never adds up: from frame 10, repeats 0 to 3
  // fall at 45, 51, 57 and 64.
  return first + kTypematicDelayTicks + k * kRepeatNumerator / kRepeatDenominator;
}

}  // namespace

std::optional<std::vector<KeyHold>> ParseKeyScript(std::string_view script, std::string& error) {
  std::vector<KeyHold> holds;
  std::size_t pos = 0;
  while (pos < script.size()) {
    const std::size_t end = script.find_first_of(", ", pos);
    const std::string_view item =
        script.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? script.size() : end + 1;
    // A comma followed by a space leaves an empty item between them.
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
    // With no dash, substr takes the whole text. "5-" and "-5" leave one side empty, which
    // ParseFrame refuses.
    const auto first = ParseFrame(frames.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : ParseFrame(frames.substr(dash + 1));
    if (!first || !last || *last < *first) {
      error = "bad frame range '" + std::string(frames) + "' in '" + std::string(item) +
              "' (frames take 0 to " + std::to_string(kMaxScriptFrame) + ", first to last)";
      return std::nullopt;
    }
    holds.push_back({*key, *first, *last});
  }
  return holds;
}

KeyScriptPlayer::KeyScriptPlayer(std::vector<KeyHold> holds) : holds_(std::move(holds)) {
  for (std::size_t i = 0; i < holds_.size(); ++i) {
    due_.push({holds_[i].first, i, KeyAction::Press, 0});
  }
}

void KeyScriptPlayer::ScheduleAfter(std::size_t hold, std::uint64_t repeat) {
  const KeyHold& h = holds_[hold];
  const std::uint64_t at = RepeatFrame(h.first, repeat);
  // A hold of 10-50 repeats at 45; the next repeat would fall at 51, past the last frame, so the
  // release is queued instead.
  if (at <= h.last) {
    due_.push({at, hold, KeyAction::Repeat, repeat});
  } else {
    due_.push({std::uint64_t{h.last} + 1, hold, KeyAction::Release, 0});
  }
}

std::optional<ScriptedKeyEvent> KeyScriptPlayer::Next(std::uint32_t frame) {
  if (due_.empty() || due_.top().frame > frame) return std::nullopt;
  // Copied, as pop destroys the element that top refers to.
  const Due due = due_.top();
  due_.pop();
  if (due.action == KeyAction::Press) ScheduleAfter(due.hold, 0);
  if (due.action == KeyAction::Repeat) ScheduleAfter(due.hold, due.repeat + 1);
  return ScriptedKeyEvent{static_cast<std::uint32_t>(due.frame),
                          {holds_[due.hold].key, due.action}};
}

}  // namespace invtro
