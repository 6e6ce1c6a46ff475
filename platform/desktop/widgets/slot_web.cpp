// Web views: a view on the shared web engine, and the peer through which the model navigates it.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "face_context.h"
#include "runtime/address.h"
#include "web/own_pages.h"
#include "web/script_dialogs.h"
#include "web/web_recovery.h"
#include "widgets/canvas.h"
#include "widgets/slot_kinds.h"
#include "widgets/window.h"

namespace desktop {

namespace {

// The view itself is made once the engine opens (after the first window is on the screen): until
// then an empty stand-in holds its place, and what the model asks of it waits.
class WebSlot final : public Slot {
 public:
  WebSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    Boxed(gtk_event_box_new());
    waiting_ = window.Face().Web().RunWhenOpen([this] {
      waiting_ = 0;
      MakeView();
    });
  }

  void Navigate(const std::string& address) {
    if (WidgetsGone()) return;
    if (!recovery_) {
      // The view reports the address at once, as it does once it loads.
      waitingAddress_ = runtime::ToEngineAddress(address);
      RefreshLocation();
      return;
    }
    recovery_->Navigate(runtime::ToEngineAddress(address));
  }

  // The client's own page, at the address the view shows now, which it goes on reporting.
  void ShowOwnPage(runtime::OwnPage, const std::string& tryAgain) {
    if (WidgetsGone() || !recovery_) return;
    dialogs_->Dismiss();
    const std::string address = recovery_->Location();
    const std::string html = SiteKeepsLeavingPage(tryAgain, VisiblePart(Inner()));
    webkit_web_view_load_alternate_html(WEBKIT_WEB_VIEW(Inner()), html.c_str(), address.c_str(),
                                        address.c_str());
  }

  // At once, from what the view last reported: the guard asks every few milliseconds.
  const std::string& LocationURL() const { return location_; }
  std::vector<GtkWidget*> FocusTargets() const override { return {Inner()}; }

 protected:
  void WidgetsGoing() override {
    window().Face().Web().Forget(waiting_);
    waiting_ = 0;
    if (dialogs_) dialogs_->Stop();
    if (recovery_) recovery_->Stop();
  }

 private:
  void MakeView() {
    if (WidgetsGone()) return;
    GtkWidget* view = window().Face().Web().NewView(Row().name, Row().followsZoom);
    gtk_widget_destroy(Inner());  // the stand-in
    CanvasPut(Outer(), view, {0, 0, Rect().width, Rect().height}, false);
    gtk_widget_show(view);
    SetWidgets(Outer(), view);
    Describe();  // the stand-in carried the name until now
    recovery_ = std::make_unique<ViewRecovery>(WEBKIT_WEB_VIEW(view), Row().name);
    dialogs_ = std::make_unique<ScriptDialogs>(WEBKIT_WEB_VIEW(view), Row().name,
                                               [this] { return recovery_->NavigationPending(); });
    recovery_->beforeNavigate = [this] { dialogs_->Dismiss(); };
    recovery_->onLocationChanged = [this] { RefreshLocation(); };
    if (!waitingAddress_.empty()) {
      std::string uri = std::move(waitingAddress_);
      waitingAddress_.clear();
      recovery_->Navigate(uri);
    }
    RefreshLocation();
  }

  // Every change of the address (a load asked for, a server redirect, a committed script
  // navigation, a same-document change, a recovery) wakes the timers that read it.
  void RefreshLocation() {
    if (WidgetsGone()) return;
    std::string now = recovery_ ? recovery_->Location() : waitingAddress_;
    if (now == location_) return;
    location_ = std::move(now);
    if (runtime::Control* control = Model()) {
      window().Face().Runtime().ExternalChange(control, runtime::Property::Location);
    }
  }

  std::unique_ptr<ViewRecovery> recovery_;
  std::unique_ptr<ScriptDialogs> dialogs_;
  std::string location_;  // what the view reports, kept when its widgets are gone
  // Until the view is made: the load asked for, and the slot's place in the engine's queue.
  std::string waitingAddress_;
  std::uint64_t waiting_ = 0;
};

class WebPeer final : public runtime::WebViewPeer {
 public:
  explicit WebPeer(WebSlot& slot) : slot_(slot) {}
  ~WebPeer() override { slot_.Detach(); }
  void Changed(runtime::Property what) override { slot_.Changed(what); }
  void Navigate(const std::string& address) override { slot_.Navigate(address); }
  void ShowOwnPage(runtime::OwnPage page, const std::string& tryAgain) override {
    slot_.ShowOwnPage(page, tryAgain);
  }
  const std::string& LocationURL() override { return slot_.LocationURL(); }

 private:
  WebSlot& slot_;
};

}  // namespace

std::unique_ptr<Slot> MakeWebSlot(DesktopWindow& window, runtime::Control& control) {
  return std::make_unique<WebSlot>(window, control);
}

std::unique_ptr<runtime::ControlPeer> MakeWebPeer(Slot& slot) {
  if (auto* web = dynamic_cast<WebSlot*>(&slot)) return std::make_unique<WebPeer>(*web);
  return nullptr;
}

}  // namespace desktop
