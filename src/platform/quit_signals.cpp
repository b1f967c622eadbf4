#include "platform/quit_signals.hpp"

#include <csignal>

namespace invtro {
namespace {

// A signal handler can reach nothing but a lock-free flag.
volatile std::sig_atomic_t quitFlag = 0;

extern "C" void OnQuitSignal(int) {
  quitFlag = 1;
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
  return quitFlag != 0;
}
void ClearQuitSignal() {
  quitFlag = 0;
}

}  // namespace invtro
