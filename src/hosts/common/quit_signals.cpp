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

// Every signal whose default is to end the process, crashes aside (nothing
// can go on after those); the real-time ones are added by number.
constexpr int kEndingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
    SIGUSR1,   SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// A signal the caller set to be ignored (nohup's HUP) stays ignored.
void EndShowOn(int signal, const struct sigaction& action) {
  struct sigaction old = {};
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // A closed terminal (HUP), a reader gone from standard output (PIPE), a
  // timer or a user signal end the run as INT does: the outputs are
  // finished, not lost.
  for (const int signal : kEndingSignals) EndShowOn(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) EndShowOn(signal, action);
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
