// The active chat span: the room page receives two messages a second from the site while the user
// types into its input, one window, the program otherwise left alone.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "child.h"
#include "input.h"
#include "proc.h"
#include "site.h"
#include "span.h"
#include "subjects.h"

namespace bench {

constexpr const char* kFeedRequest = "GET /westside/feed.txt";
constexpr const char* kSaidRequest = "GET /westside/said";

// A copy of the demo site whose Westside room runs bench/www/active_chat.js: the same address,
// so that every program opens it the way it opens the quiet room.
inline std::string ActiveSite(const std::string& folder) {
  std::string root = folder + "/active-www";
  Run({"cp", "-r", SITE_WWW, root});
  Run({"cp", BENCH_WWW "/active_chat.js", BENCH_WWW "/feed.txt", root + "/westside/"});
  std::string page = root + "/westside/index.html";
  std::string text = Slurp(page);
  auto end = text.rfind("</body>");
  if (end == std::string::npos) throw std::runtime_error("the room page has no </body>");
  text.insert(end, "<script src=\"active_chat.js\"></script>\n");
  std::ofstream(page) << text;
  return root;
}

struct ChatResult {
  SpanResult span;
  double messages = 0;  // fetched by the page, per second
  double keys = 0;      // typed, per second
};

// Started, settled and focused: the span with a typist at five keys a second, as a steady typist
// would, a line sent every few seconds.
inline ChatResult MeasureChat(Subject& subject, const Site& site, const SessionPids& session,
                              int settle, int span) {
  subject.FocusPage();
  Sleep(seconds(settle));
  int feedBefore = site.Count(kFeedRequest);
  int saidBefore = site.Count(kSaidRequest);
  ChatResult result;
  {
    Typist typist("see you at the pier", milliseconds(200));
    result.span = MeasureSpan(subject.Roots(), session, span);
    result.keys = static_cast<double>(typist.Keys()) / span;
  }
  result.messages = static_cast<double>(site.Count(kFeedRequest) - feedBefore) / span;
  if (result.messages <= 0) {
    throw std::runtime_error(std::string(subject.Name()) + ": the room fetched no messages");
  }
  if (!site.WaitForMore(kSaidRequest, saidBefore, seconds(2))) {
    throw std::runtime_error(std::string(subject.Name()) +
                             ": the typed lines did not reach the page");
  }
  return result;
}

}  // namespace bench
