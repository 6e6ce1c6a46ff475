// Decoding and fitting pictures, once per file and size.
#include "widgets/pictures.h"

#include <algorithm>
#include <cstdio>

#include "report/report.h"

namespace desktop {

PictureCache::~PictureCache() {
  for (auto& [key, picture] : pictures_) {
    if (picture != nullptr) g_object_unref(picture);
  }
}

// A stored entry is returned even when it is nullptr, so an unreadable file is opened and reported
// only once for each path, size and stretch.
GdkPixbuf* PictureCache::Get(const std::string& path, int width, int height, bool stretch) {
  Key key{path, width, height, stretch};
  if (auto found = pictures_.find(key); found != pictures_.end()) return found->second;
  // Taking the reference inserts nullptr first. It stays nullptr when decoding fails, and the
  // assignments below fill the map's entry in place.
  GdkPixbuf*& result = pictures_[key];
  GError* error = nullptr;
  GdkPixbuf* source = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (source == nullptr) {
    report::Warn("picture " + path + " not shown: " + error->message);
    g_error_free(error);
    return nullptr;
  }
  if (stretch) {
    result = gdk_pixbuf_scale_simple(source, width, height, GDK_INTERP_BILINEAR);
  } else {
    // Example: a 100x50 file in an 80x80 slot copies 80x50 pixels at scale 1. The fill with 0
    // leaves the rest transparent.
    result = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (result != nullptr) {
      gdk_pixbuf_fill(result, 0);
      int w = std::min(width, gdk_pixbuf_get_width(source));
      int h = std::min(height, gdk_pixbuf_get_height(source));
      gdk_pixbuf_scale(source, result, 0, 0, w, h, 0, 0, 1.0, 1.0, GDK_INTERP_NEAREST);
    }
  }
  g_object_unref(source);
  return result;
}

}  // namespace desktop
