// Included by kit_settings.cpp in place of its POSIX lookup of the
// settings file's place. (<windows.h> and <shlobj.h> are included at the top
// of that file.)

constexpr const char* kNoSettingsFolder = "No folder for the sound settings: APPDATA is not set.";

// %APPDATA%\invtro\sound.conf; the roaming application data folder when the
// variable is not set.
fs::path KitSettingsPath() {
  const fs::path leaf = fs::path("invtro") / "sound.conf";
  if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData && *appData) {
    if (fs::path(appData).is_absolute()) return fs::path(appData) / leaf;
  }
  wchar_t* folder = nullptr;
  fs::path found;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder) == S_OK && folder) {
    found = fs::path(folder) / leaf;
  }
  CoTaskMemFree(folder);
  return found;
}
