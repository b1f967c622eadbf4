// Included by kit_settings.cpp in place of its POSIX file handling: the same
// promises (a missing file is no warning, a damaged one is ignored, a save
// replaces the file whole), kept with Windows' own calls.
// (<windows.h> and <shlobj.h> are included at the top of that file.)

namespace {

std::string WindowsErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    message.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), bytes, nullptr,
                        nullptr);
  }
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

// Closes a handle on every way out.
struct FileHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  FileHandle() = default;
  explicit FileHandle(HANDLE h) : handle(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE Release() { return std::exchange(handle, INVALID_HANDLE_VALUE); }
};

}  // namespace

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

std::optional<std::string> LoadKitSettings(const fs::path& path, KitSettings& settings) {
  if (path.empty()) return std::nullopt;
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (code) return Ignored(path, "cannot be read: " + code.message());
  if (status.type() == fs::file_type::directory) return Ignored(path, "it is a folder, not a file");
  if (status.type() != fs::file_type::regular) return Ignored(path, "it is not a regular file");

  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return Ignored(path, "cannot be read: " + WindowsErrorText(error));
  }
  std::string text(kMaxKitSettingsBytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    DWORD got = 0;
    if (!ReadFile(file.handle, text.data() + length, static_cast<DWORD>(text.size() - length), &got,
                  nullptr)) {
      return Ignored(path, "cannot be read: " + WindowsErrorText(GetLastError()));
    }
    if (got == 0) break;
    length += got;
  }
  if (length > kMaxKitSettingsBytes) return Ignored(path, "it is larger than 64 KiB");
  text.resize(length);

  KitSettings read = settings;
  if (auto fault = ParseKitSettings(text, read)) return Ignored(path, *fault);
  settings = std::move(read);
  return std::nullopt;
}

bool SaveKitSettings(const fs::path& path, const KitSettings& settings, std::string& error) {
  if (path.empty()) {
    error = "No folder for the sound settings: APPDATA is not set.";
    return false;
  }
  const auto failed = [&](const std::string& why) {
    error = "Cannot save the sound settings to " + Printable(path) + ": " + why;
    return false;
  };
  const fs::path folder = path.parent_path();
  std::error_code code;
  if (!folder.empty()) {
    fs::create_directories(folder, code);
    if (code) return failed(code.message());
  }

  // A fresh name per attempt: CREATE_NEW never opens someone else's file.
  fs::path temporary;
  FileHandle file;
  for (int attempt = 0; attempt < 100 && file.handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = path;
    temporary += ".tmp." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(attempt);
    file.handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      return failed(WindowsErrorText(GetLastError()));
    }
  }
  if (file.handle == INVALID_HANDLE_VALUE) return failed("no free name for a temporary file");

  const std::string text = FormatKitSettings(settings);
  DWORD written = 0;
  bool ok =
      WriteFile(file.handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size() && FlushFileBuffers(file.handle);
  DWORD writeError = GetLastError();
  if (!CloseHandle(file.Release()) && ok) {
    ok = false;
    writeError = GetLastError();
  }
  // Replacing in one step: a reader sees the old file or the new one.
  if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD cause = ok ? GetLastError() : writeError;
    DeleteFileW(temporary.c_str());
    return failed(WindowsErrorText(cause));
  }
  return true;
}
