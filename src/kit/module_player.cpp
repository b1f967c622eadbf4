#include "kit/module_player.hpp"

#include <array>
#include <cstdlib>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "kit/s3m/s3m_module.hpp"
#include "kit/s3m/s3m_player.hpp"

namespace invtro {
namespace {

class OpenMptPlayer final : public ModulePlayer {
 public:
  bool Load(std::span<const std::uint8_t> file, Refusal& refusal) override {
    try {
      module_ = std::make_unique<openmpt::module>(file.data(), file.size());
    } catch (const std::exception& error) {
      refusal = {"Invalid module file",
                 std::string("the module player cannot read it (") + error.what() + ")"};
      return false;
    }
    if (const std::string type = module_->get_metadata("type"); type != "s3m") {
      refusal = {"Invalid module file", "an " + type + " module, not an S3M one"};
      return false;
    }
    return true;
  }

  void Start(const KitSettings& settings) override {
    module_->set_repeat_count(-1);  // the song starts again from its first order
    module_->set_position_order_row(0, 0);
    module_->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH,
                              InterpolationFilterLength(settings.interpolation));
    module_->set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT,
                              settings.stereo ? 100 : 0);
    // No dither: its noise is random, and a run must sound the same byte for
    // byte on every build and every time (--wav). The DOS player had none.
    module_->ctl_set_integer("dither", 0);
  }

  std::size_t Render(int rate, std::size_t frames, std::int16_t* stereo) override {
    return module_->read_interleaved_stereo(rate, frames, stereo);
  }

 private:
  std::unique_ptr<openmpt::module> module_;
};

// Our own S3M player: nearest-sample mixing in integers, whatever the
// interpolation setting; mono mixes the two sides.
class BuiltinPlayer final : public ModulePlayer {
 public:
  ~BuiltinPlayer() override { s3m::FreeModule(module_); }

  bool Load(std::span<const std::uint8_t> file, Refusal& refusal) override {
    const s3m::Allocator heap{[](void*, std::uint32_t bytes) { return std::malloc(bytes); },
                              [](void*, void* block) { std::free(block); }, nullptr};
    const s3m::LoadResult result =
        s3m::LoadModule(file.data(), static_cast<std::uint32_t>(file.size()), heap, module_);
    if (result.ok()) return true;
    const char* message = "Invalid module file";
    if (result.error == s3m::LoadError::kNotEnoughMemory) message = "Not enough memory";
    if (result.error == s3m::LoadError::kReadFailed) message = "File read error";
    refusal = {message, result.reason};
    return false;
  }

  void Start(const KitSettings& settings) override {
    stereo_ = settings.stereo;
    rate_ = 0;  // started at the first render, when the device's rate is known
  }

  std::size_t Render(int rate, std::size_t frames, std::int16_t* stereo) override {
    if (rate != rate_) {
      rate_ = rate;
      player_.Start(module_, static_cast<std::uint32_t>(rate));
    }
    player_.Render(stereo, static_cast<std::uint32_t>(frames));
    if (!stereo_) {
      for (std::size_t i = 0; i < frames; ++i) {
        const auto mid = static_cast<std::int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
        stereo[2 * i] = stereo[2 * i + 1] = mid;
      }
    }
    return frames;
  }

 private:
  s3m::Module module_;
  s3m::Player player_;
  bool stereo_ = true;
  int rate_ = 0;
};

}  // namespace

void WarmUpModulePlayer(ModulePlayerKind kind) {
  if (kind != ModulePlayerKind::OpenMpt) return;
  // Bytes of no module: libopenmpt sets itself up before it finds that out.
  const std::array<std::uint8_t, 64> none{};
  std::ostringstream quiet;
  try {
    openmpt::module module(none.data(), none.size(), quiet);
  } catch (const std::exception&) {
  }
}

std::unique_ptr<ModulePlayer> MakeModulePlayer(ModulePlayerKind kind) {
  if (kind == ModulePlayerKind::Builtin) return std::make_unique<BuiltinPlayer>();
  return std::make_unique<OpenMptPlayer>();
}

}  // namespace invtro
