// Every signal that would end the process by default and leaves it able to
// go on (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
// SIGUSR2, the timers', the real-time ones...) asks the show to end through
// its normal shutdown, like closing the window; one the caller ignores stays
// ignored. The handler only raises a flag; hosts poll it. SIGXFSZ is
// ignored, so that a file-size limit fails a write instead of ending the
// process. (SIGKILL and crashes cannot be handled: the files they leave
// half written are removed by a later run, see OutputFile.)
#pragma once

namespace invtro {

void InstallQuitSignals();
bool QuitSignalled();
// For the last writes of a run (the exit screen): a reader gone from the
// pipe then only fails the write.
void IgnoreBrokenPipes();

}  // namespace invtro
