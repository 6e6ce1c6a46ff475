// A form's GTK window: size, frame and buttons as the layout says, the controls' widgets in their
// containers, and the window services that the window-system calls ask for.
#include "widgets/window.h"

#include <gdk/gdkx.h>

#include "face_context.h"
#include "guard.h"
#include "other_copies.h"
#include "report/report.h"
#include "runtime/reach.h"
#include "runtime/runtime.h"

namespace desktop {

namespace {

// The colour of the thin frame that a window without a title bar draws around itself.
constexpr runtime::Color kThinFrame = 0x6D6D6D;

bool Undecorated(const runtime::FormLayout& layout) {
  return layout.border == runtime::WindowBorder::FixedDialog && !layout.controlBox;
}

// Gives a widget the focus. A label refuses gtk_widget_grab_focus unless its text is selectable:
// a link's label takes it as any other widget does.
void GiveFocus(GtkWidget* widget, GtkDirectionType direction) {
  if (GTK_IS_LABEL(widget)) {
    GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_WIDGET))->grab_focus(widget);
  } else if (!gtk_widget_child_focus(widget, direction)) {
    gtk_widget_grab_focus(widget);
  }
}

// Shift+F10 and the Menu key: the keyboard's right click.
bool ContextMenuKey(const GdkEventKey* event) {
  GdkModifierType held =
      static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  return event->keyval == GDK_KEY_Menu || (event->keyval == GDK_KEY_F10 && held == GDK_SHIFT_MASK);
}

}  // namespace

DesktopWindow::DesktopWindow(FaceContext& face, runtime::Form& form) : face_(face), form_(form) {
  const runtime::FormLayout& layout = form.Layout();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref(window_);
  gtk_window_set_title(GTK_WINDOW(window_), form.Caption().c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  if (layout.position == runtime::StartPosition::CenterScreen) {
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    windowHandlers_.emplace_back(window_, "map-event", G_CALLBACK(OnMapped), this);
  }
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), !layout.showInTaskbar);
  if (!layout.icon.empty()) {
    std::string icon = face.AppPath() + "/" + layout.icon;
    if (g_file_test(icon.c_str(), G_FILE_TEST_IS_REGULAR)) {
      GError* error = nullptr;
      if (!gtk_window_set_icon_from_file(GTK_WINDOW(window_), icon.c_str(), &error)) {
        report::Warn("window icon " + icon + " not used: " + error->message);
        g_error_free(error);
      }
    }
  }
  if (Undecorated(layout)) {
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(window_), 1);
    frameStyle_.Apply(window_, "window { background-color: " + CssColor(kThinFrame) +
                                   "; background-image: none; }");
  }

  client_ = CanvasNew(Pixels(layout.clientWidth), Pixels(layout.clientHeight));
  clientHost_ = std::make_unique<SurfaceHost>(
      *this, client_, nullptr, [this](cairo_t* cr, int w, int h) { PaintClientArea(cr, w, h); });
  CanvasSetHost(client_, clientHost_.get());
  atk_object_set_role(gtk_widget_get_accessible(client_), ATK_ROLE_FILLER);
  gtk_container_add(GTK_CONTAINER(window_), client_);
  gtk_widget_show(client_);
  BuildControls();

  windowHandlers_.emplace_back(window_, "realize", G_CALLBACK(OnRealize), this, G_CONNECT_AFTER);
  windowHandlers_.emplace_back(window_, "delete-event", G_CALLBACK(OnDelete), this);
  // Before the window's own handling: the focused widget never sees the context-menu key.
  windowHandlers_.emplace_back(window_, "key-press-event", G_CALLBACK(OnKey), this);
  windowHandlers_.emplace_back(window_, "window-state-event", G_CALLBACK(OnState), this);
  windowHandlers_.emplace_back(window_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
  gtk_window_set_deletable(GTK_WINDOW(window_), form.SysMenu().HasClose());
  face_.Add(*this);
}

DesktopWindow::~DesktopWindow() {
  Destroy();
  g_object_unref(window_);
}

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
        report::Warn(form_.ClassName() + "." + slot->Row().name + ": container " +
                     container->Name() + " holds no controls; placed on the window");
      }
    }
    CanvasPut(canvas, slot->Outer(), slot->Rect(), slot->OnSurface());
  }
  for (const auto& slot : slots_) {
    runtime::Control* control = slot->Model();
    slot->ApplyAll();
    slot->Describe();
    control->AttachPeer(MakePeer(*slot));
  }
  building_ = false;
  ReachChanged();
}

void DesktopWindow::ReachChanged() {
  if (building_ || client_ == nullptr) return;
  for (const auto& slot : slots_) {
    runtime::Control* control = slot->Model();
    slot->SetFocusable(control != nullptr && runtime::TakesFocus(form_, *control));
  }
  // Keys never go to a control out of reach: a focus that lies on one is taken away.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
  if (focus == nullptr) return;
  Slot* holder = FocusedSlot();
  if (holder == nullptr || !holder->Focusable()) gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
}

Slot* DesktopWindow::FocusedSlot() const {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
  for (const auto& slot : slots_) {
    if (slot->Holds(focus)) return slot.get();
  }
  return nullptr;
}

bool DesktopWindow::MoveFocus(GtkDirectionType direction) {
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return false;
  std::vector<GtkWidget*> stops;
  for (runtime::Control* control : runtime::TabOrder(form_)) {
    Slot* slot = SlotOf(*control);
    if (slot == nullptr || !slot->Focusable()) continue;
    for (GtkWidget* widget : slot->FocusTargets()) {
      if (gtk_widget_get_visible(widget)) stops.push_back(widget);
    }
  }
  if (stops.empty()) return false;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
  const int count = static_cast<int>(stops.size());
  int current = -1;
  for (int i = 0; i < count && focus != nullptr; ++i) {
    if (focus == stops[i] || gtk_widget_is_ancestor(focus, stops[i])) current = i;
  }
  const bool forward = direction == GTK_DIR_TAB_FORWARD;
  int next = forward ? 0 : count - 1;
  if (current >= 0) next = (current + (forward ? 1 : count - 1)) % count;
  GiveFocus(stops[static_cast<std::size_t>(next)], direction);
  return true;
}

Slot* DesktopWindow::SlotOf(const runtime::Control& control) const {
  for (const auto& slot : slots_) {
    if (slot->Key() == &control) return slot.get();
  }
  return nullptr;
}

Slot* DesktopWindow::SlotOfWidget(const GtkWidget* outer) const {
  for (const auto& slot : slots_) {
    if (slot->Outer() == outer) return slot.get();
  }
  return nullptr;
}

void DesktopWindow::Destroy() {
  if (client_ == nullptr) return;
  face_.Remove(*this);
  for (const auto& slot : slots_) slot->Disconnect();
  CanvasSetHost(client_, nullptr);
  windowHandlers_.clear();
  client_ = nullptr;
  gtk_widget_destroy(window_);
}

void DesktopWindow::PaintClientArea(cairo_t* cr, int, int) {
  SetSourceColor(cr, form_.Layout().backColor);
  cairo_paint(cr);
}

void DesktopWindow::ApplyWindowFunctions() {
  const runtime::FormLayout& layout = form_.Layout();
  bool close = form_.SysMenu().HasClose();
  gtk_window_set_deletable(GTK_WINDOW(window_), close);
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  if (gdkWindow == nullptr) return;
  // Fixed size: never resize or maximize; minimize only with a minimize button.
  bool controlBox = layout.controlBox && form_.SysMenu().exists;
  int functions = GDK_FUNC_MOVE;
  if (Minimisable()) functions |= GDK_FUNC_MINIMIZE;
  if (close) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(functions));
  if (!Undecorated(layout)) {
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
    if (controlBox) decorations |= GDK_DECOR_MENU;
    if (Minimisable()) decorations |= GDK_DECOR_MINIMIZE;
    gdk_window_set_decorations(gdkWindow, static_cast<GdkWMDecoration>(decorations));
  }
}

bool DesktopWindow::Minimisable() const {
  const runtime::FormLayout& layout = form_.Layout();
  return layout.controlBox && form_.SysMenu().exists && layout.minButton;
}

gboolean DesktopWindow::OnState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  return Guarded("a window state change", [&]() -> gboolean {
    auto* window = static_cast<DesktopWindow*>(self);
    // The hints ask the window manager not to minimise the window, but not every one heeds them:
    // one that minimises it anyway has it back at once.
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 &&
        (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0 && !window->Minimisable()) {
      gtk_window_deiconify(GTK_WINDOW(window->window_));
    }
    return FALSE;
  });
}

gboolean DesktopWindow::OnFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  return Guarded("a window taking the focus", [&]() -> gboolean {
    // The user is back in the program: its calls for attention have been seen.
    static_cast<DesktopWindow*>(self)->face_.Attention().Seen();
    return FALSE;
  });
}

void DesktopWindow::OnRealize(GtkWidget*, gpointer self) {
  Guarded("realizing a window", [&] {
    auto* window = static_cast<DesktopWindow*>(self);
    window->ApplyWindowFunctions();
    // A window without an icon name of its own gets its title as icon name too, so every title
    // change (the marquee's, twice a second) would rewrite four properties on the X server
    // instead of two, each answered by the server and looked at by the window manager.
    gdk_window_set_icon_name(gtk_widget_get_window(window->window_),
                             window->form_.Layout().caption.c_str());
  });
}

gboolean DesktopWindow::OnMapped(GtkWidget*, GdkEvent*, gpointer self) {
  Guarded("centring a window", [&] { static_cast<DesktopWindow*>(self)->CentreWithFrame(); });
  return FALSE;
}

// GTK centres the client area, and the window manager takes that point as its frame's corner:
// once the window is framed, the frame is centred instead, the first time the window shows.
void DesktopWindow::CentreWithFrame() {
  if (centred_) return;
  centred_ = true;
  GdkWindow* surface = gtk_widget_get_window(window_);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  GdkRectangle frame;
  gdk_window_get_frame_extents(surface, &frame);
  int x = area.x + (area.width - frame.width) / 2;
  int y = area.y + (area.height - frame.height) / 2;
  // With the default gravity, a move places the frame's corner.
  if (x != frame.x || y != frame.y) gtk_window_move(GTK_WINDOW(window_), x, y);
}

gboolean DesktopWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  return Guarded("a close request", [&]() -> gboolean {
    runtime::Form& form = static_cast<DesktopWindow*>(self)->form_;
    // Without a Close item in its system menu the window cannot be closed from outside.
    if (!form.SysMenu().HasClose()) return TRUE;
    form.runtime().Dispatch([&form] { form.Unload(); });
    return TRUE;
  });
}

gboolean DesktopWindow::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  return Guarded("a key", [&]() -> gboolean {
    auto* window = static_cast<DesktopWindow*>(self);
    if (!ContextMenuKey(event)) return FALSE;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window->window_));
    Slot* holder = window->FocusedSlot();
    // Text fields and web pages answer a right click with a menu of their own: so they do the key.
    if (focus != nullptr &&
        (GTK_IS_ENTRY(focus) ||
         (holder != nullptr && holder->Row().kind == runtime::ControlKind::WebBrowser))) {
      return FALSE;
    }
    runtime::Control* control = holder != nullptr ? holder->Model() : nullptr;
    window->form_.ContextMenuKey(control);
    return TRUE;
  });
}

void DesktopWindow::Show() {
  if (gtk_widget_get_visible(window_)) {
    Present();
    return;
  }
  if (ShowUnderAnotherCopysBox()) return;
  gtk_widget_show(window_);
  Shown();
}

void DesktopWindow::ShowWithoutFocus() {
  // Mapped with a user time of 0, the window manager leaves the focus where it is.
  gtk_widget_realize(window_);
  gdk_x11_window_set_user_time(gtk_widget_get_window(window_), 0);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
  gtk_widget_show(window_);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), TRUE);
  Shown();
}

void DesktopWindow::Shown() {
  lastRaised_ = g_get_monotonic_time();
  face_.WindowShown();
  face_.Web().OpenAfterFirstFrame(window_);
}

bool DesktopWindow::ShowUnderAnotherCopysBox() {
  OtherCopysWindow other = ActiveWindowOfAnotherCopy(window_);
  if (!other.box) return false;
  ShowUnder(other.xid);
  return true;
}

void DesktopWindow::ShowUnder(unsigned long box) {
  if (!gtk_widget_get_visible(window_)) ShowWithoutFocus();
  // A window that is not given the focus comes up on top: it asks to go under the box again.
  StackUnder(window_, box);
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
  if (!showWithoutActivating || gtk_widget_get_visible(window_)) return;
  if (ShowUnderAnotherCopysBox()) return;
  ShowWithoutFocus();
}

void DesktopWindow::Restore() {
  gtk_window_deiconify(GTK_WINDOW(window_));
  Present();
}

void DesktopWindow::Present() {
  PresentForUserAction(0);
}

void DesktopWindow::PresentForUserAction(std::uint32_t userTime) {
  gtk_widget_realize(window_);
  if (ShowUnderAnotherCopysBox()) return;
  GdkWindow* surface = gtk_widget_get_window(window_);
  // The window manager honours an activation only with a current X server time, and gives the
  // focus away from the window the user works in only to a window with a later user action.
  guint32 time = userTime;
  if (time == 0) {
    time = gdk_x11_get_server_time(surface);
  } else {
    gdk_x11_window_set_user_time(surface, time);
  }
  gtk_window_present_with_time(GTK_WINDOW(window_), time);
  lastRaised_ = g_get_monotonic_time();
}

}  // namespace desktop
