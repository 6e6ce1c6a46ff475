// What the user may save from a page and which entries its right-click menu keeps: rules without
// toolkit or engine. The glue in downloads.cpp and view_menu.cpp feeds them the engine's names.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "clock.h"

namespace desktop {

// The longest name offered in the save dialog, in bytes: the folder's own limit is 255, and the
// user may still lengthen it there.
constexpr std::size_t kMaxSaveName = 200;

// The file name a page suggests, fit to offer in the save dialog: one name inside the chosen
// folder (folder separators become "_"), visible (no leading dots or spaces), without control
// characters or invalid UTF-8, at most kMaxSaveName bytes with its extension kept, and "download"
// when nothing is left.
std::string SafeFileName(const std::string& suggested);

// The user's clicks that may each start one download: the address a click in a view asked for,
// for a while after the click. A page cannot save without the user, nor keep a click for later.
class DownloadClicks {
 public:
  static constexpr std::chrono::seconds kLifetime{30};

  explicit DownloadClicks(const MonotonicClock& clock) : clock_(clock) {}
  // A click in the view asked for the address; it replaces the view's earlier click.
  void Clicked(const void* view, const std::string& uri);
  // Whether the view's latest click asked for the address, at most kLifetime ago.
  bool Allows(const void* view, const std::string& uri) const;
  // The click started its download, or the view went: the click is spent.
  void Spend(const void* view) { clicks_.erase(view); }

 private:
  struct Click {
    std::string uri;
    Instant at;
  };
  const MonotonicClock& clock_;
  std::map<const void*, Click> clicks_;
};

// The kinds of view a right-click menu is shown in.
enum class ViewKind {
  Chat,      // the chat views: text to copy and write, links and pictures of the room
  Donation,  // the donation view: text to copy
};

// An entry of the engine's right-click menu, by what it does.
enum class MenuEntry {
  Copy,
  Paste,
  SelectAll,
  CopyLinkAddress,
  CopyImage,
  SaveImage,
  SpellingGuess,  // one of the spelling checker's guesses for a misspelled word
  NoGuesses,      // the checker's "no guesses found"
  IgnoreSpelling,
  LearnSpelling,
  Separator,
  Other,  // anything else: opening, downloading, navigating, inspecting, input methods, ...
};

// Which of the offered entries a menu of a view of this kind keeps, one flag per entry. Separators
// stay only between kept entries, one at a time.
std::vector<bool> KeptEntries(ViewKind kind, const std::vector<MenuEntry>& offered);

}  // namespace desktop
