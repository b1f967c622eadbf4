#include <windows.h>

#include <atomic>
#include <csignal>

#include "hosts/common/quit_signals.hpp"

namespace invtro {
namespace {

// The console calls the handler on a thread of its own; the hosts poll the flag.
std::atomic<bool> quitFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// raise(SIGINT) and raise(SIGTERM) (--signal-at) go through the C runtime's
// signals, which Windows resets to their default after each one.
extern "C" void OnQuitSignal(int signal) {
  quitFlag.store(true);
  std::signal(signal, OnQuitSignal);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      quitFlag.store(true);
      // For a close, Windows ends the process once the handler returns, so
      // returning at once would cut the show's shutdown short; it waits
      // up to its own limit (about five seconds) for the show to end first.
      if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallQuitSignals() {
  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool QuitSignalled() {
  return quitFlag.load();
}

// Windows has no SIGPIPE: a write to a pipe with no reader only fails.
void IgnoreBrokenPipes() {}

}  // namespace invtro
