// SIGINT and SIGTERM ask the show to end through its normal shutdown, like
// closing the window. The handler only raises a flag; hosts poll it.
#pragma once

namespace invtro {

void InstallQuitSignals();
bool QuitSignalled();

}  // namespace invtro
