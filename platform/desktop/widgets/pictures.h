// Pictures from the program's folder, decoded once: every further window that shows the same
// picture at the same size shares the pixels.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <map>
#include <string>
#include <tuple>

namespace desktop {

class PictureCache {
 public:
  PictureCache() = default;
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The picture at `path` as a width x height picture: scaled to it when `stretch`, else at its
  // natural size from the top left corner, cut off at the edges, transparent beyond. Borrowed:
  // the cache keeps it for the program's life. nullptr, with one line on stderr the first time,
  // when the file cannot be read.
  GdkPixbuf* Get(const std::string& path, int width, int height, bool stretch);

 private:
  using Key = std::tuple<std::string, int, int, bool>;
  std::map<Key, GdkPixbuf*> pictures_;  // nullptr: the file could not be read
};

}  // namespace desktop
