// The DOS file calls on this machine's own file system: names are looked up
// in a list of folders, the first where the name is found winning (in the
// program the current directory, then the installed data folder:
// data_folder.hpp), and only regular files open. Used by every host that runs on a modern system
// (the browser's virtual file system included).
//
// Names are found as DOS finds them, without regard to case (system/dos_name.hpp),
// and what the user should know about a file the show opens goes to the
// notes as one line each: another spelling taken, several spellings to
// choose from, and whatever an inspection of that file finds (the program
// inspects the title picture). What the show reads is the file's bytes all
// the same.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.hpp"
#include "system/input_file.hpp"

namespace invtro {

class NativeDosFiles final : public DosFiles {
 public:
  NativeDosFiles();  // in DataFolders()
  explicit NativeDosFiles(std::filesystem::path directory);
  explicit NativeDosFiles(std::vector<std::filesystem::path> folders);

  // The folders to look in from now on (a content folder's, say).
  void SetFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }
  // Where the lines go; none until set.
  void SetNotes(std::ostream* notes) { notes_ = notes; }
  // Looks at the file of that name (as DOS compares names) as the show
  // opens it: `problem` says why it did not open, else `head` holds its
  // first bytes (up to `headBytes`) and `size` its size. A returned line
  // goes to the notes.
  using Inspection = std::function<std::optional<std::string>(
      std::string_view shownName, std::string_view problem, std::span<const std::uint8_t> head,
      std::uint64_t size)>;
  void Inspect(std::string name, std::size_t headBytes, Inspection inspection);

  Handle Open(std::string_view name) override;
  void Seek(Handle file, std::uint32_t offset) override;
  std::size_t Read(Handle file, std::span<std::uint8_t> into) override;
  std::uint32_t Size(Handle file) override;
  void Close(Handle file) override;

 private:
  struct OpenFile {
    InputFile file;
    std::uint32_t size = 0;
  };
  OpenFile* Find(Handle file);
  void Note(const std::string& line);

  struct Watched {
    std::string name;
    std::size_t headBytes = 0;
    Inspection inspection;
  };

  std::vector<std::filesystem::path> folders_;
  std::ostream* notes_ = nullptr;
  std::vector<Watched> watched_;
  std::map<Handle, OpenFile> files_;
  Handle next_ = 5;  // DOS hands out 5 first: 0..4 are the standard handles
};

}  // namespace invtro
