// Tests' hands over AT-SPI: finding the program's controls by role and name, and acting where
// they lie.
#include "access_support.h"

#include <algorithm>

#include "desktop_support.h"

namespace desktop_test {

// The copy is made before the free; g_free does nothing with nullptr, so the empty case needs no
// branch of its own.
std::string Text(gchar* owned) {
  std::string text = owned != nullptr ? owned : "";
  g_free(owned);
  return text;
}

namespace {

GdkRectangle Intersection(const GdkRectangle& a, const GdkRectangle& b) {
  // Starting from zeros means two rectangles that do not overlap give a zero-sized result, which
  // Inside then rejects.
  GdkRectangle both{0, 0, 0, 0};
  gdk_rectangle_intersect(&a, &b, &both);
  return both;
}

}  // namespace

void JoinAccessibilityBus() {
  // GTK in this process has read the setting already and stays off the bus.
  g_unsetenv("NO_AT_BRIDGE");
  // Children started after this call inherit the environment without the variable.
  atspi_init();
}

bool HasState(AtspiAccessible* object, AtspiStateType state) {
  AtspiStateSet* states = atspi_accessible_get_state_set(object);
  // A state set that cannot be fetched counts as not having the state, and the set's reference is
  // dropped once read.
  bool has = states != nullptr && atspi_state_set_contains(states, state);
  if (states != nullptr) g_object_unref(states);
  return has;
}

Tree::Tree(AtspiAccessible* app) {
  // An empty window name makes each top-level child name the window for its own subtree.
  Walk(app, "");
}

AtspiAccessible* Tree::Find(const std::string& role, const std::string& name, bool showing) const {
  for (const Node& node : nodes_) {
    // An empty role matches any role, but the name must match exactly; the showing state is asked
    // over the bus only for nodes that already match.
    if ((role.empty() || node.role == role) && node.name == name &&
        (!showing || HasState(node.object, ATSPI_STATE_SHOWING))) {
      return node.object;
    }
  }
  return nullptr;
}

std::vector<AtspiAccessible*> Tree::FindAll(const std::string& role,
                                            const std::string& name) const {
  std::vector<AtspiAccessible*> found;
  for (const Node& node : nodes_) {
    // Unlike Find, the role must match exactly here, so an empty role finds only nodes whose role
    // name is empty.
    if (node.role == role && node.name == name) found.push_back(node.object);
  }
  return found;
}

void Tree::Walk(AtspiAccessible* object, const std::string& window) {
  int count = atspi_accessible_get_child_count(object, nullptr);
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
    if (child == nullptr) continue;
    // Holding each child's reference keeps every Node's object valid for as long as the Tree
    // lives.
    held_.emplace_back(child);
    Node node{child, Text(atspi_accessible_get_role_name(child, nullptr)),
              Text(atspi_accessible_get_name(child, nullptr)), window};
    nodes_.push_back(node);
    // Web documents are recorded but not entered. For a frame "Chat" holding a button, the frame
    // gets window "" and the button gets "Chat".
    if (node.role != "document web") Walk(child, window.empty() ? node.name : window);
  }
}

Object Application(pid_t pid, std::chrono::milliseconds limit, bool uncached) {
  Object found;
  PumpUntil(
      [&] {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        int count = atspi_accessible_get_child_count(desktop, nullptr);
        // The scan stops at the first application with the pid. Others are unreferenced, and if
        // the limit passes, the returned Object is empty.
        for (int i = 0; i < count && !found; ++i) {
          AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
          if (app == nullptr) continue;
          if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid) {
            found.reset(app);
          } else {
            g_object_unref(app);
          }
        }
        g_object_unref(desktop);
        return static_cast<bool>(found);
      },
      limit);
  if (found && uncached) atspi_accessible_set_cache_mask(found.get(), ATSPI_CACHE_NONE);
  return found;
}

Object AwaitShowing(AtspiAccessible* app, const std::string& role, const std::string& name,
                    std::chrono::milliseconds limit) {
  Object found;
  PumpUntil(
      [&] {
        AtspiAccessible* object = Tree(app).Find(role, name, true);
        // The Tree and its references die at the end of this poll, so the found object is given a
        // reference of its own first.
        if (object != nullptr) found.reset(static_cast<AtspiAccessible*>(g_object_ref(object)));
        return object != nullptr;
      },
      limit);
  return found;
}

double CurrentValue(AtspiAccessible* object) {
  AtspiValue* value = atspi_accessible_get_value_iface(object);
  // An object without a value interface also gives -1.
  if (value == nullptr) return -1;
  double current = atspi_value_get_current_value(value, nullptr);
  g_object_unref(value);
  return current;
}

GdkRectangle Extents(AtspiAccessible* object) {
  GdkRectangle extents{0, 0, 0, 0};
  AtspiComponent* component = atspi_accessible_get_component_iface(object);
  if (component == nullptr) return extents;
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  if (rect != nullptr) extents = {rect->x, rect->y, rect->width, rect->height};
  // The rectangle and the component are released whether or not extents came back.
  g_free(rect);
  g_object_unref(component);
  return extents;
}

GdkRectangle VisibleExtents(AtspiAccessible* object) {
  GdkRectangle visible = Extents(object);
  // Up to the window, the object whose parent is the application.
  Object at(static_cast<AtspiAccessible*>(g_object_ref(object)));
  for (;;) {
    Object parent(atspi_accessible_get_parent(at.get(), nullptr));
    // Each parent comes with its own reference, which Object drops; the climb stops below the
    // application, or where there is no parent.
    if (!parent || atspi_accessible_get_role(parent.get(), nullptr) == ATSPI_ROLE_APPLICATION) {
      break;
    }
    at = std::move(parent);
  }
  // A top-level object is returned whole; any other object is clipped to its window.
  return at.get() == object ? visible : Intersection(visible, Extents(at.get()));
}

bool Inside(const GdkRectangle& inner, const GdkRectangle& outer) {
  // Edges may touch: {10,10,5,5} lies inside {0,0,15,15}, since 10+5 is not above 15.
  return inner.width > 0 && inner.height > 0 && inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

void MoveToMiddleOf(AtspiAccessible* object) {
  GdkRectangle r = VisibleExtents(object);
  // An object with no extents gives {0,0,0,0}, so the pointer goes to the screen's corner at
  // (0,0).
  MoveTo(r.x + r.width / 2, r.y + r.height / 2);
}

void ClickMiddleOf(AtspiAccessible* object, int button) {
  GdkRectangle r = VisibleExtents(object);
  ClickAt(r.x + r.width / 2, r.y + r.height / 2, button);
}

}  // namespace desktop_test
