// The canvas: a GtkContainer with a window of its own, children at fixed places in listed
// stacking order, surface children drawn and hit-tested by the canvas itself.
#include "widgets/canvas.h"

#include <algorithm>
#include <vector>

#include "guard.h"

namespace desktop {

namespace {

// Defines a runtime-registered GTK3 container whose instances keep their state in a heap
// CanvasData, created in InstanceInit and deleted in Finalize. The canvas asks for exactly its
// fixed size, makes a GdkWindow of its own on realize, and gives each child exactly its listed
// rectangle, clipped to the canvas. Painting and pointer input on that window go to an optional
// CanvasHost. One vector holds all children, and its order is the stacking order: CanvasPut
// appends, so each new child lies under those before it. Surface children are drawn by the canvas
// over the host's painting; windowed children are kept in the same order by CanvasRestack.
struct Child {
  GtkWidget* widget;
  PixelRect rect;
  bool surface;
};

// width and height are never negative: CanvasNew clamps them. The host is only pointed to and is
// never deleted here.
struct CanvasData {
  int width = 0;
  int height = 0;
  CanvasHost* host = nullptr;
  std::vector<Child> children;  // stacking order: the first lies on top
};

// parent must stay the first member, so that a pointer to the instance is also a GtkContainer; the
// type is registered with sizeof(CanvasInstance).
struct CanvasInstance {
  GtkContainer parent;
  CanvasData* data;
};

// Set in ClassInit and used to chain finalize and map up to GtkContainer.
GtkWidgetClass* parentWidgetClass = nullptr;
GObjectClass* parentObjectClass = nullptr;

GType CanvasType();

// Does no type check, so the widget must be a canvas; IsCanvas tells.
CanvasData& Data(GtkWidget* widget) {
  return *reinterpret_cast<CanvasInstance*>(widget)->data;
}

// Events from a child's own window propagate up with that child's window in event->window; only
// events on the canvas's window pass.
bool OwnWindow(GtkWidget* widget, GdkWindow* window) {
  return window != nullptr && window == gtk_widget_get_window(widget);
}

void Finalize(GObject* object) {
  delete reinterpret_cast<CanvasInstance*>(object)->data;
  reinterpret_cast<CanvasInstance*>(object)->data = nullptr;
  parentObjectClass->finalize(object);
}

// Does not chain up, because the canvas makes its window itself. Button and motion masks are added
// so that ButtonEvent and MotionEvent receive them. The host hears of the window only once the
// widget is marked realized.
void Realize(GtkWidget* widget) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.x = allocation.x;
  attributes.y = allocation.y;
  attributes.width = allocation.width;
  attributes.height = allocation.height;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.visual = gtk_widget_get_visual(widget);
  attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK |
                          GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK;
  GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                     GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  gtk_widget_set_window(widget, window);
  gtk_widget_register_window(widget, window);
  gtk_widget_set_realized(widget, TRUE);
  CanvasHost* host = Data(widget).host;
  if (host != nullptr) Guarded("realizing a canvas", [&] { host->Realized(window); });
}

void Map(GtkWidget* widget) {
  Guarded("mapping a canvas", [&] {
    parentWidgetClass->map(widget);
    // Mapping shows every child's window, and showing raises: put them back in order.
    CanvasRestack(widget);
  });
}

// The size never depends on the other dimension, so the for-width and for-height queries return
// the plain sizes.
GtkSizeRequestMode RequestMode(GtkWidget*) {
  return GTK_SIZE_REQUEST_CONSTANT_SIZE;
}

void PreferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
  *minimum = *natural = Data(widget).width;
}

void PreferredHeight(GtkWidget* widget, gint* minimum, gint* natural) {
  *minimum = *natural = Data(widget).height;
}

void PreferredHeightForWidth(GtkWidget* widget, gint, gint* minimum, gint* natural) {
  PreferredHeight(widget, minimum, natural);
}

void PreferredWidthForHeight(GtkWidget* widget, gint, gint* minimum, gint* natural) {
  PreferredWidth(widget, minimum, natural);
}

// Child places are relative to the canvas's own window, so the canvas's own x and y move only that
// window.
void AllocateChildren(GtkWidget* widget, GtkAllocation* allocation) {
  gtk_widget_set_allocation(widget, allocation);
  if (gtk_widget_get_realized(widget)) {
    gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                           allocation->width, allocation->height);
  }
  for (const Child& child : Data(widget).children) {
    if (!gtk_widget_get_visible(child.widget)) continue;
    // Every child is given exactly its place, whatever it would like: the layout decides.
    GtkRequisition ignored;
    // GTK3 expects a widget to be measured before it is allocated; the result is thrown away.
    gtk_widget_get_preferred_size(child.widget, &ignored, nullptr);
    // An empty rect still gets one pixel, e.g. {10, 20, 0, 5} becomes {10, 20, 1, 5}.
    GtkAllocation place{child.rect.x, child.rect.y, std::max(child.rect.width, 1),
                        std::max(child.rect.height, 1)};
    gtk_widget_size_allocate(child.widget, &place);
  }
  // Children never widen what the canvas draws on: drawing is cut off at its edges.
  gtk_widget_set_clip(widget, allocation);
}

void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
  Guarded("placing a canvas's children", [&] { AllocateChildren(widget, allocation); });
}

// Example: children [A surface, B, C surface] are drawn as host surface, under C, C, under A, A,
// then B, so every non-surface child ends above every surface child.
gboolean Draw(GtkWidget* widget, cairo_t* cr) {
  return Guarded("drawing a canvas", [&]() -> gboolean {
    CanvasData& data = Data(widget);
    int width = gtk_widget_get_allocated_width(widget);
    int height = gtk_widget_get_allocated_height(widget);
    if (data.host != nullptr) data.host->PaintSurface(cr, width, height);
    auto* container = GTK_CONTAINER(widget);
    // Bottom first: surface children in reverse listed order, then the others, whose windows
    // CanvasRestack keeps in the same order.
    for (auto it = data.children.rbegin(); it != data.children.rend(); ++it) {
      if (!it->surface || !gtk_widget_get_visible(it->widget)) continue;
      if (data.host != nullptr) {
        cairo_save(cr);
        cairo_translate(cr, it->rect.x, it->rect.y);
        data.host->PaintUnder(it->widget, cr, it->rect.width, it->rect.height);
        cairo_restore(cr);
      }
      gtk_container_propagate_draw(container, it->widget, cr);
    }
    for (auto it = data.children.rbegin(); it != data.children.rend(); ++it) {
      if (!it->surface) gtk_container_propagate_draw(container, it->widget, cr);
    }
    // FALSE lets any other draw handlers run after this one.
    return FALSE;
  });
}

// TRUE stops the event here; without a host, or off the canvas's window, it goes on to other
// handlers.
gboolean ButtonEvent(GtkWidget* widget, GdkEventButton* event) {
  return Guarded("a pointer event", [&]() -> gboolean {
    CanvasData& data = Data(widget);
    if (data.host == nullptr || !OwnWindow(widget, event->window)) return FALSE;
    data.host->Pointer(reinterpret_cast<GdkEvent*>(event), event->x, event->y);
    return TRUE;
  });
}

gboolean MotionEvent(GtkWidget* widget, GdkEventMotion* event) {
  return Guarded("a pointer event", [&]() -> gboolean {
    CanvasData& data = Data(widget);
    if (data.host == nullptr || !OwnWindow(widget, event->window)) return FALSE;
    data.host->Pointer(reinterpret_cast<GdkEvent*>(event), event->x, event->y);
    return TRUE;
  });
}

// Without a host, FALSE lets GTK move the focus past the canvas.
gboolean FocusMove(GtkWidget* widget, GtkDirectionType direction) {
  return Guarded("moving the keyboard focus", [&]() -> gboolean {
    CanvasHost* host = Data(widget).host;
    return host != nullptr && host->Focus(direction) ? TRUE : FALSE;
  });
}

// A child added with gtk_container_add lands at 0,0 at its minimum size, as a non-surface child at
// the bottom of the stack.
void Add(GtkContainer* container, GtkWidget* child) {
  Guarded("adding to a canvas", [&] {
    GtkRequisition size;
    gtk_widget_get_preferred_size(child, &size, nullptr);
    CanvasPut(GTK_WIDGET(container), child, {0, 0, size.width, size.height}, false);
  });
}

void Remove(GtkContainer* container, GtkWidget* child) {
  Guarded("removing from a canvas", [&] {
    auto& children = Data(GTK_WIDGET(container)).children;
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const Child& c) { return c.widget == child; });
    if (it == children.end()) return;
    // Read before the erase; a hidden child took no room, so removing it needs no new layout.
    bool visible = gtk_widget_get_visible(child);
    children.erase(it);
    gtk_widget_unparent(child);
    if (visible) gtk_widget_queue_resize(GTK_WIDGET(container));
  });
}

// include_internals is ignored: the canvas has no internal children.
void Forall(GtkContainer* container, gboolean, GtkCallback callback, gpointer callbackData) {
  // The callback may remove children (destruction does): walk a copy.
  std::vector<GtkWidget*> widgets;
  // If collecting fails, the list stays empty or partial and no callback sees a half-walked
  // vector.
  Guarded("walking a canvas", [&] {
    for (const Child& child : Data(GTK_WIDGET(container)).children) {
      widgets.push_back(child.widget);
    }
  });
  for (GtkWidget* widget : widgets) callback(widget, callbackData);
}

GType ChildType(GtkContainer*) {
  return GTK_TYPE_WIDGET;
}

void ClassInit(gpointer klass, gpointer) {
  parentObjectClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
  parentWidgetClass = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
  auto* objectClass = G_OBJECT_CLASS(klass);
  objectClass->finalize = Finalize;
  auto* widgetClass = GTK_WIDGET_CLASS(klass);
  widgetClass->realize = Realize;
  widgetClass->map = Map;
  widgetClass->get_request_mode = RequestMode;
  widgetClass->get_preferred_width = PreferredWidth;
  widgetClass->get_preferred_height = PreferredHeight;
  widgetClass->get_preferred_height_for_width = PreferredHeightForWidth;
  widgetClass->get_preferred_width_for_height = PreferredWidthForHeight;
  widgetClass->size_allocate = SizeAllocate;
  widgetClass->draw = Draw;
  widgetClass->button_press_event = ButtonEvent;
  widgetClass->button_release_event = ButtonEvent;
  widgetClass->motion_notify_event = MotionEvent;
  widgetClass->focus = FocusMove;
  auto* containerClass = GTK_CONTAINER_CLASS(klass);
  containerClass->add = Add;
  containerClass->remove = Remove;
  containerClass->forall = Forall;
  containerClass->child_type = ChildType;
}

void InstanceInit(GTypeInstance* instance, gpointer) {
  reinterpret_cast<CanvasInstance*>(instance)->data = new CanvasData;
  gtk_widget_set_has_window(GTK_WIDGET(instance), TRUE);
}

// A function-local static registers the type once, on first use. The class size is
// GtkContainerClass's: no class members are added.
GType CanvasType() {
  static const GType type =
      g_type_register_static_simple(GTK_TYPE_CONTAINER, "VelvetCanvas", sizeof(GtkContainerClass),
                                    ClassInit, sizeof(CanvasInstance), InstanceInit, GTypeFlags{});
  return type;
}

}  // namespace

// Negative sizes become 0.
GtkWidget* CanvasNew(int width, int height) {
  auto* widget = GTK_WIDGET(g_object_new(CanvasType(), nullptr));
  Data(widget).width = std::max(width, 0);
  Data(widget).height = std::max(height, 0);
  return widget;
}

bool IsCanvas(GtkWidget* widget) {
  return widget != nullptr &&
         g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(widget), CanvasType());
}

void CanvasSetHost(GtkWidget* canvas, CanvasHost* host) {
  Data(canvas).host = host;
}

// Children go to the back of the list, which makes them the lowest. The canvas takes the parent
// reference through gtk_widget_set_parent.
void CanvasPut(GtkWidget* canvas, GtkWidget* child, const PixelRect& rect, bool onSurface) {
  Data(canvas).children.push_back({child, rect, onSurface});
  gtk_widget_set_parent(child, canvas);
}

// The list runs from top to bottom, so where surface children overlap, the first one listed wins.
GtkWidget* CanvasSurfaceChildAt(GtkWidget* canvas, double x, double y) {
  for (const Child& child : Data(canvas).children) {
    if (child.surface && gtk_widget_get_visible(child.widget) && child.rect.Contains(x, y)) {
      return child.widget;
    }
  }
  return nullptr;
}

// Raising from the last to the first leaves the first child's window on top. Surface children and
// children without a window of their own draw into the canvas's window, so they have no window to
// raise.
void CanvasRestack(GtkWidget* canvas) {
  const auto& children = Data(canvas).children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (it->surface || !gtk_widget_get_has_window(it->widget)) continue;
    if (gtk_widget_get_realized(it->widget)) gdk_window_raise(gtk_widget_get_window(it->widget));
  }
}

}  // namespace desktop
