// The landscape against the least work any frame does.
//
// BM_MemoryFloor is one frame's clear (65,000 bytes) and present (63,680
// bytes). BM_DrawLandscape is one DrawLandscape at the menu's slide, the
// phases moving on between calls as in the show. The show clears the buffer
// between frames; that clear is the floor's own work, so it is left out here
// and the ratio of the two is the landscape's cost in units of the floor.
#include <benchmark/benchmark.h>

#include <memory>

#include "landscape/landscape.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

void BM_MemoryFloor(benchmark::State& state) {
  auto pc = std::make_unique<VirtualPc>();
  const SegmentHandle buffer = AcquireBuffer(*pc, 4096);
  for (auto _ : state) {
    PresentBuffer(*pc, buffer, kScreenSegment);
    FillSegment(*pc, buffer, 0);
    benchmark::DoNotOptimize(pc->screen.data());
    benchmark::DoNotOptimize(pc->SegmentAt(buffer).data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          (kFillBytes + kPresentBytes));
}
BENCHMARK(BM_MemoryFloor);

void BM_DrawLandscape(benchmark::State& state) {
  auto pc = std::make_unique<VirtualPc>();
  auto tables = std::make_unique<LandscapeTables>();
  BuildLandscapeTables(*tables, *pc);
  auto buffer = std::make_unique<Segment>();
  LandscapeState phases;
  DrawnExtents drawn;
  for (auto _ : state) {
    DrawLandscape(phases, *tables, *buffer, drawn, 111);
    benchmark::DoNotOptimize(buffer->data());
    benchmark::ClobberMemory();
    AdvanceLandscape(phases);
  }
}
BENCHMARK(BM_DrawLandscape);

}  // namespace
}  // namespace invtro
