#include "support/media_tools.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>

namespace invtro::media {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Quote(const fs::path& path) {
  std::string quoted(1, '\'');
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// ffprobe's JSON for the file: one field map per stream, by codec_type, and
// "format" for the container.
std::map<std::string, Fields> Probe(const fs::path& file) {
  const std::string json = RunCommand(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames,"
      "sample_rate,channels,duration:format=duration -of json " +
      Quote(file));
  std::map<std::string, Fields> result;
  // Each stream and the format are flat objects: the innermost braces.
  static const std::regex object(R"(\{[^{}]*\})");
  static const std::regex field(R"re("(\w+)": ("([^"]*)"|[-0-9.]+))re");
  for (auto o = std::sregex_iterator(json.begin(), json.end(), object); o != std::sregex_iterator();
       ++o) {
    Fields fields;
    const std::string text = o->str();
    for (auto f = std::sregex_iterator(text.begin(), text.end(), field);
         f != std::sregex_iterator(); ++f) {
      fields[(*f)[1]] = (*f)[3].matched ? (*f)[3].str() : (*f)[2].str();
    }
    const auto type = fields.find("codec_type");
    result[type != fields.end() ? type->second : "format"] = fields;
  }
  return result;
}

std::vector<std::int16_t> DecodeAudio(const fs::path& file) {
  const std::string raw =
      RunCommand("ffmpeg -v error -i " + Quote(file) + " -map 0:a -f s16le -ac 2 -ar 44100 -");
  std::vector<std::int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

std::string DecodeFrame(const fs::path& file, int frame) {
  return RunCommand("ffmpeg -v error -i " + Quote(file) + " -vf 'select=eq(n\\," +
                    std::to_string(frame) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

double Rms(const std::vector<std::int16_t>& interleaved, int channel, std::size_t from,
           std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double s = interleaved[2 * i + std::size_t(channel)];
    sum += s * s;
  }
  return std::sqrt(sum / double(to - from));
}

}  // namespace invtro::media
