/*
 * Runs a program as a child process in a test's folder, waits for it, and returns its exit code
 * and captured text; it also reads the PNGs the program leaves behind and hashes them for golden
 * comparisons. Standard output and error go to files in that folder, read only after the child has
 * ended, so a talkative run cannot stall on a full pipe. Each run truncates the captures it
 * writes, so runs sharing a folder must not overlap.
 */
#include "run_program.hpp"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace invtro::e2e {

namespace fs = std::filesystem;

void AddAssets(const fs::path& folder) {
  for (const char* file : {"vesk!low.pcx", "WUXINV.S3M"}) {
    const fs::path from = fs::path(INVTRO_ASSETS) / file;
    // A missing asset is skipped without an error, and overwriting lets a test call this twice on
    // one folder.
    if (fs::exists(from)) fs::copy_file(from, folder / file, fs::copy_options::overwrite_existing);
  }
}

namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ProgramResult RunBinary(const fs::path& program, const fs::path& directory,
                        const std::vector<std::string>& args, int signal, int signalAfterMs,
                        const RunSetup& setup) {
  const fs::path outPath = directory / ".stdout";
  const fs::path errPath = directory / ".stderr";
  int gonePipe[2] = {-1, -1};
  if (setup.stdoutReaderGone) {
    if (pipe(gonePipe) != 0) throw std::runtime_error("no pipe");
    // Closed before the fork, so neither process holds a read end and a write to the pipe meets
    // SIGPIPE or EPIPE.
    close(gonePipe[0]);
  }
  const fs::path gone = directory / "gone";
  if (setup.currentFolderDeleted) fs::create_directory(gone);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    if (setup.currentFolderDeleted && (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0)) {
      _exit(127);
    }
    // Keep the user's own sound settings out of the tests.
    setenv("XDG_CONFIG_HOME", (directory / ".config").c_str(), 1);
    for (const auto& [resource, limit] : {std::pair{RLIMIT_FSIZE, setup.fileSizeLimit},
                                          std::pair{RLIMIT_AS, setup.addressSpaceLimit},
                                          std::pair{RLIMIT_NOFILE, setup.descriptorLimit}}) {
      const rlimit bound{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      // Soft and hard limit are equal, so an unprivileged program cannot raise its own. Exit code
      // 126 marks a refused limit, 127 a folder or exec that failed.
      if (limit != 0 && setrlimit(resource, &bound) != 0) _exit(126);
    }
    // A shell's default: SIGPIPE kills unless the program itself says otherwise.
    ::signal(SIGPIPE, SIG_DFL);
    const fs::path outTo = setup.stdoutPath == nullptr ? outPath : fs::path(setup.stdoutPath);
    const int out = setup.stdoutReaderGone
                        ? gonePipe[1]
                        : open(outTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(err, 2);
    dup2(in, 0);
    // Only the three standard descriptors go on, so that a descriptor limit
    // counts the program's own files.
    for (const int fd : {out, err, in}) {
      // A descriptor from 0 to 2 is itself a standard one; closing it would undo the dup2 calls.
      if (fd > 2) close(fd);
    }
    std::vector<char*> argv;
    std::string binary = program.string();
    argv.push_back(binary.data());
    // execv wants writable char pointers, so they point into these copies, which must not grow or
    // go away before the call.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (signal != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(signalAfterMs));
    // The child has not been waited for yet, so its pid cannot have been reused even if it ended
    // during the sleep.
    kill(pid, signal);
  }
  if (setup.stdoutReaderGone) close(gonePipe[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramResult result;
  // Death by a signal is reported the shell's way: SIGPIPE, number 13, gives 141.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Output sent elsewhere stays empty here; reading the file could pick up an earlier run's text.
  if (!setup.stdoutReaderGone && setup.stdoutPath == nullptr) result.out = Slurp(outPath);
  result.err = Slurp(errPath);
  return result;
}

}  // namespace

ProgramResult RunInvtro(const fs::path& directory, const std::vector<std::string>& args, int signal,
                        int signalAfterMs, const RunSetup& setup) {
  return RunBinary(INVTRO_BINARY, directory, args, signal, signalAfterMs, setup);
}

ProgramResult RunInvtroAt(const fs::path& binary, const fs::path& directory,
                          const std::vector<std::string>& args) {
  return RunBinary(binary, directory, args, 0, 0, {});
}

Picture ReadPng(const fs::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, with a nonzero result, from any later call on this
  // struct.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("cannot decode " + path.string());
  }
  png_init_io(png, file.get());
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  Picture picture;
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  png_bytepp rows = png_get_rows(png, info);
  for (png_uint_32 y = 0; y < height; ++y) {
    // With no transform asked for, an 8-bit indexed row is one byte a pixel, so width bytes make a
    // row. The rows belong to libpng and must be copied before the destroy call.
    picture.indices.insert(picture.indices.end(), rows[y], rows[y] + width);
  }
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  // A shorter palette leaves the remaining entries zero. Dropping two bits brings 255 to 63 and
  // 170 to 42.
  for (int i = 0; i < count && i < 256; ++i) {
    picture.palette[static_cast<std::size_t>(i)] = {
        static_cast<std::uint8_t>(colours[i].red >> 2),
        static_cast<std::uint8_t>(colours[i].green >> 2),
        static_cast<std::uint8_t>(colours[i].blue >> 2)};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

std::uint64_t PictureHash(const Picture& picture) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  };
  // Order counts: indices first, then all 256 colours, used or not. Width and height are not mixed
  // in, and the product wraps at 64 bits.
  for (const auto v : picture.indices) mix(v);
  for (const auto& c : picture.palette) {
    mix(c.red);
    mix(c.green);
    mix(c.blue);
  }
  return hash;
}

}  // namespace invtro::e2e
