// Configuration values; the site's address comes from the build.
#include "forms/config.h"

#ifndef VELVETDEN_SITE_BASE
#error "VELVETDEN_SITE_BASE must be defined by the build"
#endif

namespace velvetden {

const std::string& SiteBase() {
  static const std::string base = VELVETDEN_SITE_BASE;
  return base;
}

namespace site {
std::string Home() {
  return SiteBase() + "/";
}
std::string RoomsPage() {
  return SiteBase() + "/rooms.html";
}
std::string GameroomLink() {
  return SiteBase() + "/gameroom";
}
std::string Gameroom() {
  return SiteBase() + "/gameroom/";
}
std::string Westside() {
  return SiteBase() + "/westside/";
}
}  // namespace site

}  // namespace velvetden
