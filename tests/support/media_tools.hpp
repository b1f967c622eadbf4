// Running ffmpeg and ffprobe from the tests: probing a file's streams,
// decoding its audio and single frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace invtro::media {

// Standard output of a shell command.
std::string RunCommand(const std::string& command);
// A path quoted for the shell.
std::string Quote(const std::filesystem::path& path);

using Fields = std::map<std::string, std::string>;
// ffprobe's fields for the file: one map per stream, by codec_type, and
// "format" for the container.
std::map<std::string, Fields> Probe(const std::filesystem::path& file);
// The audio track as 16-bit stereo at 44.1 kHz.
std::vector<std::int16_t> DecodeAudio(const std::filesystem::path& file);
// Video frame `frame` (from 0) as 8-bit RGB.
std::string DecodeFrame(const std::filesystem::path& file, int frame);
// Root mean square of one channel over frames [from, to).
double Rms(const std::vector<std::int16_t>& interleaved, int channel, std::size_t from,
           std::size_t to);

}  // namespace invtro::media
