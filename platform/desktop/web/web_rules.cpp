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

namespace {

constexpr char kTagStart = '\x01';
constexpr char kTagOrigin = '\x02';
constexpr char kTagEnd = '\x03';

}  // namespace

std::string DialogTagScript(const std::string& token) {
  // Everything the wrappers call is taken before the page's scripts run, so that a page cannot
  // replace it and read the tag; the wrappers themselves cannot be replaced.
  return R"JS((() => {
  const apply = Reflect.apply, define = Object.defineProperty, text = String;
  const tag = ")JS" +
         token + R"JS(" + text(self.origin) + "";
  for (const name of ["alert", "confirm", "prompt"]) {
    const native = window[name];
    if (typeof native !== "function") continue;
    define(window, name, {configurable: false, writable: false, enumerable: true,
      value: function (message, value) {
        const shown = tag + (arguments.length > 0 ? text(message) : "");
        return name === "prompt"
            ? apply(native, window, [shown, arguments.length > 1 ? text(value) : ""])
            : apply(native, window, [shown]);
      }});
  }
})();)JS";
}

std::optional<DialogText> UntagDialog(const std::string& raw, const std::string& token) {
  const std::string start = std::string(1, kTagStart) + token + kTagOrigin;
  if (token.empty() || raw.rfind(start, 0) != 0) return std::nullopt;
  const std::size_t end = raw.find(kTagEnd, start.size());
  if (end == std::string::npos) return std::nullopt;
  return DialogText{raw.substr(start.size(), end - start.size()), raw.substr(end + 1)};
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

bool SignInRun::MayAsk() {
  if (asked_ >= kInARow) return false;
  ++asked_;
  return true;
}

}  // namespace desktop
