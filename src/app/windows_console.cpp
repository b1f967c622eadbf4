#include "app/windows_console.hpp"

#include <windows.h>

#include <cerrno>
#include <iostream>
#include <streambuf>
#include <string>

#include "hosts/common/standard_output.hpp"

namespace invtro {
namespace {

// A failed write's reason as the C library would give it.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

// A stream buffer over one standard handle. Output is held until a flush or
// a full buffer, and a UTF-8 sequence cut by the buffer's end waits for its
// remaining bytes, so a console never shows half a character.
class StandardHandleBuffer : public std::streambuf {
 public:
  explicit StandardHandleBuffer(DWORD which) : which_(which) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : c;
    pending_ += traits_type::to_char_type(c);
    if (pending_.size() >= kFlushBytes) Write(false);
    return c;
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    pending_.append(data, static_cast<std::size_t>(count));
    if (pending_.size() >= kFlushBytes) Write(false);
    return count;
  }

  int sync() override { return Write(true) ? 0 : -1; }

 private:
  static constexpr std::size_t kFlushBytes = 4096;

  // The length of `text` without a UTF-8 sequence still missing bytes at its end.
  static std::size_t CompleteLength(const std::string& text) {
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
      const auto byte = static_cast<unsigned char>(text[size - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
      const std::size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return back < need ? size - back : size;
    }
    return size;
  }

  bool Write(bool everything) {
    const HANDLE handle = GetStdHandle(which_);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      pending_.clear();  // nobody to tell, as with a closed descriptor
      return true;
    }
    const std::size_t length = everything ? pending_.size() : CompleteLength(pending_);
    if (length == 0) return true;
    bool ok = true;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
      const int wide =
          MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(length), nullptr, 0);
      std::wstring text(static_cast<std::size_t>(wide), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(length), text.data(), wide);
      for (std::size_t done = 0; ok && done < text.size();) {
        DWORD written = 0;
        ok = WriteConsoleW(handle, text.data() + done, static_cast<DWORD>(text.size() - done),
                           &written, nullptr) != 0;
        done += written;
      }
    } else {
      for (std::size_t done = 0; ok && done < length;) {
        DWORD written = 0;
        ok = WriteFile(handle, pending_.data() + done, static_cast<DWORD>(length - done), &written,
                       nullptr) != 0;
        done += written;
      }
    }
    pending_.erase(0, length);
    if (!ok && which_ == STD_OUTPUT_HANDLE) NoteStandardOutputFailure(ErrnoOf(GetLastError()));
    return ok;
  }

  DWORD which_;
  std::string pending_;
};

// A handle that goes nowhere yet: missing, or a console we are not attached
// to. A file, a pipe or the NUL device is the caller's redirection and stays.
bool Unset(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return false;
  const DWORD type = GetFileType(handle);
  return type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE && type != FILE_TYPE_CHAR;
}

}  // namespace

void UseParentConsole() {
  // Redirected handles stay as they are; only missing ones go to the console.
  const bool outUnset = Unset(STD_OUTPUT_HANDLE);
  const bool errUnset = Unset(STD_ERROR_HANDLE);
  if ((outUnset || errUnset) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      if (outUnset) SetStdHandle(STD_OUTPUT_HANDLE, console);
      if (errUnset) SetStdHandle(STD_ERROR_HANDLE, console);
    }
  }
  // Terminal escapes (colours on the text screen) are obeyed, not printed.
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    if (GetConsoleMode(handle, &mode)) {
      SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
  }
  // Never destroyed: std::cout is flushed after every static is gone.
  std::cout.rdbuf(new StandardHandleBuffer(STD_OUTPUT_HANDLE));
  std::cerr.rdbuf(new StandardHandleBuffer(STD_ERROR_HANDLE));
}

Task<int> NoTerminalSoundSetup(SetupContext context) {
  const std::u8string path = KitSettingsPath().u8string();
  context.messages << "invtro: no terminal sound setup on Windows; the settings file is "
                   << std::string(path.begin(), path.end()) << '\n';
  co_return 0;
}

}  // namespace invtro
