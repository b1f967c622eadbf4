#include "hosts/capture/video_recorder.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "hosts/display/picture.hpp"
#include "hosts/display/sharp_scale.hpp"
#include "system/output_file.hpp"
#include "system/system_reason.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

namespace invtro {
namespace {

enum class Container { Mp4, Mkv };

constexpr int kChannels = 2;
constexpr int kBytesPerPixel = 4;  // BGR0: blue, green, red, unused
// Pictures prepared ahead of the encoder: enough to keep it busy while the
// caller runs the next frame, few enough to bound memory and latency.
constexpr int kPicturesInFlight = 3;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return "error " + std::to_string(code);
  return text;
}

// FFmpeg takes file names in UTF-8 everywhere (it widens them on Windows).
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted(1, '"');
  quoted += path.string();
  quoted += '"';
  return quoted;
}

struct YCbCr {
  std::uint8_t y, cb, cr;
};

// A DAC colour as limited-range BT.709, the colour the .mp4 stream is tagged with.
YCbCr ToLimitedBt709(const std::array<std::uint8_t, 4>& rgba) {
  constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
  const double r = rgba[0] / 255.0, g = rgba[1] / 255.0, b = rgba[2] / 255.0;
  const double luma = kr * r + kg * g + kb * b;
  auto byte = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  return {byte(16 + 219 * luma), byte(128 + 224 * (b - luma) / (2 * (1 - kb))),
          byte(128 + 224 * (r - luma) / (2 * (1 - kr)))};
}

// The CPUs this process may run on (respects taskset and cgroup pinning,
// which std::thread::hardware_concurrency does not).
int UsableCpus() {
  return std::max(1, av_cpu_count());
}

bool SampleFormatSupported(const AVCodec* codec, AVSampleFormat format) {
  if (codec->sample_fmts == nullptr) return false;
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == format) return true;
  }
  return false;
}

bool SampleRateSupported(const AVCodec* codec, int rate) {
  if (codec->supported_samplerates == nullptr) return true;
  for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
    if (*r == rate) return true;
  }
  return false;
}

}  // namespace

struct VideoRecorder::State {
  Container container = Container::Mkv;
  std::filesystem::path path;
  int width = 0;
  int height = 0;
  int sampleRate = 0;
  int framesPerSecond = kTicksPerSecond;

  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* audioFrame = nullptr;
  AVPacket* packet = nullptr;
  bool fileOpen = false;

  // .mkv: one BGR0 picture. .mp4: the Y, Cb and Cr planes, the two chroma
  // planes scaled straight to half size (box-averaged where that halves).
  // The scalers follow the picture's size: 320x200, or the text screen's
  // 720x400 (the exit screen at the end).
  int sourceWidth = 0;
  int sourceHeight = 0;
  SharpScaler scaler;
  SharpScaler chromaScaler;
  void PlanScaling(int pictureWidth, int pictureHeight);
  std::array<std::vector<std::uint8_t>, 3> source;

  // Audio waits here until a whole encoder frame has gathered.
  std::vector<std::int16_t> pendingAudio;
  std::size_t pendingRead = 0;  // interleaved values already sent
  int audioFrameSamples = 1024;
  bool audioPlanarFloat = false;  // FLTP (AAC) rather than interleaved S16 (FLAC)
  bool audioShortLastFrame = false;

  std::int64_t videoPts = 0;
  std::int64_t audioPts = 0;         // sample frames sent to the encoder
  std::int64_t samplesReceived = 0;  // sample frames handed to AddAudio

  // The encoder thread takes pictures and samples in the order given and
  // does all encoding and writing, so that the caller's next frame (the show
  // itself, the palette and the scaling) overlaps the encoding of this one.
  // The caller fills a picture from the pool, the encoder thread returns it
  // once sent. Everything above belongs to the encoder thread from Open
  // until Finish has joined it, except `scaler`, `chromaScaler`, `source`,
  // `videoPts` and `samplesReceived`, which the caller keeps.
  struct Job {
    AVFrame* picture = nullptr;  // or, when null, samples
    bool repeat = false;         // the picture is the same as the one before
    std::vector<std::int16_t> samples;
  };
  std::thread encoder;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  std::vector<AVFrame*> freePictures;
  std::vector<AVFrame*> pictures;  // the whole pool, owned here
  bool closing = false;
  std::atomic<bool> failed{false};

  // .mkv only: every FFV1 frame stands alone, so a picture the same as the
  // last one (the title picture held still) is the last packet again
  // rather than a second encoding. The caller compares; the encoder thread
  // keeps the packet.
  bool repeatsAllowed = false;
  std::vector<std::uint8_t> lastIndices;  // caller
  std::array<DacColour, 256> lastDac{};   // caller
  AVPacket* lastVideoPacket = nullptr;    // in the codec's time base
  std::int64_t lastVideoPts = -1;         // the frame last sent to the video encoder

  std::string error;  // the first failure; later calls do nothing
  bool finished = false;
  // The file FFmpeg writes: a temporary that becomes `path` on success.
  OutputFile output;

  ~State() {
    StopEncoder();
    if (fileOpen) avio_closep(&format->pb);
    av_packet_free(&packet);
    av_packet_free(&lastVideoPacket);
    for (AVFrame*& picture : pictures) av_frame_free(&picture);
    av_frame_free(&audioFrame);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(format);
  }

  bool Fail(const std::string& what, int code) {
    if (error.empty()) error = what + ": " + AvError(code);
    return false;
  }

  // A write's failure: the file's own first error where it kept one, and
  // in the output's words where they are truer than FFmpeg's (a full disk
  // on Windows, which its C library calls an invalid argument).
  bool FailWriting(const std::string& what, int code) {
    if (format != nullptr && format->pb != nullptr && format->pb->error < 0) {
      code = format->pb->error;
    }
    if (error.empty() && code == AVERROR(EINVAL)) {
      const std::string reason = output.Reason(EINVAL);
      if (reason != SystemReason(EINVAL)) error = what + ": " + reason;
    }
    return Fail(what, code);
  }

  // Moves every packet the encoder has ready into the file.
  bool Drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return Fail("encoding " + Quoted(path), got);
      if (repeatsAllowed && codec == video) {
        av_packet_unref(lastVideoPacket);
        const int kept = av_packet_ref(lastVideoPacket, packet);
        if (kept < 0) return Fail("encoding " + Quoted(path), kept);
      }
      if (!Write(codec, stream)) return false;
    }
  }

  // Writes `packet`, its times in the codec's time base.
  bool Write(AVCodecContext* codec, AVStream* stream) {
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    const int written = av_interleaved_write_frame(format, packet);  // takes the packet
    if (written < 0) return FailWriting("writing " + Quoted(path), written);
    return true;
  }

  // Encodes a picture; one that repeats the last picture sent reuses that
  // packet when the encoder has already given it back.
  bool EncodePicture(AVFrame* picture, bool repeat) {
    if (repeat && lastVideoPacket->data != nullptr && lastVideoPacket->pts == lastVideoPts) {
      const int copied = av_packet_ref(packet, lastVideoPacket);
      if (copied < 0) return Fail("encoding " + Quoted(path), copied);
      packet->pts = picture->pts;
      packet->dts = picture->pts;
      return Write(video, videoStream);
    }
    lastVideoPts = picture->pts;
    return Encode(video, videoStream, picture);
  }

  bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0) return Fail("encoding " + Quoted(path), sent);
    return Drain(codec, stream);
  }

  // Sends `count` sample frames from `samples`, followed by silence up to
  // `frameSamples`.
  bool EncodeAudio(const std::int16_t* samples, int count, int frameSamples) {
    const int writable = av_frame_make_writable(audioFrame);
    if (writable < 0) return Fail("encoding " + Quoted(path), writable);
    audioFrame->nb_samples = frameSamples;
    if (audioPlanarFloat) {
      auto* left = reinterpret_cast<float*>(audioFrame->data[0]);
      auto* right = reinterpret_cast<float*>(audioFrame->data[1]);
      for (int i = 0; i < count; ++i) {
        left[i] = static_cast<float>(samples[2 * i]) / 32768.0f;
        right[i] = static_cast<float>(samples[2 * i + 1]) / 32768.0f;
      }
      std::fill(left + count, left + frameSamples, 0.0f);
      std::fill(right + count, right + frameSamples, 0.0f);
    } else {
      auto* out = reinterpret_cast<std::int16_t*>(audioFrame->data[0]);
      std::copy(samples, samples + std::ptrdiff_t{count} * kChannels, out);
      std::fill(out + std::ptrdiff_t{count} * kChannels,
                out + std::ptrdiff_t{frameSamples} * kChannels, std::int16_t{0});
    }
    audioFrame->pts = audioPts;
    audioPts += frameSamples;
    return Encode(audio, audioStream, audioFrame);
  }

  std::size_t PendingFrames() const { return (pendingAudio.size() - pendingRead) / kChannels; }

  void EncodeWholeAudioFrames() {
    while (error.empty() && PendingFrames() >= std::size_t(audioFrameSamples)) {
      EncodeAudio(pendingAudio.data() + pendingRead, audioFrameSamples, audioFrameSamples);
      pendingRead += std::size_t(audioFrameSamples) * kChannels;
    }
    // Keep the queue short without moving it on every call.
    if (pendingRead > pendingAudio.size() / 2) {
      pendingAudio.erase(pendingAudio.begin(), pendingAudio.begin() + std::ptrdiff_t(pendingRead));
      pendingRead = 0;
    }
  }

  void EncoderLoop() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !jobs.empty() || closing; });
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      if (error.empty() && job.picture != nullptr) {
        EncodePicture(job.picture, job.repeat);
        // Should the encoder keep a reference, the caller gets a fresh buffer.
        const int writable = av_frame_make_writable(job.picture);
        if (writable < 0) Fail("encoding " + Quoted(path), writable);
      } else if (error.empty()) {
        pendingAudio.insert(pendingAudio.end(), job.samples.begin(), job.samples.end());
        EncodeWholeAudioFrames();
      }
      {
        std::lock_guard lock(mutex);
        if (!error.empty()) failed = true;
        if (job.picture != nullptr) freePictures.push_back(job.picture);
      }
      changed.notify_all();
    }
  }

  void Submit(Job job) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    changed.notify_all();
  }

  AVFrame* TakePicture() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return !freePictures.empty(); });
    AVFrame* picture = freePictures.back();
    freePictures.pop_back();
    return picture;
  }

  // Lets the encoder thread finish its queue and end.
  void StopEncoder() {
    if (!encoder.joinable()) return;
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    changed.notify_all();
    encoder.join();
  }

  bool OpenVideo(const AVCodec* codec, int scale);
  bool OpenAudio(const AVCodec* codec);
};

bool VideoRecorder::State::OpenVideo(const AVCodec* codec, int scale) {
  video = avcodec_alloc_context3(codec);
  if (video == nullptr) return Fail("video encoder", AVERROR(ENOMEM));
  video->width = width;
  video->height = height;
  video->time_base = AVRational{1, framesPerSecond};
  video->framerate = AVRational{framesPerSecond, 1};
  video->sample_aspect_ratio = AVRational{1, 1};
  AVDictionary* options = nullptr;
  if (container == Container::Mp4) {
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->chroma_sample_location = AVCHROMA_LOC_CENTER;  // each chroma sample covers 2x2
    // A key frame at least every 2 s, as video sites ask.
    video->gop_size = 2 * framesPerSecond;
    video->thread_count = 0;  // x264 picks its frame threads from the usable CPUs
    if (codec->id == AV_CODEC_ID_MPEG4) {
      // Constant quality, fine enough for the show's flat colours.
      video->flags |= AV_CODEC_FLAG_QSCALE;
      video->global_quality = FF_QP2LAMBDA * 3;
    } else {
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "tune", "animation", 0);
      av_dict_set(&options, "crf", "18", 0);
    }
  } else {
    video->pix_fmt = AV_PIX_FMT_BGR0;
    // Every frame a key frame, its coder contexts fresh: each packet stands
    // alone, so a repeated picture can reuse one (about 3% larger files).
    video->gop_size = 1;
    repeatsAllowed = true;
    lastIndices.assign(kPictureBytes, 0);
    video->thread_count = UsableCpus();
    video->thread_type = FF_THREAD_SLICE;
    // Level 3 for slices, which the encoder runs in parallel, each with a
    // CRC. Golomb-Rice coding (the default): the range coder packs about a
    // third tighter but takes half as long again, too slow for 10x real time.
    av_dict_set(&options, "level", "3", 0);
    av_dict_set(&options, "slices", scale == 1 ? "4" : "16", 0);
    av_dict_set(&options, "slicecrc", "1", 0);
  }
  if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(video, codec, &options);
  av_dict_free(&options);
  if (opened < 0) return Fail(std::string("opening the video encoder ") + codec->name, opened);

  videoStream = avformat_new_stream(format, nullptr);
  if (videoStream == nullptr) return Fail("video stream", AVERROR(ENOMEM));
  videoStream->time_base = video->time_base;
  videoStream->avg_frame_rate = video->framerate;
  videoStream->r_frame_rate = video->framerate;
  videoStream->sample_aspect_ratio = video->sample_aspect_ratio;
  const int copied = avcodec_parameters_from_context(videoStream->codecpar, video);
  if (copied < 0) return Fail("video stream", copied);

  for (int i = 0; i < kPicturesInFlight; ++i) {
    AVFrame* picture = pictures.emplace_back(av_frame_alloc());
    if (picture == nullptr) return Fail("video frame", AVERROR(ENOMEM));
    picture->format = video->pix_fmt;
    picture->width = width;
    picture->height = height;
    const int allocated = av_frame_get_buffer(picture, 0);
    if (allocated < 0) return Fail("video frame", allocated);
    freePictures.push_back(picture);
  }

  PlanScaling(kScreenWidth, kScreenHeight);
  return true;
}

void VideoRecorder::State::PlanScaling(int pictureWidth, int pictureHeight) {
  sourceWidth = pictureWidth;
  sourceHeight = pictureHeight;
  const auto pixels = std::size_t(pictureWidth) * std::size_t(pictureHeight);
  if (container == Container::Mp4) {
    scaler = MakeSharpScaler(pictureWidth, pictureHeight, width, height, 1);
    chromaScaler = MakeSharpScaler(pictureWidth, pictureHeight, width / 2, height / 2, 1);
    for (auto& plane : source) plane.resize(pixels);
  } else {
    scaler = MakeSharpScaler(pictureWidth, pictureHeight, width, height, kBytesPerPixel);
    source[0].resize(pixels * kBytesPerPixel);
  }
}

bool VideoRecorder::State::OpenAudio(const AVCodec* codec) {
  audio = avcodec_alloc_context3(codec);
  if (audio == nullptr) return Fail("audio encoder", AVERROR(ENOMEM));
  audioPlanarFloat = container == Container::Mp4;
  audio->sample_fmt = audioPlanarFloat ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
  audio->sample_rate = sampleRate;
  audio->time_base = AVRational{1, sampleRate};
  av_channel_layout_default(&audio->ch_layout, kChannels);
  if (container == Container::Mp4) audio->bit_rate = 192000;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(audio, codec, nullptr);
  if (opened < 0) return Fail(std::string("opening the audio encoder ") + codec->name, opened);

  const bool anySize = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
  audioFrameSamples = (anySize || audio->frame_size <= 0) ? 1024 : audio->frame_size;
  audioShortLastFrame = anySize || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;

  audioStream = avformat_new_stream(format, nullptr);
  if (audioStream == nullptr) return Fail("audio stream", AVERROR(ENOMEM));
  audioStream->time_base = audio->time_base;
  const int copied = avcodec_parameters_from_context(audioStream->codecpar, audio);
  if (copied < 0) return Fail("audio stream", copied);

  audioFrame = av_frame_alloc();
  if (audioFrame == nullptr) return Fail("audio frame", AVERROR(ENOMEM));
  audioFrame->format = audio->sample_fmt;
  audioFrame->sample_rate = sampleRate;
  audioFrame->nb_samples = audioFrameSamples;
  const int layout = av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
  if (layout < 0) return Fail("audio frame", layout);
  const int allocated = av_frame_get_buffer(audioFrame, 0);
  if (allocated < 0) return Fail("audio frame", allocated);
  return true;
}

std::unique_ptr<VideoRecorder> VideoRecorder::Open(const RecordOptions& options,
                                                   std::string& error) {
  const std::string target = Quoted(options.path);
  std::string extension = options.path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Container container;
  if (extension == ".mp4") {
    container = Container::Mp4;
  } else if (extension == ".mkv") {
    container = Container::Mkv;
  } else {
    error = "cannot record to " + target + ": unknown file type \"" + extension +
            "\" (use .mp4 or .mkv)";
    return nullptr;
  }
  if (options.scale < 1 || options.scale > kRecordMaxScale) {
    error = "record scale " + std::to_string(options.scale) + " is out of range (1.." +
            std::to_string(kRecordMaxScale) + ")";
    return nullptr;
  }

  const AVCodec* videoCodec = container == Container::Mp4 ? avcodec_find_encoder_by_name("libx264")
                                                          : avcodec_find_encoder(AV_CODEC_ID_FFV1);
  // An FFmpeg without libx264 (the LGPL one the Windows build links) still
  // makes an .mp4 that plays everywhere: MPEG-4 part 2.
  const bool mpeg4 = container == Container::Mp4 && videoCodec == nullptr;
  if (mpeg4) videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  const AVCodec* audioCodec = container == Container::Mp4 ? avcodec_find_encoder_by_name("aac")
                                                          : avcodec_find_encoder(AV_CODEC_ID_FLAC);
  const char* videoName = mpeg4                         ? "MPEG-4 part 2"
                          : container == Container::Mp4 ? "H.264 (libx264)"
                                                        : "FFV1";
  const char* audioName = container == Container::Mp4 ? "AAC" : "FLAC";
  if (videoCodec == nullptr || audioCodec == nullptr) {
    error = std::string("cannot record to ") + target + ": this FFmpeg has no " +
            (videoCodec == nullptr ? videoName : audioName) + " encoder";
    return nullptr;
  }
  const AVSampleFormat sampleFormat =
      container == Container::Mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
  if (!SampleFormatSupported(audioCodec, sampleFormat)) {
    error = std::string("cannot record to ") + target + ": the " + audioName +
            " encoder takes an unexpected sample format";
    return nullptr;
  }
  if (options.framesPerSecond < 1 || options.framesPerSecond > kTicksPerSecond) {
    error = "record rate " + std::to_string(options.framesPerSecond) +
            " frames a second is out of range (1.." + std::to_string(kTicksPerSecond) + ")";
    return nullptr;
  }
  if (options.sampleRate < 1 || options.sampleRate > 384000 ||
      !SampleRateSupported(audioCodec, options.sampleRate)) {
    error = std::string("cannot record to ") + target + ": " + audioName + " cannot encode " +
            std::to_string(options.sampleRate) + " Hz audio";
    return nullptr;
  }

  // The MP4 muxer goes back into the file at the end (to move the index to
  // the front); a pipe or a device in the target's place cannot take that.
  std::error_code statusError;
  const auto type = std::filesystem::status(options.path, statusError).type();
  if (container == Container::Mp4 && type != std::filesystem::file_type::not_found &&
      type != std::filesystem::file_type::regular && type != std::filesystem::file_type::none) {
    error = "cannot record to " + target +
            ": an .mp4 is finished by going back into the file, which a pipe or device cannot "
            "take (an .mkv can be written there)";
    return nullptr;
  }

  // FFmpeg's own lines (statistics, hints, warnings by the hundred at large
  // sizes) stay out of standard error: every failure it reports is also a
  // result code, and the recorder says what failed in one line of its own.
  av_log_set_level(AV_LOG_QUIET);

  auto state = std::make_unique<State>();
  State& s = *state;
  s.container = container;
  s.path = options.path;
  s.width = 320 * options.scale;
  s.height = 240 * options.scale;
  s.sampleRate = options.sampleRate;
  s.framesPerSecond = options.framesPerSecond;

  // Everything is written under a temporary name in the target's folder (the
  // muxer reopens it by that name to move the MP4 index to the front).
  std::string reserveError;
  if (!s.output.Reserve(options.path, reserveError)) {
    const std::string prefix = options.path.string() + ": ";
    error = "cannot record to " + target + ": " +
            (reserveError.starts_with(prefix) ? reserveError.substr(prefix.size()) : reserveError);
    return nullptr;
  }
  const std::string writePath = Utf8(s.output.WritePath());
  const int allocated = avformat_alloc_output_context2(
      &s.format, nullptr, container == Container::Mp4 ? "mp4" : "matroska", writePath.c_str());
  s.packet = av_packet_alloc();
  s.lastVideoPacket = av_packet_alloc();
  if (allocated < 0 || s.format == nullptr || s.packet == nullptr || s.lastVideoPacket == nullptr) {
    error =
        "cannot record to " + target + ": " + AvError(allocated < 0 ? allocated : AVERROR(ENOMEM));
    return nullptr;
  }
  if (!s.OpenVideo(videoCodec, options.scale) || !s.OpenAudio(audioCodec)) {
    error = "cannot record to " + target + ": " + s.error;
    return nullptr;
  }

  const int opened = avio_open(&s.format->pb, writePath.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) {
    error = "cannot record to " + target + ": " + AvError(opened);
    return nullptr;
  }
  s.fileOpen = true;
  AVDictionary* muxerOptions = nullptr;
  // The index goes to the front so that players can start before the end arrives.
  if (container == Container::Mp4) av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
  const int header = avformat_write_header(s.format, &muxerOptions);
  av_dict_free(&muxerOptions);
  if (header < 0) {
    error = "cannot record to " + target + ": " + AvError(header);
    avio_closep(&s.format->pb);
    s.fileOpen = false;
    return nullptr;  // the temporary goes with the state; an old file stays
  }
  s.encoder = std::thread([&s] { s.EncoderLoop(); });
  return std::unique_ptr<VideoRecorder>(new VideoRecorder(std::move(state)));
}

VideoRecorder::VideoRecorder(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoRecorder::~VideoRecorder() {
  std::string ignored;
  if (!state_->finished) Finish(ignored);
}

int VideoRecorder::Width() const {
  return state_->width;
}
int VideoRecorder::Height() const {
  return state_->height;
}
std::uint64_t VideoRecorder::FramesAdded() const {
  return static_cast<std::uint64_t>(state_->videoPts);
}

void VideoRecorder::AddFrame(int pictureWidth, int pictureHeight,
                             std::span<const std::uint8_t> indices,
                             std::span<const DacColour, 256> dac) {
  State& s = *state_;
  if (s.failed || s.finished) return;
  if (indices.size() != std::size_t(pictureWidth) * std::size_t(pictureHeight)) return;
  bool resized = false;
  if (pictureWidth != s.sourceWidth || pictureHeight != s.sourceHeight) {
    s.PlanScaling(pictureWidth, pictureHeight);
    resized = true;
  }

  AVFrame& frame = *s.TakePicture();
  auto plane = [&frame](int i, int rows) {
    const auto stride = static_cast<std::size_t>(frame.linesize[i]);
    return std::pair{std::span<std::uint8_t>(frame.data[i], stride * std::size_t(rows)), stride};
  };
  if (s.container == Container::Mkv) {
    ColourPicture(indices, pictureWidth, dac, ChannelOrder::Bgra, s.source[0],
                  std::size_t(pictureWidth) * kBytesPerPixel);
    const auto [target, stride] = plane(0, s.height);
    SharpScale(s.scaler, s.source[0], target, stride);
  } else {
    // Mixing and the change to YUV are both linear, so converting the 256
    // colours first and scaling the planes gives the picture that scaling
    // RGB and converting every pixel would, to within rounding.
    std::array<YCbCr, 256> colours;
    const WidePalette wide = WidenPalette(dac, ChannelOrder::Rgba);
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = ToLimitedBt709(wide[i]);
    std::uint8_t* y = s.source[0].data();
    std::uint8_t* cb = s.source[1].data();
    std::uint8_t* cr = s.source[2].data();
    for (std::size_t n = 0; n < indices.size(); ++n) {
      const YCbCr& c = colours[indices[n]];
      y[n] = c.y;
      cb[n] = c.cb;
      cr[n] = c.cr;
    }
    const auto [luma, lumaStride] = plane(0, s.height);
    SharpScale(s.scaler, s.source[0], luma, lumaStride);
    for (int i = 1; i <= 2; ++i) {
      const auto [chroma, chromaStride] = plane(i, s.height / 2);
      SharpScale(s.chromaScaler, s.source[std::size_t(i)], chroma, chromaStride);
    }
  }
  bool repeat = false;
  if (s.repeatsAllowed) {
    repeat = s.videoPts > 0 && !resized && std::equal(dac.begin(), dac.end(), s.lastDac.begin()) &&
             std::equal(indices.begin(), indices.end(), s.lastIndices.begin(), s.lastIndices.end());
    if (!repeat) {
      s.lastIndices.assign(indices.begin(), indices.end());
      std::copy(dac.begin(), dac.end(), s.lastDac.begin());
    }
  }
  frame.pts = s.videoPts++;
  s.Submit({&frame, repeat, {}});
}

void VideoRecorder::AddAudio(std::span<const std::int16_t> interleavedStereo) {
  State& s = *state_;
  if (s.failed || s.finished) return;
  const std::size_t whole = interleavedStereo.size() / kChannels * kChannels;
  if (whole == 0) return;
  s.samplesReceived += std::int64_t(whole / kChannels);
  State::Job job;
  job.samples.assign(interleavedStereo.begin(), interleavedStereo.begin() + std::ptrdiff_t(whole));
  s.Submit(std::move(job));
}

bool VideoRecorder::Finish(std::string& error) {
  return Close(error) && Commit(error);
}

bool VideoRecorder::Close(std::string& error) {
  State& s = *state_;
  if (s.finished) {
    if (!s.error.empty()) error = s.error;
    return s.error.empty();
  }
  s.finished = true;
  s.StopEncoder();  // from here on everything is this thread's

  if (s.error.empty()) {
    // Silence up to the video's end, so that the two tracks end together.
    const std::int64_t videoSamples = s.videoPts * s.sampleRate / s.framesPerSecond;
    if (s.samplesReceived < videoSamples) {
      s.pendingAudio.resize(
          s.pendingAudio.size() + std::size_t(videoSamples - s.samplesReceived) * kChannels, 0);
      s.samplesReceived = videoSamples;
    }
    s.EncodeWholeAudioFrames();
    const int rest = static_cast<int>(s.PendingFrames());
    if (s.error.empty() && rest > 0) {
      // A short last frame where the encoder takes one, else padded with silence.
      s.EncodeAudio(s.pendingAudio.data() + s.pendingRead, rest,
                    s.audioShortLastFrame ? rest : s.audioFrameSamples);
      s.pendingRead = s.pendingAudio.size();
    }
  }
  if (s.error.empty()) s.Encode(s.video, s.videoStream, nullptr);
  if (s.error.empty()) s.Encode(s.audio, s.audioStream, nullptr);
  if (s.error.empty()) {
    const int trailer = av_write_trailer(s.format);
    if (trailer < 0) s.FailWriting("writing " + Quoted(s.path), trailer);
  }
  if (s.fileOpen) {
    const int closed = avio_closep(&s.format->pb);
    s.fileOpen = false;
    if (closed < 0) s.FailWriting("closing " + Quoted(s.path), closed);
  }
  std::string closed;
  if (s.error.empty() && !s.output.Close(closed)) {
    s.error = "cannot record to " + Quoted(s.path) + ": " + closed;
  }
  // Only a whole recording may take the target's place.
  if (!s.error.empty()) {
    s.output.Abandon();
    error = s.error;
    return false;
  }
  return true;
}

bool VideoRecorder::Commit(std::string& error) {
  State& s = *state_;
  if (!s.error.empty()) {
    error = s.error;
    return false;
  }
  std::string committed;
  if (s.output.IsOpen() && !s.output.Commit(committed)) {
    s.error = "cannot record to " + Quoted(s.path) + ": " + committed;
    error = s.error;
    return false;
  }
  return true;
}

bool VideoRecorder::Failed() const {
  return state_->failed.load();
}

void VideoRecorder::Abandon() {
  State& s = *state_;
  if (s.finished) return;
  s.finished = true;
  s.StopEncoder();
  if (s.fileOpen) avio_closep(&s.format->pb);
  s.fileOpen = false;
  s.output.Abandon();
}

}  // namespace invtro
