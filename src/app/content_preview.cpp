/*
 * Runs the show from a content folder and, when watching, swaps in saved changes between pictures.
 * The constructor takes the texts already loaded and records the state of the folder's files;
 * Filter then compares that state with a fresh look at each picture. A change that loads replaces
 * the texts and rebuilds the attached show's page grid, while one that fails is drawn once into a
 * text screen that stands in for the show's pictures until a later change loads without faults.
 * Attach must come first, since without a show Filter does not look for changes.
 */
#include "app/content_preview.hpp"

#include <fstream>
#include <iterator>
#include <ostream>
#include <system_error>

namespace invtro {
namespace {

constexpr std::uint8_t kTitleAttribute = 0x4F;  // white on red
constexpr std::uint8_t kFaultAttribute = 0x0F;  // bright white on black
constexpr std::uint8_t kHintAttribute = 0x07;   // light grey on black

// The characters of a UTF-8 line as code page 437 bytes ('?' where none).
std::vector<std::uint8_t> ToCodePage437(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  while (!text.empty()) {
    const std::optional<char32_t> c = content::DecodeUtf8(text);
    // A byte that does not decode is skipped alone and shown as '?', so bad input cannot stall the
    // loop.
    if (!c) text.remove_prefix(1);
    const int byte = c ? content::Cp437FromUnicode(*c) : -1;
    bytes.push_back(byte >= 32 ? static_cast<std::uint8_t>(byte) : std::uint8_t{'?'});
  }
  return bytes;
}

// Cuts a message into lines of at most `width` characters, at spaces where
// it can.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (rest.size() > width) {
    // A space at index `width` itself counts, so a line may fill the full width. With no space, or
    // only a leading one, the cut falls at `width`, which keeps every pass moving forward.
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  lines.emplace_back(rest);
  return lines;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<std::string> FaultScreenLines(const std::vector<content::Fault>& faults) {
  std::vector<std::string> lines = {
      "The content has a fault: the show goes on with the last good content.", ""};
  for (const content::Fault& fault : faults) {
    for (std::string& line : Wrapped(fault.Message(), kTextColumns)) {
      lines.push_back(std::move(line));
    }
    lines.emplace_back();
  }
  lines.emplace_back("Save the file once it is right: the show comes back on the same page.");
  return lines;
}

ContentPreview::ContentPreview(std::filesystem::path dir, content::Folder folder, bool watch,
                               std::ostream* notes)
    : dir_(std::move(dir)), watch_(watch), notes_(notes) {
  Take(std::move(folder));
  if (watch_) stamps_ = Look();
}

// The titles are views into the texts held here, so they are renewed with them. Replacing the
// texts frees the old ones: a show still holding views of those needs Texts() again before it goes
// on.
void ContentPreview::Take(content::Folder folder) {
  texts_ = std::make_unique<content::Texts>(std::move(folder.texts));
  for (std::size_t i = 0; i < titles_.size(); ++i) titles_[i] = texts_->menuTitles[i];
}

ShowTexts ContentPreview::Texts() const {
  return {texts_->pageText, titles_, texts_->exitArt};
}

std::vector<ContentPreview::Stamp> ContentPreview::Look() const {
  std::vector<Stamp> stamps;
  for (const std::filesystem::path& path : content::FolderFiles(dir_)) {
    Stamp stamp;
    // A missing file is recorded as not present instead of throwing, so its removal and its return
    // both count as changes.
    std::error_code error;
    stamp.size = std::filesystem::file_size(path, error);
    stamp.present = !error;
    if (stamp.present) stamp.time = std::filesystem::last_write_time(path, error);
    if (stamp.present && path.extension() == ".txt") stamp.text = ReadText(path);
    stamps.push_back(std::move(stamp));
  }
  return stamps;
}

const Picture& ContentPreview::Filter(const Picture& picture, PictureMoment moment, std::uint32_t) {
  // The setup's ticks come before the show has parsed anything.
  if (watch_ && moment != PictureMoment::Setup && show_ != nullptr) {
    std::vector<Stamp> now = Look();
    if (now != stamps_) {
      // Kept before loading, so a faulty folder is not loaded again at each picture, and a save
      // made during the load still differs at the next look.
      stamps_ = std::move(now);
      content::Loaded loaded = content::LoadFolder(dir_);
      faults_ = std::move(loaded.faults);
      if (loaded.folder) {
        Take(std::move(*loaded.folder));
        show_->texts = Texts();
        show_->pageGrid = PageGrid{};
        ParsePageText(show_->pageGrid, show_->texts.pageText);
        ++reloads_;
      } else {
        DrawFaults();
        if (notes_ != nullptr) {
          for (const content::Fault& fault : faults_) *notes_ << fault.Message() << '\n';
        }
      }
    }
  }
  // Faults stay between changes, so the fault screen also covers the pictures where nothing new
  // was saved.
  if (faults_.empty()) return picture;
  faultPicture_.emplace(Picture{VideoMode::Text, picture.indices, picture.dac, faultScreen_});
  return *faultPicture_;
}

void ContentPreview::DrawFaults() {
  for (std::size_t cell = 0; cell < faultScreen_.size(); cell += 2) {
    faultScreen_[cell] = ' ';
    faultScreen_[cell + 1] = kFaultAttribute;
  }
  const std::vector<std::string> lines = FaultScreenLines(faults_);
  for (std::size_t row = 0; row < lines.size() && row < static_cast<std::size_t>(kTextRows);
       ++row) {
    const std::uint8_t attribute = row == 0                  ? kTitleAttribute
                                   : row + 1 == lines.size() ? kHintAttribute
                                                             : kFaultAttribute;
    const std::vector<std::uint8_t> bytes = ToCodePage437(lines[row]);
    for (std::size_t column = 0; column < static_cast<std::size_t>(kTextColumns); ++column) {
      // Each cell is a character byte and then its attribute: with 80 columns, row 2, column 5
      // starts at 2 * (160 + 5) = 330.
      const std::size_t at = 2 * (row * kTextColumns + column);
      faultScreen_[at] = column < bytes.size() ? bytes[column] : ' ';
      // The top row is coloured across its full width as a bar, the others only under their text.
      if (row == 0 || column < bytes.size()) faultScreen_[at + 1] = attribute;
    }
  }
}

}  // namespace invtro
