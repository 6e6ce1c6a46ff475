// The web views' rules without toolkit or engine.
#include "web/web_rules.h"

#include <glib.h>

#include <algorithm>
#include <initializer_list>

namespace desktop {

namespace {

bool IsOneOf(const std::string& scheme, std::initializer_list<const char*> schemes) {
  for (const char* s : schemes) {
    if (scheme == s) return true;
  }
  return false;
}

}  // namespace

std::string SchemeOf(const std::string& uri) {
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  if (scheme == nullptr) return "";
  std::string result = scheme;
  g_free(scheme);
  for (char& c : result) c = g_ascii_tolower(c);
  return result;
}

AddressRoute RouteOf(const std::string& uri, bool newWindow) {
  const std::string scheme = SchemeOf(uri);
  if (scheme.empty()) return AddressRoute::Drop;
  if (IsOneOf(scheme, {"http", "https"})) {
    return newWindow ? AddressRoute::Browser : AddressRoute::Show;
  }
  // Addresses that only mean something inside this engine, or that would hand a local file or
  // a page's own content to another program.
  if (IsOneOf(scheme, {"about", "data", "blob"})) {
    return newWindow ? AddressRoute::Drop : AddressRoute::Show;
  }
  if (scheme == "file") return newWindow ? AddressRoute::Drop : AddressRoute::ClientOnly;
  if (IsOneOf(scheme, {"javascript", "vbscript"})) return AddressRoute::Drop;
  return AddressRoute::SchemeHandler;
}

bool OutsideStartPace::Allows() const {
  return !last_ || clock_.Now() - *last_ >= kSpacing;
}

void OutsideStartPace::Started() {
  last_ = clock_.Now();
}

NotificationPace::Verdict NotificationPace::Judge() {
  const Instant now = clock_.Now();
  if (count_ < kPerSecond || now - shown_[next_] >= std::chrono::seconds(1)) {
    shown_[next_] = now;
    next_ = (next_ + 1) % kPerSecond;
    count_ = std::min(count_ + 1, kPerSecond);
    return Verdict::Show;
  }
  if (reported_) return Verdict::Drop;
  reported_ = true;
  return Verdict::DropAndReport;
}

bool DialogLoop::MayShow() {
  if (silenced_) return false;
  const Instant now = clock_.Now();
  backToBack_ = lastClosed_ && now - *lastClosed_ < kGap ? backToBack_ + 1 : 0;
  if (backToBack_ >= kBackToBack) silenced_ = true;
  return !silenced_;
}

void DialogLoop::Closed() {
  lastClosed_ = clock_.Now();
}

void DialogLoop::Reset() {
  lastClosed_.reset();
  backToBack_ = 0;
  silenced_ = false;
}

}  // namespace desktop
