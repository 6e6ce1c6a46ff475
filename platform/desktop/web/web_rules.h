// The web views' rules that need neither a toolkit nor an engine: where an address goes, how
// often a page may start another program, when a page's dialogs come in a loop. The glue in
// web_policy.cpp and script_dialogs.cpp feeds them and carries out what they decide.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "clock.h"

namespace desktop {

// What becomes of an address that a page asks for.
enum class AddressRoute {
  Show,           // the view shows it: http, https, about, data, blob
  ClientOnly,     // file: shown only when the client itself asked the view for that address
  Browser,        // a new window's web address: to the desktop's default web browser
  SchemeHandler,  // to the desktop's default handler of its scheme (mailto, tel, ...)
  Drop,
};

// The lower-case scheme of an address, "" when it has none.
std::string SchemeOf(const std::string& uri);
// Where an address goes that a page asks a view to show (newWindow false) or asks to open in a
// new window.
AddressRoute RouteOf(const std::string& uri, bool newWindow);

// A page's script dialogs carry the origin of the frame that asked. The engine does not say which
// frame shows a dialog, so every frame's alert, confirm and prompt are wrapped, before the page's
// own scripts run, in functions that put a tag in front of the message: a secret token and the
// frame's origin. A frame cannot learn the token, so a message without it, or with another
// origin, did not come from a frame of the chat site.
struct DialogText {
  std::string origin;   // "scheme://host[:port]" of the frame, "null" for an opaque one
  std::string message;  // as the page wrote it
};
// The script that wraps a frame's dialogs; token: letters and digits only.
std::string DialogTagScript(const std::string& token);
// The origin and the message of a tagged message; nullopt when it carries no tag with the token.
std::optional<DialogText> UntagDialog(const std::string& raw, const std::string& token);

// Programs started on a page's behalf, at most one a second: more would let one click of a page
// flood the desktop with windows.
class OutsideStartPace {
 public:
  static constexpr std::chrono::seconds kSpacing{1};

  explicit OutsideStartPace(const MonotonicClock& clock) : clock_(clock) {}
  // Whether a program may be started now.
  bool Allows() const;
  // A program was started.
  void Started();

 private:
  const MonotonicClock& clock_;
  std::optional<Instant> last_;
};

// A page's notifications on the desktop, a few a second at most: the rest are dropped, and a
// page's first drop is reported.
class NotificationPace {
 public:
  static constexpr int kPerSecond = 3;
  enum class Verdict { Show, Drop, DropAndReport };

  explicit NotificationPace(const MonotonicClock& clock) : clock_(clock) {}
  // A notification comes now.
  Verdict Judge();
  // The view shows another page: its first drop is reported again.
  void NewPage() { reported_ = false; }

 private:
  const MonotonicClock& clock_;
  std::array<Instant, kPerSecond> shown_{};  // when the last ones were shown, round
  int count_ = 0;                            // how many of them there are
  int next_ = 0;                             // where the next goes: the oldest, once full
  bool reported_ = false;
};

// A page that shows its script dialogs back to back, one as soon as the last is closed, is
// showing them in a loop: after a few it is shown no more, until it is left.
class DialogLoop {
 public:
  // A dialog that comes within this time of the last one's closing follows it back to back. A
  // page shows at most this many dialogs back to back: the next one, and every later one of the
  // page, is answered without being shown.
  static constexpr std::chrono::seconds kGap{1};
  static constexpr int kBackToBack = 3;

  explicit DialogLoop(const MonotonicClock& clock) : clock_(clock) {}
  // The page shows dialogs in a loop: none of them is shown.
  bool Silenced() const { return silenced_; }
  // A dialog is about to be shown: false when it is one too many back to back, and from then on
  // the page is silenced.
  bool MayShow();
  void Closed();
  // A new page starts afresh.
  void Reset();

 private:
  const MonotonicClock& clock_;
  std::optional<Instant> lastClosed_;
  int backToBack_ = 0;  // dialogs so far that followed the one before back to back
  bool silenced_ = false;
};

// A page's requests to sign in to the chat site (HTTP authentication): a page that asks again and
// again, or has many frames ask, would keep the user answering the server's text. At most
// kInARow are shown for one page until one of them signs in or the view shows another page; the
// rest are refused.
class SignInRun {
 public:
  static constexpr int kInARow = 3;

  // A request comes: whether it may be shown, counted when it may.
  bool MayAsk();
  // The user's answer signed in: the page may ask afresh.
  void SignedIn() { asked_ = 0; }
  // The view shows another page.
  void NewPage() { asked_ = 0; }

 private:
  int asked_ = 0;  // shown since the page came or the last sign-in
};

}  // namespace desktop
