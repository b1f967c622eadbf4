// The show run from a content folder (`invtro --content DIR`), and with
// --watch the organiser's live preview: every file of the folder is looked
// at as each picture is handed over, and a saved change is checked and, if
// it passes, put in place between two frames. The navigator's state is left
// alone, so the show stays on the page it was on and shows the new words.
// A change that does not pass puts the checker's messages on the text
// screen instead of the show's picture, while the show goes on underneath
// with the last good content, until a save that passes.
//
// The texts are swapped; the title picture and the module are read as the
// show starts, so a change to them is checked at once and seen on the next
// start.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/content.hpp"
#include "flow/driver.hpp"
#include "hosts/common/host.hpp"

namespace invtro {

class ContentPreview final : public PictureFilter {
 public:
  // `folder` is what content::LoadFolder read from `dir`. Faults go to
  // `notes` as well as to the screen.
  ContentPreview(std::filesystem::path dir, content::Folder folder, bool watch,
                 std::ostream* notes);

  // The texts of the folder, as the show takes them; valid until the next
  // reload, which hands the show the new ones itself.
  ShowTexts Texts() const;
  // The show to keep up to date (its texts and page grid).
  void Attach(Show& show) { show_ = &show; }

  const Picture& Filter(const Picture& picture, PictureMoment moment,
                        std::uint32_t number) override;

  // The faults on the screen now, empty when the content is good.
  const std::vector<content::Fault>& Faults() const { return faults_; }
  // How many saved changes were put in place.
  int Reloads() const { return reloads_; }

 private:
  struct Stamp {
    bool present = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::string text;  // the whole file for the text files: a save within a tick still shows
    bool operator==(const Stamp&) const = default;
  };
  std::vector<Stamp> Look() const;
  void Take(content::Folder folder);
  void DrawFaults();

  std::filesystem::path dir_;
  bool watch_;
  std::ostream* notes_;
  Show* show_ = nullptr;
  std::unique_ptr<content::Texts> texts_;
  std::array<std::string_view, content::kMenuEntries> titles_{};
  std::vector<Stamp> stamps_;
  std::vector<content::Fault> faults_;
  int reloads_ = 0;
  std::array<std::uint8_t, kTextScreenBytes> faultScreen_{};
  std::optional<Picture> faultPicture_;
};

// The lines of the text screen that shows faults: what happened, every
// fault's message cut to 80 columns, what to do. For the screen and tests.
std::vector<std::string> FaultScreenLines(const std::vector<content::Fault>& faults);

}  // namespace invtro
