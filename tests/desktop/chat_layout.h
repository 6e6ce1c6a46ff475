// The chat window's layout on the desktop face without its handlers: only what the face makes of
// it, for tests of the face's own behaviour in that window.
#pragma once

#include "forms/project.h"
#include "runtime/form.h"
#include "runtime/runtime.h"

namespace desktop_test {

// The chat window's layout: the startup form's, read without loading that form.
inline const runtime::FormLayout& ChatLayout(runtime::Runtime& runtime) {
  return velvetden::MakeProject().startup(runtime).Layout();
}

class LayoutOnly : public runtime::Form {
 public:
  explicit LayoutOnly(runtime::Runtime& runtime) : runtime::Form(runtime, ChatLayout(runtime)) {}

 protected:
  void Bind() override {}
};

}  // namespace desktop_test
