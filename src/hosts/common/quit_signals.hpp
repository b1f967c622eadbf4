// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE ask the show to end through
// its normal shutdown, like closing the window. The handler only raises a
// flag; hosts poll it. SIGXFSZ is ignored, so that a file-size limit fails a
// write instead of ending the process.
#pragma once

namespace invtro {

void InstallQuitSignals();
bool QuitSignalled();
// For the last writes of a run (the exit screen): a reader gone from the
// pipe then only fails the write.
void IgnoreBrokenPipes();

}  // namespace invtro
