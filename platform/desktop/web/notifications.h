// Pages' notifications on the desktop's notification service (org.freedesktop.Notifications on
// the session bus).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "attention.h"
#include "clock.h"
#include "signal_connection.h"
#include "web/notification_bus.h"
#include "web/web_rules.h"

namespace desktop {

// Each view has at most one notification on the desktop: a page's newer one replaces it, one
// beyond the pace is dropped, and it goes when the view leaves the page. So a page that floods
// the desktop costs a few calls a second and no memory that grows.
class DesktopNotifications final : private NotificationBus::Listener {
 public:
  // bus: the service, which must outlive this. attention: called when a page's notification is
  // shown, answered when the user activates it.
  DesktopNotifications(NotificationBus& bus, Attention& attention,
                       const MonotonicClock& clock = SystemClock());
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows a page's notification for its view. When the page closes it the desktop's goes too;
  // when the user closes or clicks the desktop's, the page hears of it.
  void Show(WebKitWebView* view, WebKitNotification* notification);
  // The view left its page: its notification goes from the desktop.
  void Withdraw(WebKitWebView* view);
  // The view goes, and what the notifications knew of it.
  void Forget(WebKitWebView* view);
  // The program ends: every notification goes from the desktop before it does.
  void WithdrawAll();

 private:
  // A view's notification on the desktop.
  struct Notice {
    Notice(DesktopNotifications& notifications, WebKitWebView* shownIn, std::uint64_t ours,
           const MonotonicClock& clock)
        : owner(notifications), view(shownIn), key(ours), pace(clock) {}
    DesktopNotifications& owner;
    WebKitWebView* view;
    std::uint64_t key;                   // ours, for the service's answers
    WebKitNotification* page = nullptr;  // the page's, while it is the one shown (owned)
    SignalConnection pageClosed;         // the page closes it
    guint32 id = 0;                      // the service's, once it has answered
    bool asking = false;                 // a Notify call is on its way
    bool askAgain = false;               // a newer one came meanwhile
    NotificationPace pace;
  };

  Notice* Find(std::uint64_t key);
  Notice* FindId(guint32 id);
  Notice& NoticeOf(WebKitWebView* view);
  void Ask(Notice& notice);
  // The page's notification is no longer shown: the page hears that it closed.
  static void ClosePage(Notice& notice);
  void CloseOnDesktop(Notice& notice);

  // The service named (id) or did not show (0) the notice's notification.
  void Answered(std::uint64_t key, guint32 id);
  static void OnPageClosed(WebKitNotification* notification, gpointer data);
  void Closed(guint32 id) override;
  void ActionInvoked(guint32 id, const std::string& action) override;

  NotificationBus& bus_;
  Attention& attention_;
  const MonotonicClock& clock_;
  std::uint64_t nextKey_ = 1;
  std::vector<std::unique_ptr<Notice>> notices_;
};

}  // namespace desktop
