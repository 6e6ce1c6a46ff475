// The real program as assistive technology sees it, over AT-SPI: its accessibility tree, the
// objects in it found by role and name, where they lie on the screen, and the pointer acting on
// them there, so that tests reach controls by the names a user knows them by.
#pragma once

#include <atspi/atspi.h>
#include <gdk/gdk.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace desktop_test {

struct Unref {
  void operator()(AtspiAccessible* object) const { g_object_unref(object); }
};
using Object = std::unique_ptr<AtspiAccessible, Unref>;

// The text of a string that AT-SPI hands over, freed; "" for none.
std::string Text(gchar* owned);

// Takes this process onto the accessibility bus, and lets the programs it starts from now on
// join it (the tests' X session keeps programs off it).
void JoinAccessibilityBus();

bool HasState(AtspiAccessible* object, AtspiStateType state);

// One object of the tree, with what a screen reader says of it.
struct Node {
  AtspiAccessible* object;  // owned by the Tree
  std::string role;
  std::string name;
  std::string window;  // the name of the window it lies in
};

// Every object of the program's windows, depth first; the contents of web pages left out.
class Tree {
 public:
  explicit Tree(AtspiAccessible* app);
  const std::vector<Node>& Nodes() const { return nodes_; }
  // The first object with a role (any, when empty) and name, or nullptr; with showing, only one
  // on the screen.
  AtspiAccessible* Find(const std::string& role, const std::string& name,
                        bool showing = false) const;
  // Every object with a role and name, in the tree's order.
  std::vector<AtspiAccessible*> FindAll(const std::string& role, const std::string& name) const;

 private:
  void Walk(AtspiAccessible* object, const std::string& window);

  std::vector<Object> held_;
  std::vector<Node> nodes_;
};

// The program's application in the accessibility tree, once it is there. Uncached, each state is
// read from the program as it is now; but then the program must be quiet: an event that comes
// while a call waits makes the library ask the program again inside that wait, which never ends.
// Tests that act while the program changes keep the cache, which the program's events update.
Object Application(pid_t pid, std::chrono::milliseconds limit, bool uncached = true);

// Waits until the program shows an object of a role (any, when empty) and name; the object, or
// none.
Object AwaitShowing(AtspiAccessible* app, const std::string& role, const std::string& name,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));

// The value an object shows (a progress bar's), or -1 when it shows none.
double CurrentValue(AtspiAccessible* object);

// Where an object lies on the screen ({0, 0, 0, 0} when it cannot say), and the part of it
// inside its window.
GdkRectangle Extents(AtspiAccessible* object);
GdkRectangle VisibleExtents(AtspiAccessible* object);
// Whether a rectangle lies wholly inside another.
bool Inside(const GdkRectangle& inner, const GdkRectangle& outer);

// The pointer, through the X test extension, in the middle of the part of an object its window
// shows: moved there, and clicked with a button.
void MoveToMiddleOf(AtspiAccessible* object);
void ClickMiddleOf(AtspiAccessible* object, int button = 1);

}  // namespace desktop_test
