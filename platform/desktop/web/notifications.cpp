// Pages' notifications through org.freedesktop.Notifications, over GDBus.
#include "web/notifications.h"

#include <algorithm>
#include <utility>

#include "guard.h"
#include "report/report.h"

namespace desktop {

DesktopNotifications::DesktopNotifications(NotificationBus& bus, Attention& attention,
                                           const MonotonicClock& clock)
    : bus_(bus), attention_(attention), clock_(clock) {
  // From here on the bus hands this object the service's Closed and ActionInvoked signals for
  // every notification it shows, not only the pages', so FindId must skip any id that no notice
  // holds.
  bus_.Listen(*this);
}

DesktopNotifications::~DesktopNotifications() {
  // Each page hears that its notification closed and each desktop one is closed before the notices
  // and their references go.
  WithdrawAll();
}

// Keys come from nextKey_, start at 1 and only grow, so an answer meant for a notice that Forget
// or WithdrawAll erased finds nullptr instead of a newer notice.
DesktopNotifications::Notice* DesktopNotifications::Find(std::uint64_t key) {
  auto it = std::find_if(notices_.begin(), notices_.end(),
                         [&](const auto& notice) { return notice->key == key; });
  return it != notices_.end() ? it->get() : nullptr;
}

// Id 0 means the service has not named the notice yet, so it never matches, even if the service
// sends 0.
DesktopNotifications::Notice* DesktopNotifications::FindId(guint32 id) {
  auto it = std::find_if(notices_.begin(), notices_.end(),
                         [&](const auto& notice) { return notice->id != 0 && notice->id == id; });
  return it != notices_.end() ? it->get() : nullptr;
}

// A view gets one notice on its first Show, with the next key and its own pace; it lasts until
// Forget or WithdrawAll.
DesktopNotifications::Notice& DesktopNotifications::NoticeOf(WebKitWebView* view) {
  for (const auto& notice : notices_) {
    if (notice->view == view) return *notice;
  }
  return *notices_.emplace_back(std::make_unique<Notice>(*this, view, nextKey_++, clock_));
}

void DesktopNotifications::ClosePage(Notice& notice) {
  WebKitNotification* page = notice.page;
  if (page == nullptr) return;
  // Disconnected first: webkit_notification_close emits "closed", and OnPageClosed would then
  // unref the page a second time.
  notice.pageClosed.Disconnect();
  notice.page = nullptr;
  webkit_notification_close(page);
  g_object_unref(page);
}

void DesktopNotifications::CloseOnDesktop(Notice& notice) {
  // While the service has not named it yet, its answer closes it.
  if (notice.id == 0) return;
  // The id is zeroed before Close, so a Closed signal that the service sends back for it finds no
  // notice.
  bus_.Close(std::exchange(notice.id, 0));
}

void DesktopNotifications::Show(WebKitWebView* view, WebKitNotification* notification) {
  if (!bus_.Connect()) {
    // Without a session bus the page hears at once that its notification closed.
    webkit_notification_close(notification);
    return;
  }
  Notice& notice = NoticeOf(view);
  switch (notice.pace.Judge()) {
    case NotificationPace::Verdict::Show:
      break;
    case NotificationPace::Verdict::DropAndReport: {
      const gchar* uri = webkit_web_view_get_uri(view);
      report::Info(std::string(uri != nullptr ? uri : "a page") +
                   " shows notifications faster than " +
                   std::to_string(NotificationPace::kPerSecond) + " a second; the rest dropped");
      [[fallthrough]];
    }
    case NotificationPace::Verdict::Drop:
      webkit_notification_close(notification);
      return;
  }
  // The page's older notification, if any, is closed for the page; the newer one takes its place
  // and is referenced here.
  ClosePage(notice);
  notice.page = WEBKIT_NOTIFICATION(g_object_ref(notification));
  notice.pageClosed = SignalConnection(notification, "closed", G_CALLBACK(OnPageClosed), &notice);
  attention_.Call(GTK_WIDGET(view));
  if (notice.asking) {
    // For example, A is asked for, then B and C come: C replaces B in notice.page, and when the
    // answer names A's id, Answered sends C in its place.
    notice.askAgain = true;  // the newest goes out once the service has answered
    return;
  }
  Ask(notice);
}

// notice.id is 0 until the service answers, so the first Notify replaces nothing. The answer
// carries the key, not the notice, so a notice erased meanwhile is found missing. "default" is the
// only action key that ActionInvoked acts on.
void DesktopNotifications::Ask(Notice& notice) {
  const gchar* title = webkit_notification_get_title(notice.page);
  const gchar* body = webkit_notification_get_body(notice.page);
  notice.asking = true;
  notice.askAgain = false;
  // The view's notification on the desktop is replaced, not joined by another.
  bus_.Notify(notice.id, title != nullptr ? title : "", body != nullptr ? body : "",
              {"default", "Show"}, [this, key = notice.key](guint32 id) { Answered(key, id); });
}

void DesktopNotifications::Withdraw(WebKitWebView* view) {
  for (const auto& notice : notices_) {
    if (notice->view != view) continue;
    ClosePage(*notice);
    CloseOnDesktop(*notice);
    // The notice and its pace stay for the view's next page; NewPage lets that page start afresh.
    notice->pace.NewPage();
  }
}

void DesktopNotifications::Forget(WebKitWebView* view) {
  Withdraw(view);
  // A Notify still on its way finds the key gone, and Answered closes what it showed.
  std::erase_if(notices_, [&](const auto& notice) { return notice->view == view; });
}

void DesktopNotifications::WithdrawAll() {
  for (const auto& notice : notices_) {
    ClosePage(*notice);
    CloseOnDesktop(*notice);
  }
  notices_.clear();
  // The calls leave before the program does.
  bus_.Flush();
}

void DesktopNotifications::Answered(std::uint64_t key, guint32 id) {
  Notice* notice = Find(key);
  // Id 0: the service did not show it, so the page hears that it closed.
  if (id == 0) {
    if (notice != nullptr) {
      notice->asking = false;
      ClosePage(*notice);
    }
    return;
  }
  if (notice == nullptr) {
    // The view went while the service was answering.
    bus_.Close(id);
    return;
  }
  notice->asking = false;
  notice->id = id;
  // Page gone and no newer one: its desktop notification goes; a newer one waiting is sent with
  // this id to replace.
  if (notice->page == nullptr) {
    CloseOnDesktop(*notice);  // closed by its page, or its page was left, meanwhile
  } else if (notice->askAgain) {
    Ask(*notice);
  }
}

void DesktopNotifications::OnPageClosed(WebKitNotification*, gpointer data) {
  Guarded("a notification closed by its page", [&] {
    auto* notice = static_cast<Notice*>(data);
    notice->pageClosed.Disconnect();
    g_object_unref(notice->page);
    notice->page = nullptr;
    // One whose Notify is on its way is closed on the desktop once the service answers.
    if (!notice->asking) notice->owner.CloseOnDesktop(*notice);
  });
}

void DesktopNotifications::Closed(guint32 id) {
  if (Notice* notice = FindId(id)) {
    // Zeroed first, so the page's next notification replaces nothing and a later Close does not go
    // to this id.
    notice->id = 0;
    ClosePage(*notice);
  }
}

void DesktopNotifications::ActionInvoked(guint32 id, const std::string& action) {
  Notice* notice = FindId(id);
  // Any other action key, or an id that is not ours, is ignored.
  if (notice == nullptr || action != "default") return;
  // The user answers the page's call: its window comes forward, and the page hears of it.
  attention_.Answer(GTK_WIDGET(notice->view));
  // The page may already have closed its notification; the window is still brought forward.
  if (notice->page != nullptr) webkit_notification_clicked(notice->page);
}

}  // namespace desktop
