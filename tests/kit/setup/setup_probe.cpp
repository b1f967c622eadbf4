// Runs the sound setup the way the music kit does (defaults, settings file,
// screen, save on confirm) and writes what happened to a report file, so a
// test can drive the screen in a real terminal and then check the outcome.
//
//   setup_probe REPORT [DEVICE...]
//
// The settings file is KitSettingsPath(), so tests point XDG_CONFIG_HOME at a
// temporary folder. Report lines:
//   warning: <the loader's warning>        (when the file was damaged)
//   message: <a line the screen wrote>
//   result: <RunSoundSetup's result>
//   settings: device="..." rate=N mode=stereo|mono interpolation=N
//   saved: yes | no | error <message>
//   terminal: restored | changed | none    (termios before and after)
//   quit: yes | no                         (a quit signal reached the program)
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/quit_signals.hpp"
#include "kit/setup/kit_settings.hpp"
#include "kit/setup/sound_setup.hpp"

namespace {

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: setup_probe REPORT [DEVICE...]\n";
    return 2;
  }
  const std::vector<std::string> devices(argv + 2, argv + argc);
  std::ostringstream report;
  invtro::InstallQuitSignals();

  invtro::KitSettings settings = invtro::DefaultKitSettings();
  const auto path = invtro::KitSettingsPath();
  if (auto warning = invtro::LoadKitSettings(path, settings)) {
    report << "warning: " << *warning << "\n";
  }

  termios before{};
  const bool terminal = tcgetattr(STDIN_FILENO, &before) == 0;
  std::ostringstream messages;
  const int result = invtro::RunSoundSetup(settings, devices, messages);
  termios after{};
  const bool restored =
      terminal && tcgetattr(STDIN_FILENO, &after) == 0 && SameModes(before, after);

  std::istringstream lines(messages.str());
  for (std::string line; std::getline(lines, line);) report << "message: " << line << "\n";
  report << "result: " << result << "\n";
  report << "settings: device=\"" << settings.device << "\" rate=" << settings.mixingRate
         << " mode=" << (settings.stereo ? "stereo" : "mono")
         << " interpolation=" << static_cast<int>(settings.interpolation) << "\n";
  std::string error;
  if (result == 0) {
    report << "saved: no\n";
  } else if (invtro::SaveKitSettings(path, settings, error)) {
    report << "saved: yes\n";
  } else {
    report << "saved: error " << error << "\n";
  }
  report << "terminal: " << (!terminal ? "none" : restored ? "restored" : "changed") << "\n";
  report << "quit: " << (invtro::QuitSignalled() ? "yes" : "no") << "\n";

  // Written whole under a temporary name, so a reader sees all of it or nothing.
  const std::string temporary = std::string(argv[1]) + ".part";
  std::ofstream(temporary) << report.str();
  std::rename(temporary.c_str(), argv[1]);
  return 0;
}
