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
  // A closed terminal (HUP) and a reader gone from standard output (PIPE)
  // end the run as INT does: the outputs are finished, not lost.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    sigaction(signal, &action, nullptr);
  }
  // A file-size limit then fails the write ("file too large"), which is
  // reported, instead of killing the run with its outputs half written.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void IgnoreBrokenPipes() {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

bool QuitSignalled() {
  return quitFlag.load();
}

}  // namespace invtro
