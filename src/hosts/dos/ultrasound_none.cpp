// The Gravis UltraSound left out of a test build that has no room for it
// beside the probe (the program's one 64 KB segment): no card answers.
#include "hosts/dos/ultrasound.hpp"

namespace invtro::dos {

bool ParseUltrasnd(std::string_view, UltrasoundSettings&, KitLine& problem, std::string_view) {
  problem.Add("ULTRASND: not in this test build");
  return false;
}
bool UltrasoundAnswers(std::uint16_t) {
  return false;
}
bool FindUltrasound(std::uint16_t&) {
  return false;
}
UltrasoundResult OpenUltrasound(const UltrasoundSettings&, const s3m::Module&, s3m::Player&,
                                std::uint32_t) {
  return UltrasoundResult::kNoAnswer;
}
bool UltrasoundTickWanted() {
  return false;
}
void UltrasoundTickAhead() {}
std::uint32_t UltrasoundMemoryKb() {
  return 0;
}
std::uint32_t UltrasoundInterrupts() {
  return 0;
}
void CloseUltrasound() {}

}  // namespace invtro::dos
