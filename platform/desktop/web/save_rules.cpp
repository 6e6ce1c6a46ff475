// What may be saved and which menu entries stay, without toolkit or engine.
#include "web/save_rules.h"

#include <glib.h>

#include <algorithm>

namespace desktop {

namespace {

// The byte length of at most `limit` bytes of `text` that ends on a whole character.
std::size_t WholeCharacters(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  // Continuation bytes are 10xxxxxx: step back to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

bool Keeps(ViewKind kind, MenuEntry entry) {
  switch (entry) {
    case MenuEntry::Copy:
    case MenuEntry::SelectAll:
      return true;
    case MenuEntry::Paste:
    case MenuEntry::CopyLinkAddress:
    case MenuEntry::CopyImage:
    case MenuEntry::SaveImage:
    case MenuEntry::SpellingGuess:
    case MenuEntry::NoGuesses:
    case MenuEntry::IgnoreSpelling:
    case MenuEntry::LearnSpelling:
      return kind == ViewKind::Chat;
    case MenuEntry::Separator:
    case MenuEntry::Other:
      return false;
  }
  return false;
}

}  // namespace

std::string SafeFileName(const std::string& suggested) {
  gchar* valid = g_utf8_make_valid(suggested.c_str(), static_cast<gssize>(suggested.size()));
  std::string name;
  for (const gchar* p = valid; *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c == '/' || c == '\\') {
      name += '_';
    } else if (c == 0xFFFD || g_unichar_type(c) == G_UNICODE_CONTROL) {
      // Dropped, as are the bytes that were not UTF-8.
    } else {
      name.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
  }
  g_free(valid);
  const auto visible = name.find_first_not_of(". ");
  name.erase(0, visible == std::string::npos ? name.size() : visible);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > kMaxSaveName) {
    // The extension says what the file is: it stays when it is a short one.
    std::string extension;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && name.size() - dot <= 16) extension = name.substr(dot);
    name = name.substr(0, WholeCharacters(name, kMaxSaveName - extension.size())) + extension;
  }
  return name.empty() ? "download" : name;
}

std::vector<bool> KeptEntries(ViewKind kind, const std::vector<MenuEntry>& offered) {
  std::vector<bool> kept(offered.size(), false);
  bool entryBefore = false;              // a kept entry since the start or the last kept separator
  std::size_t pending = offered.size();  // a separator that stays if a kept entry follows
  for (std::size_t i = 0; i < offered.size(); ++i) {
    if (offered[i] == MenuEntry::Separator) {
      if (entryBefore && pending == offered.size()) pending = i;
      continue;
    }
    if (!Keeps(kind, offered[i])) continue;
    if (pending != offered.size()) {
      kept[pending] = true;
      pending = offered.size();
    }
    kept[i] = true;
    entryBefore = true;
  }
  return kept;
}

void DownloadClicks::Clicked(const void* view, const std::string& uri) {
  clicks_[view] = {uri, clock_.Now()};
}

bool DownloadClicks::Allows(const void* view, const std::string& uri) const {
  auto click = clicks_.find(view);
  return click != clicks_.end() && click->second.uri == uri &&
         clock_.Now() - click->second.at <= kLifetime;
}

}  // namespace desktop
