// Web views: a view on the shared web engine, and the peer through which the model navigates it.
#include "slot_kinds.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>

#include "face_services.h"
#include "guard.h"
#include "window.h"
#include "runtime/address.h"

namespace desktop {

namespace {

class WebSlot final : public Slot {
 public:
  // The view comes from the face's shared web engine and is boxed as this slot's widget; both
  // handlers get this slot as their data.
  WebSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GtkWidget* view = window.Face().web.NewView();
    Boxed(view);
    Connect(view, "web-process-terminated", G_CALLBACK(OnTerminated));
    // Every change of the address (a load asked for, a server redirect, a committed script
    // navigation, a same-document change) wakes the timers that read it.
    Connect(view, "notify::uri", G_CALLBACK(OnUri));
  }

  void Navigate(const std::string& address) {
    // Once the widgets are gone, Navigate does nothing and LocationURL returns an empty string.
    if (WidgetsGone()) return;
    // The model's address is turned into the engine's form before it is loaded.
    std::string uri = runtime::ToEngineAddress(address);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(Inner()), uri.c_str());
  }

  std::string LocationURL() const {
    if (WidgetsGone()) return "";
    const gchar* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(Inner()));
    // A view that has loaded nothing has no address yet.
    return uri != nullptr ? uri : "";
  }

 private:
  static void OnUri(GObject*, GParamSpec*, gpointer data) {
    Guarded("a web view's address change", [&] {
      auto* slot = Self<WebSlot>(data);
      // A slot no longer bound to a control has nobody to tell.
      if (runtime::Control* control = slot->Model()) {
        // Reported as an external change of Location, so the runtime wakes the timers that read
        // the address.
        slot->window().Face().Runtime().ExternalChange(control, runtime::Property::Location);
      }
    });
  }

  static void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer data) {
    Guarded("a web process end", [&] {
      const gchar* uri = webkit_web_view_get_uri(view);
      // Only logged: the view is not reloaded, and any reason other than a crash is reported as
      // running out of memory.
      std::fprintf(stderr, "velvetden: the web process of %s ended (%s) while showing %s\n",
                   Self<WebSlot>(data)->Row().name.c_str(),
                   reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory",
                   uri != nullptr ? uri : "nothing");
    });
  }
};

class WebPeer final : public runtime::WebViewPeer {
 public:
  explicit WebPeer(WebSlot& slot) : slot_(slot) {}
  // The peer's end unbinds the slot from the model, so later signals find no control.
  ~WebPeer() override { slot_.Detach(); }
  void Changed(runtime::Property what) override { slot_.Changed(what); }
  void Navigate(const std::string& address) override { slot_.Navigate(address); }
  std::string LocationURL() override { return slot_.LocationURL(); }

 private:
  WebSlot& slot_;
};

}  // namespace

std::unique_ptr<Slot> MakeWebSlot(DesktopWindow& window, runtime::Control& control) {
  return std::make_unique<WebSlot>(window, control);
}

std::unique_ptr<runtime::ControlPeer> MakeWebPeer(Slot& slot) {
  // A slot of any other kind gets no web peer: nullptr.
  if (auto* web = dynamic_cast<WebSlot*>(&slot)) return std::make_unique<WebPeer>(*web);
  return nullptr;
}

}  // namespace desktop
