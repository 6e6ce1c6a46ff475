// A form's GTK window: size, frame and buttons as the layout says, the controls' widgets in their
// containers, and the window services that the window-system calls ask for.
#include "window.h"

#include <gdk/gdkx.h>

#include <cstdio>

#include "face_services.h"
#include "guard.h"
#include "runtime/runtime.h"

namespace desktop {

namespace {

// The colour of the thin frame that a window without a title bar draws around itself.
constexpr runtime::Color kThinFrame = 0x6D6D6D;

// Only a FixedDialog border without a control box loses the title bar; such a window is drawn with
// a one-pixel frame in kThinFrame instead.
bool Undecorated(const runtime::FormLayout& layout) {
  return layout.border == runtime::WindowBorder::FixedDialog && !layout.controlBox;
}

}  // namespace

// Steps run in order: frame settings, then the client canvas, then the controls placed on it, then
// the window's signal handlers. Last, the window registers with face_.
DesktopWindow::DesktopWindow(FaceServices& face, runtime::Form& form) : face_(face), form_(form) {
  const runtime::FormLayout& layout = form.Layout();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The extra reference keeps window_ a valid object after Destroy has called gtk_widget_destroy;
  // the destructor drops it.
  g_object_ref(window_);
  gtk_window_set_title(GTK_WINDOW(window_), form.Caption().c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  if (layout.position == runtime::StartPosition::CenterScreen) {
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  }
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), !layout.showInTaskbar);
  if (!layout.icon.empty()) {
    // The icon path is relative to the program's own folder. A missing file is skipped without a
    // word; a file GTK cannot load is reported on stderr and its GError freed.
    std::string icon = face.appPath + "/" + layout.icon;
    if (g_file_test(icon.c_str(), G_FILE_TEST_IS_REGULAR)) {
      GError* error = nullptr;
      if (!gtk_window_set_icon_from_file(GTK_WINDOW(window_), icon.c_str(), &error)) {
        std::fprintf(stderr, "velvetden: window icon %s not used: %s\n", icon.c_str(),
                     error->message);
        g_error_free(error);
      }
    }
  }
  if (Undecorated(layout)) {
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    // The one-pixel border leaves a strip around the client area. The window's own background, set
    // to kThinFrame just below, shows through it as the frame.
    gtk_container_set_border_width(GTK_CONTAINER(window_), 1);
    frameStyle_.Apply(window_, "window { background-color: " + CssColor(kThinFrame) +
                                   "; background-image: none; }");
  }

  // PaintClientArea, called through the SurfaceHost, fills this canvas with the layout's back
  // colour.
  client_ = CanvasNew(Pixels(layout.clientWidth), Pixels(layout.clientHeight));
  clientHost_ = std::make_unique<SurfaceHost>(
      *this, client_, nullptr, [this](cairo_t* cr, int w, int h) { PaintClientArea(cr, w, h); });
  CanvasSetHost(client_, clientHost_.get());
  gtk_container_add(GTK_CONTAINER(window_), client_);
  gtk_widget_show(client_);
  // This must come after client_ exists, because every control without a usable container is put
  // straight on client_.
  BuildControls();

  // Connected after GTK's default handler, so the GdkWindow that ApplyWindowFunctions needs
  // already exists when it runs.
  windowHandlers_.push_back(g_signal_connect_data(window_, "realize", G_CALLBACK(OnRealize), this,
                                                  nullptr, G_CONNECT_AFTER));
  windowHandlers_.push_back(g_signal_connect_data(window_, "delete-event", G_CALLBACK(OnDelete),
                                                  this, nullptr, GConnectFlags{}));
  // Set here too, because until realize ApplyWindowFunctions stops right after this same call.
  gtk_window_set_deletable(GTK_WINDOW(window_), form.SysMenu().HasClose());
  face_.Add(this);
}

DesktopWindow::~DesktopWindow() {
  // A second Destroy does nothing once client_ is null, so here it only tears down what is still
  // up.
  Destroy();
  g_object_unref(window_);
}

// There are three passes. The first makes a slot for each control that MakeSlot accepts. The
// second places every outer widget, and it can find any container's slot, wherever that slot is in
// the list. The third styles each slot and only then attaches its peer.
void DesktopWindow::BuildControls() {
  for (const auto& control : form_.Controls()) {
    if (auto slot = MakeSlot(*this, *control)) slots_.push_back(std::move(slot));
  }
  // Listed order within each container is stacking order, the first on top.
  for (const auto& slot : slots_) {
    GtkWidget* canvas = client_;
    if (const runtime::Control* container = slot->Model()->Container(); container != nullptr) {
      Slot* holder = SlotOf(*container);
      if (holder != nullptr && holder->ChildCanvas() != nullptr) {
        canvas = holder->ChildCanvas();
      } else {
        std::fprintf(
            stderr, "velvetden: %s.%s: container %s holds no controls; placed on the window\n",
            form_.ClassName().c_str(), slot->Row().name.c_str(), container->Name().c_str());
      }
    }
    CanvasPut(canvas, slot->Outer(), slot->Rect(), slot->OnSurface());
  }
  for (const auto& slot : slots_) {
    runtime::Control* control = slot->Model();
    slot->ApplyAll();
    control->AttachPeer(MakePeer(*slot));
  }
}

Slot* DesktopWindow::SlotOf(const runtime::Control& control) const {
  for (const auto& slot : slots_) {
    if (slot->Key() == &control) return slot.get();
  }
  return nullptr;
}

// Only a slot's outer widget matches; a widget inside a slot gives nullptr.
Slot* DesktopWindow::SlotOfWidget(const GtkWidget* outer) const {
  for (const auto& slot : slots_) {
    if (slot->Outer() == outer) return slot.get();
  }
  return nullptr;
}

// The steps run in this order: leave face_, disconnect the slots, unhook the canvas host, and drop
// the window's handlers, all before gtk_widget_destroy. That way no signal from the dying widgets
// reaches this object's callbacks.
void DesktopWindow::Destroy() {
  if (client_ == nullptr) return;
  *life_ = false;
  face_.Remove(this);
  for (const auto& slot : slots_) slot->Disconnect();
  CanvasSetHost(client_, nullptr);
  for (gulong id : windowHandlers_) {
    if (g_signal_handler_is_connected(window_, id)) g_signal_handler_disconnect(window_, id);
  }
  windowHandlers_.clear();
  client_ = nullptr;
  // The window's child widgets go with it, but window_ stays a live GObject until the destructor's
  // unref.
  gtk_widget_destroy(window_);
}

void DesktopWindow::PaintClientArea(cairo_t* cr, int, int) {
  SetSourceColor(cr, form_.Layout().backColor);
  cairo_paint(cr);
}

// For example, take a control box, a system menu with Close, and minButton. That gives functions
// MOVE|MINIMIZE|CLOSE and decorations BORDER|TITLE|MENU|MINIMIZE. Without a system menu it gives
// MOVE, with CLOSE only if HasClose, and BORDER|TITLE.
void DesktopWindow::ApplyWindowFunctions() {
  const runtime::FormLayout& layout = form_.Layout();
  bool close = form_.SysMenu().HasClose();
  gtk_window_set_deletable(GTK_WINDOW(window_), close);
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  if (gdkWindow == nullptr) return;
  // Fixed size: never resize or maximize; minimize only with a minimize button.
  bool controlBox = layout.controlBox && form_.SysMenu().exists;
  int functions = GDK_FUNC_MOVE;
  if (controlBox && layout.minButton) functions |= GDK_FUNC_MINIMIZE;
  if (close) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(functions));
  // An undecorated window keeps the frame that set_decorated(FALSE) took away.
  if (!Undecorated(layout)) {
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
    if (controlBox) decorations |= GDK_DECOR_MENU;
    if (controlBox && layout.minButton) decorations |= GDK_DECOR_MINIMIZE;
    gdk_window_set_decorations(gdkWindow, static_cast<GdkWMDecoration>(decorations));
  }
}

void DesktopWindow::OnRealize(GtkWidget*, gpointer self) {
  Guarded("realizing a window", [&] { static_cast<DesktopWindow*>(self)->ApplyWindowFunctions(); });
}

// TRUE is always returned, so GTK never destroys the window itself. A close goes through the
// form's Unload, handed to the runtime's Dispatch rather than run inside the signal handler.
gboolean DesktopWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  return Guarded("a close request", [&]() -> gboolean {
    runtime::Form& form = static_cast<DesktopWindow*>(self)->form_;
    // Without a Close item in its system menu the window cannot be closed from outside.
    if (!form.SysMenu().HasClose()) return TRUE;
    form.runtime().Dispatch([&form] { form.Unload(); });
    return TRUE;
  });
}

// Showing a window that is already visible presents it instead. A first showing records the raise
// time and lets the web engine start after the first frame.
void DesktopWindow::Show() {
  if (gtk_widget_get_visible(window_)) {
    Present();
    return;
  }
  gtk_widget_show(window_);
  lastRaised_ = g_get_monotonic_time();
  face_.web.OpenAfterFirstFrame(window_);
}

void DesktopWindow::Hide() {
  gtk_widget_hide(window_);
}

void DesktopWindow::CaptionChanged() {
  gtk_window_set_title(GTK_WINDOW(window_), form_.Caption().c_str());
}

void DesktopWindow::SystemMenuChanged() {
  ApplyWindowFunctions();
}

void DesktopWindow::SetTopmost(bool topmost, bool showWithoutActivating) {
  gtk_window_set_keep_above(GTK_WINDOW(window_), topmost);
  // Keep-above is always applied. The window is shown only when asked to, and only if it is
  // hidden.
  if (!showWithoutActivating || gtk_widget_get_visible(window_)) return;
  // Mapped with a user time of 0, the window manager leaves the focus where it is.
  gtk_widget_realize(window_);
  gdk_x11_window_set_user_time(gtk_widget_get_window(window_), 0);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
  gtk_widget_show(window_);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), TRUE);
  lastRaised_ = g_get_monotonic_time();
  face_.web.OpenAfterFirstFrame(window_);
}

void DesktopWindow::Restore() {
  gtk_window_deiconify(GTK_WINDOW(window_));
  Present();
}

void DesktopWindow::Present() {
  // Realizing first gives a GdkWindow to ask the X server's time from.
  gtk_widget_realize(window_);
  // The window manager honours an activation only with a current X server time.
  guint32 now = gdk_x11_get_server_time(gtk_widget_get_window(window_));
  gtk_window_present_with_time(GTK_WINDOW(window_), now);
  lastRaised_ = g_get_monotonic_time();
}

}  // namespace desktop
