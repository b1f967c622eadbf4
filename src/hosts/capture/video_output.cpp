#include "hosts/capture/video_output.hpp"

#include <dlfcn.h>

#include <system_error>
#include <vector>

#include "hosts/common/data_folder.hpp"

namespace invtro {
namespace {

// Where the module may be, in order: an installation's
// <prefix>/lib/invtro for a program in <prefix>/bin, then the build's,
// beside the program.
std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  return {(folder / INVTRO_RECORDER_FROM_BIN / INVTRO_RECORDER_NAME).lexically_normal(),
          folder / INVTRO_RECORDER_NAME};
}

// dlerror's text without the module's name in front, which the caller says.
std::string LoadError(const std::filesystem::path& module) {
  const char* said = dlerror();
  std::string text = said != nullptr ? said : "unknown error";
  const std::string prefix = module.string() + ": ";
  if (text.starts_with(prefix)) text.erase(0, prefix.size());
  return text;
}

}  // namespace

std::unique_ptr<VideoOutput> OpenVideoOutput(const RecordOptions& options, std::string& error) {
  const auto executable = ExecutablePath();
  if (!executable) {
    error = "cannot record: the program cannot find its own folder, where the recorder is";
    return nullptr;
  }
  const std::vector<std::filesystem::path> candidates = ModuleCandidates(*executable);
  std::filesystem::path module;
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) {
      module = candidate;
      break;
    }
  }
  if (module.empty()) {
    error = "cannot record: the recorder " INVTRO_RECORDER_NAME " is not installed (not in " +
            candidates[0].parent_path().string() + " nor in " +
            candidates[1].parent_path().string() + ")";
    return nullptr;
  }
  // Kept loaded to the end: the recording's code is the module's. Its
  // symbols stay its own.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = "cannot record: the recorder " + module.string() + " does not load (" +
            LoadError(module) + ")";
    return nullptr;
  }
  const auto* entry = static_cast<const RecorderEntry*>(dlsym(handle, kRecorderEntryName));
  if (entry == nullptr) {
    error = "cannot record: " + module.string() + " is not invtro's recorder";
    dlclose(handle);
    return nullptr;
  }
  if (std::string(entry->version) != INVTRO_VERSION) {
    error = "cannot record: the recorder " + module.string() + " belongs to invtro " +
            entry->version + ", not to this invtro " INVTRO_VERSION;
    dlclose(handle);
    return nullptr;
  }
  return std::unique_ptr<VideoOutput>(entry->open(options, error));
}

}  // namespace invtro
