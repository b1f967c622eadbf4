#include "platform/record/video_recorder.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/record/sharp_scale.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace invtro {
namespace {

enum class Container { Mp4, Mkv };

constexpr int kChannels = 2;
constexpr int kBytesPerPixel = 4;  // BGR0: blue, green, red, unused

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return "error " + std::to_string(code);
  return text;
}

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted(1, '"');
  quoted += path.string();
  quoted += '"';
  return quoted;
}

std::uint8_t Widen(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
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

  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* videoFrame = nullptr;
  AVFrame* audioFrame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* toYuv = nullptr;  // .mp4 only
  bool fileOpen = false;

  SharpScaler scaler;
  std::vector<std::uint8_t> source;  // 320x200 BGR0
  std::vector<std::uint8_t> scaled;  // target size BGR0, when the encoder wants another format

  // Audio waits here until a whole encoder frame has gathered.
  std::vector<std::int16_t> pendingAudio;
  std::size_t pendingRead = 0;  // interleaved values already sent
  int audioFrameSamples = 1024;
  bool audioPlanarFloat = false;  // FLTP (AAC) rather than interleaved S16 (FLAC)
  bool audioShortLastFrame = false;

  std::int64_t videoPts = 0;
  std::int64_t audioPts = 0;         // sample frames sent to the encoder
  std::int64_t samplesReceived = 0;  // sample frames handed to AddAudio

  std::string error;  // the first failure; later calls do nothing
  bool finished = false;

  ~State() {
    if (fileOpen) avio_closep(&format->pb);
    sws_freeContext(toYuv);
    av_packet_free(&packet);
    av_frame_free(&videoFrame);
    av_frame_free(&audioFrame);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(format);
  }

  bool Fail(const std::string& what, int code) {
    if (error.empty()) error = what + ": " + AvError(code);
    return false;
  }

  // Moves every packet the encoder has ready into the file.
  bool Drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return Fail("encoding " + Quoted(path), got);
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(format, packet);  // takes the packet
      if (written < 0) return Fail("writing " + Quoted(path), written);
    }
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

  bool OpenVideo(const AVCodec* codec, int scale);
  bool OpenAudio(const AVCodec* codec);
};

bool VideoRecorder::State::OpenVideo(const AVCodec* codec, int scale) {
  video = avcodec_alloc_context3(codec);
  if (video == nullptr) return Fail("video encoder", AVERROR(ENOMEM));
  video->width = width;
  video->height = height;
  video->time_base = AVRational{1, kRecordFramesPerSecond};
  video->framerate = AVRational{kRecordFramesPerSecond, 1};
  video->sample_aspect_ratio = AVRational{1, 1};
  AVDictionary* options = nullptr;
  if (container == Container::Mp4) {
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->gop_size = 5 * kRecordFramesPerSecond;
    video->thread_count = 0;  // x264 picks its frame threads from the usable CPUs
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "tune", "animation", 0);
    av_dict_set(&options, "crf", "18", 0);
  } else {
    video->pix_fmt = AV_PIX_FMT_BGR0;
    video->gop_size = kRecordFramesPerSecond;  // intra only; this is how often contexts reset
    video->thread_count = UsableCpus();
    video->thread_type = FF_THREAD_SLICE;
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

  videoFrame = av_frame_alloc();
  if (videoFrame == nullptr) return Fail("video frame", AVERROR(ENOMEM));
  videoFrame->format = video->pix_fmt;
  videoFrame->width = width;
  videoFrame->height = height;
  const int allocated = av_frame_get_buffer(videoFrame, 0);
  if (allocated < 0) return Fail("video frame", allocated);

  if (container == Container::Mp4) {
    scaled.resize(std::size_t(width) * std::size_t(height) * kBytesPerPixel);
    toYuv = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                           SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (toYuv == nullptr) return Fail("colour conversion", AVERROR(EINVAL));
    // Full-range RGB in, limited-range BT.709 out, matching the stream's tags.
    sws_setColorspaceDetails(toYuv, sws_getCoefficients(SWS_CS_ITU709), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  }
  return true;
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
  const AVCodec* audioCodec = container == Container::Mp4 ? avcodec_find_encoder_by_name("aac")
                                                          : avcodec_find_encoder(AV_CODEC_ID_FLAC);
  const char* videoName = container == Container::Mp4 ? "H.264 (libx264)" : "FFV1";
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
  if (options.sampleRate < 1 || options.sampleRate > 384000 ||
      !SampleRateSupported(audioCodec, options.sampleRate)) {
    error = std::string("cannot record to ") + target + ": " + audioName + " cannot encode " +
            std::to_string(options.sampleRate) + " Hz audio";
    return nullptr;
  }

  // FFmpeg prints encoder statistics at its default level; a recording
  // should only speak up when something is wrong.
  if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);

  auto state = std::make_unique<State>();
  State& s = *state;
  s.container = container;
  s.path = options.path;
  s.width = 320 * options.scale;
  s.height = 240 * options.scale;
  s.sampleRate = options.sampleRate;
  s.scaler = MakeSharpScaler(kScreenWidth, kScreenHeight, s.width, s.height, kBytesPerPixel);
  s.source.resize(std::size_t{kPictureBytes} * kBytesPerPixel);

  const int allocated = avformat_alloc_output_context2(
      &s.format, nullptr, container == Container::Mp4 ? "mp4" : "matroska",
      options.path.string().c_str());
  s.packet = av_packet_alloc();
  if (allocated < 0 || s.format == nullptr || s.packet == nullptr) {
    error =
        "cannot record to " + target + ": " + AvError(allocated < 0 ? allocated : AVERROR(ENOMEM));
    return nullptr;
  }
  if (!s.OpenVideo(videoCodec, options.scale) || !s.OpenAudio(audioCodec)) {
    error = "cannot record to " + target + ": " + s.error;
    return nullptr;
  }

  const int opened = avio_open(&s.format->pb, options.path.string().c_str(), AVIO_FLAG_WRITE);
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
    std::error_code ignored;
    std::filesystem::remove(options.path, ignored);
    return nullptr;
  }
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

void VideoRecorder::AddFrame(std::span<const std::uint8_t, kPictureBytes> indices,
                             const std::array<DacColour, 256>& dac) {
  State& s = *state_;
  if (!s.error.empty() || s.finished) return;

  std::array<std::array<std::uint8_t, kBytesPerPixel>, 256> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {Widen(dac[i].blue), Widen(dac[i].green), Widen(dac[i].red), 0};
  }
  std::uint8_t* out = s.source.data();
  for (const std::uint8_t index : indices) {
    std::memcpy(out, colours[index].data(), kBytesPerPixel);
    out += kBytesPerPixel;
  }

  const int writable = av_frame_make_writable(s.videoFrame);
  if (writable < 0) {
    s.Fail("encoding " + Quoted(s.path), writable);
    return;
  }
  if (s.container == Container::Mkv) {
    const auto stride = static_cast<std::size_t>(s.videoFrame->linesize[0]);
    SharpScale(s.scaler, s.source,
               std::span<std::uint8_t>(s.videoFrame->data[0], stride * std::size_t(s.height)),
               stride);
  } else {
    SharpScale(s.scaler, s.source, s.scaled);
    const std::uint8_t* planes[1] = {s.scaled.data()};
    const int strides[1] = {s.width * kBytesPerPixel};
    sws_scale(s.toYuv, planes, strides, 0, s.height, s.videoFrame->data, s.videoFrame->linesize);
  }
  s.videoFrame->pts = s.videoPts++;
  s.Encode(s.video, s.videoStream, s.videoFrame);
}

void VideoRecorder::AddAudio(std::span<const std::int16_t> interleavedStereo) {
  State& s = *state_;
  if (!s.error.empty() || s.finished) return;
  const std::size_t whole = interleavedStereo.size() / kChannels * kChannels;
  s.pendingAudio.insert(s.pendingAudio.end(), interleavedStereo.begin(),
                        interleavedStereo.begin() + std::ptrdiff_t(whole));
  s.samplesReceived += std::int64_t(whole / kChannels);
  s.EncodeWholeAudioFrames();
}

bool VideoRecorder::Finish(std::string& error) {
  State& s = *state_;
  if (s.finished) {
    if (!s.error.empty()) error = s.error;
    return s.error.empty();
  }
  s.finished = true;

  if (s.error.empty()) {
    // Silence up to the video's end, so that the two tracks end together.
    const std::int64_t videoSamples = s.videoPts * s.sampleRate / kRecordFramesPerSecond;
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
    if (trailer < 0) s.Fail("writing " + Quoted(s.path), trailer);
  }
  if (s.fileOpen) {
    const int closed = avio_closep(&s.format->pb);
    s.fileOpen = false;
    if (closed < 0) s.Fail("closing " + Quoted(s.path), closed);
  }
  if (!s.error.empty()) {
    error = s.error;
    return false;
  }
  return true;
}

}  // namespace invtro
