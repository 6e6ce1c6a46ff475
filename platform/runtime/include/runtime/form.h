// A form: one window class of the program. Each instance owns its window, controls and timers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/controls.h"
#include "runtime/faces.h"
#include "runtime/layout.h"

namespace runtime {

class Runtime;

// The window system's menu of a window, as item captions ("" for the separator).
struct SystemMenu {
  bool exists = true;
  std::vector<std::string> items;
  bool HasClose() const;
  static SystemMenu Standard();
};

class Form {
 public:
  Form(Runtime& runtime, const FormLayout& layout);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& ClassName() const { return layout_.className; }
  const FormLayout& Layout() const { return layout_; }
  Runtime& runtime() const { return runtime_; }

  // Loads the instance if it is not loaded: creates its window and controls as the layout gives
  // them, then runs Form_Load to its end. Timers tick only after Form_Load has returned.
  void Load();
  // Loads if needed, then shows the window modeless.
  void Show();
  void Hide();
  // Destroys the window, its controls and its timers; the next use loads it anew.
  void Unload();
  bool IsLoaded() const { return loaded_; }
  bool IsLoading() const { return loading_; }

  // Properties; using them on an instance that is not loaded loads it first.
  bool Visible();
  void Visible(bool value);
  const std::string& Caption();
  void Caption(const std::string& value);
  std::int32_t hWnd();

  // Pops up a menu's items at the mouse pointer and returns once an item's Click has run or the
  // menu was dismissed. Disabled items cannot be chosen.
  void PopupMenu(MenuItem& menu);
  // The user asked for the context menu from the keyboard (Shift+F10, the Menu key) with the focus
  // on a control (nullptr: on none). It comes as a right click would: the right button's mouse-up
  // on the focused control, or, when that one handles no mouse-up, on the nearest container that
  // does, as the window system hands an unanswered context-menu request on to the parent window.
  // Past the outermost container lies the client area, where nothing answers it. X and Y are the
  // middle of the focused control, in the control that gets the mouse-up.
  void ContextMenuKey(Control* focused);

  // Controls of the loaded instance, by name, in layout order.
  Control* Find(std::string_view name) const;
  template <class C>
  C& Get(std::string_view name) const;
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

  runtime::SystemMenu& SysMenu() { return systemMenu_; }
  WindowPeer* Peer() const { return peer_.get(); }
  // Whether the window is shown, as the model knows it (the face keeps it in step).
  bool Shown() const { return visible_; }
  void MarkShown(bool shown);

 protected:
  // Resolves the form's control pointers and sets their handlers; runs at every load, after the
  // controls are created and before Form_Load.
  virtual void Bind() = 0;
  virtual void Form_Load() {}

 private:
  void CreateControls();
  void StartTimers();

  Runtime& runtime_;
  const FormLayout& layout_;
  bool loaded_ = false;
  bool loading_ = false;
  bool visible_ = false;
  std::string caption_;
  std::int32_t hWnd_ = 0;
  runtime::SystemMenu systemMenu_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::unique_ptr<WindowPeer> peer_;
};

template <class C>
C& Form::Get(std::string_view name) const {
  Control* control = Find(name);
  C* typed = dynamic_cast<C*>(control);
  if (typed == nullptr) {
    throw std::logic_error("form " + ClassName() + " has no control " + std::string(name) +
                           " of that kind");
  }
  return *typed;
}

}  // namespace runtime
