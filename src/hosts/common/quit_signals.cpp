#include "hosts/common/quit_signals.hpp"

#include <atomic>
#include <csignal>

namespace invtro {
namespace {

// A signal handler can reach nothing but a lock-free flag; an atomic one, as
// the window host reads it on another thread than the handler runs on.
std::atomic<bool> quitFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnQuitSignal(int) {
  quitFlag.store(true);
}

}  // namespace

void InstallQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignalled() {
  return quitFlag.load();
}

}  // namespace invtro
