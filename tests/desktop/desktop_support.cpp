// The desktop tests' helpers: loop pumping, X tools, pixels and test forms.
#include "desktop_support.h"

#include <gdk/gdkx.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "child_process.h"

namespace desktop_test {

// The face is built on the first call and never deleted, so every caller gets the same instance.
desktop::DesktopFace& TheFace() {
  // Never destroyed: the web engine and GTK outlive the tests.
  static auto* face = new desktop::DesktopFace({.siteBase = VELVETDEN_SITE_BASE});
  return *face;
}

// Each round drains every pending event without blocking, then sleeps 2 ms. Unlike PumpUntil, Pump
// always runs for the whole span.
void Pump(std::chrono::milliseconds span) {
  gint64 end = g_get_monotonic_time() + span.count() * 1000;
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
}

// done is checked before any pumping, so a condition that already holds returns true at once.
// Reaching the deadline returns false.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  gint64 end = g_get_monotonic_time() + limit.count() * 1000;
  while (!done()) {
    if (g_get_monotonic_time() >= end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
  return true;
}

// The program's output is returned even when it fails.
std::string Command(const std::vector<std::string>& argv, int* status) {
  int exit = 0;
  std::string out = child_process::Run(argv, &exit);
  // 127: exec found no such program.
  if (exit < 0 || exit == 127) std::fprintf(stderr, "cannot run %s\n", argv[0].c_str());
  // The status is -1 when the program could not be run, 0 on success, and 1 for any other exit.
  // For example, exit 2 gives 1.
  if (status != nullptr) *status = exit < 0 || exit == 127 ? -1 : exit == 0 ? 0 : 1;
  return out;
}

void PressKeys(const std::string& keys, int delayMs) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", std::to_string(delayMs)};
  std::istringstream names(keys);
  // Key names are split on whitespace: "ctrl+a Return" becomes two xdotool arguments.
  for (std::string name; names >> name;) argv.push_back(name);
  Command(argv);
  // Keys reach the program through X; some tests check that a key does nothing.
  Pump(std::chrono::milliseconds(150));
}

std::string Xprop(unsigned long window, const std::string& property) {
  std::string out = Command({"xprop", "-id", std::to_string(window), property});
  // An absent property or atom gives "", so callers can test for emptiness.
  if (out.find("not found") != std::string::npos || out.find("no such atom") != std::string::npos) {
    return "";
  }
  return out;
}

unsigned long ActiveWindow() {
  std::string out = Command({"xprop", "-root", "_NET_ACTIVE_WINDOW"});
  auto hash = out.find('#');
  // The window id follows the '#'. strtoul with base 16 accepts the "0x" prefix; when no '#' is
  // found, 0 is returned.
  if (hash == std::string::npos) return 0;
  return std::strtoul(out.c_str() + hash + 1, nullptr, 16);
}

unsigned long XidOf(GtkWidget* toplevel) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  // A toplevel that is not yet realized has no GdkWindow and gives 0.
  return window != nullptr ? gdk_x11_window_get_xid(window) : 0;
}

GdkRectangle ScreenRect(GtkWidget* widget) {
  GdkRectangle rect{0, 0, gtk_widget_get_allocated_width(widget),
                    gtk_widget_get_allocated_height(widget)};
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window != nullptr) gdk_window_get_origin(window, &rect.x, &rect.y);
  // A widget without its own window shares its parent's GdkWindow. Its allocation offset is
  // therefore added to that window's screen origin.
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    rect.x += allocation.x;
    rect.y += allocation.y;
  }
  return rect;
}

namespace {

// Moves the pointer and waits until the X server has it there. xdotool's wait would last 15 s
// when the pointer is there already: no motion comes.
void MovePointer(int x, int y) {
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  int nowX = -1, nowY = -1;
  gdk_device_get_position(pointer, nullptr, &nowX, &nowY);
  // Skipping a move to the current position avoids xdotool's 15 s --sync wait.
  if (nowX == x && nowY == y) return;
  Command({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

}  // namespace

void MoveTo(int x, int y) {
  MovePointer(x, y);
  // The motion reaches the program through X: enter and leave events have no one condition.
  Pump(std::chrono::milliseconds(60));
}

void ClickAt(int x, int y, int button, const std::vector<std::string>& modifiers) {
  MoveTo(x, y);
  std::vector<std::string> argv = {"xdotool"};
  // Every modifier goes down before the click and up after it, all within one xdotool call.
  for (const std::string& key : modifiers) argv.insert(argv.end(), {"keydown", key});
  argv.insert(argv.end(), {"click", std::to_string(button)});
  for (const std::string& key : modifiers) argv.insert(argv.end(), {"keyup", key});
  Command(argv);
  // The click reaches the program through X; callers wait for what it does, or check that it
  // does nothing.
  Pump(std::chrono::milliseconds(120));
}

std::vector<GtkWidget*> OpenMenuItems() {
  std::vector<GtkWidget*> items;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l != nullptr; l = l->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    // Open menus appear as toplevels whose child is a mapped GtkMenu. Items from every open menu
    // are returned in one list.
    if (child == nullptr || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(child)) continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* c = children; c != nullptr; c = c->next) items.push_back(GTK_WIDGET(c->data));
    g_list_free(children);
  }
  g_list_free(tops);
  return items;
}

std::string ItemText(GtkWidget* item) {
  // Separators read "-", and insensitive items are shown in parentheses, such as "(Paste)".
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "-";
  std::string label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return gtk_widget_is_sensitive(item) ? label : "(" + label + ")";
}

void ClickMiddleOf(GtkWidget* widget) {
  GdkRectangle r = ScreenRect(widget);
  // Unlike ClickAt, this does not pump afterwards, so the caller must wait for the result.
  MovePointer(r.x + r.width / 2, r.y + r.height / 2);
  Command({"xdotool", "click", "1"});
}

GdkRectangle Allocation(GtkWidget* widget) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  return allocation;
}

Snapshot::Snapshot(GtkWidget* widget) {
  GdkRectangle where = ScreenRect(widget);
  width = where.width;
  height = where.height;
  GdkWindow* root = gdk_get_default_root_window();
  // The grab comes from the root window at the widget's screen rectangle. It records what is
  // actually on screen there, including anything covering the widget.
  pixbuf = gdk_pixbuf_get_from_window(root, where.x, where.y, width, height);
}

Snapshot::~Snapshot() {
  if (pixbuf != nullptr) g_object_unref(pixbuf);
}

runtime::Color Snapshot::At(int x, int y) const {
  // Outside the image, or when the grab failed, At returns 0xFF000000. Near compares top bytes
  // exactly, so this value fails against any color whose top byte is 0.
  if (pixbuf == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000;
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * stride + x * channels;
  // Red goes in the low byte, then green, then blue, leaving the top byte 0.
  return static_cast<runtime::Color>(p[0] | (p[1] << 8) | (p[2] << 16));
}

// Each of the three low bytes may differ by up to tolerance, and the top byte must match. With
// tolerance 8, 0x102030 and 0x182030 are near, while 0x192030 is not.
bool Near(runtime::Color a, runtime::Color b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return (a >> 24) == (b >> 24);
}

bool WaitShown(GtkWidget* toplevel) {
  int draws = 0;
  // The handler is connected after the default handlers, so a draw is counted only once GTK has
  // painted the window.
  gulong id = g_signal_connect_data(
      toplevel, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return FALSE;
      }),
      &draws, nullptr, G_CONNECT_AFTER);
  // This forces a draw even if the window had already been drawn before the handler was connected.
  gtk_widget_queue_draw(toplevel);
  bool shown = PumpUntil([&] { return gtk_widget_get_mapped(toplevel) && draws >= 1; });
  g_signal_handler_disconnect(toplevel, id);
  // The window manager settles the frame after the first draw: nothing to observe.
  Pump(std::chrono::milliseconds(100));
  return shown;
}

// The layout is moved into a heap copy held through LayoutHolder, and Form is given a reference to
// that copy.
TestForm::TestForm(runtime::Runtime& runtime, runtime::FormLayout layout, Hook bind, Hook load)
    : LayoutHolder{std::make_unique<runtime::FormLayout>(std::move(layout))},
      runtime::Form(runtime, *held),
      bind_(std::move(bind)),
      load_(std::move(load)) {}

TestForm::~TestForm() = default;

void TestForm::Bind() {
  // An empty hook leaves Bind doing nothing.
  if (bind_) bind_(*this);
}

void TestForm::Form_Load() {
  if (load_) load_(*this);
}

runtime::Rect Px(int x, int y, int width, int height) {
  // Layout units are 15 per pixel, so Px(0, 0, 200, 200) gives 0, 0, 3000, 3000.
  return {x * 15, y * 15, width * 15, height * 15};
}

runtime::ControlSpec Row(runtime::ControlKind kind, const std::string& name, runtime::Rect rect,
                         const std::string& container) {
  runtime::ControlSpec row;
  row.kind = kind;
  row.name = name;
  row.rect = rect;
  row.container = container;
  return row;
}

}  // namespace desktop_test
