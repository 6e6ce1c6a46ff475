// A running program on the headless face, and the test's hands on it.
#pragma once

#include <string>
#include <vector>

#include "forms/project.h"
#include "headless/user.h"

namespace testing_support {

struct Program {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), velvetden::MakeProject().title};
  headless::User user{runtime, face};

  // Starts the program; returns false when it ended during start-up.
  bool Start() {
    return Run([&] { runtime.Start(velvetden::MakeProject().startup); });
  }
  // Lets the virtual clock run; returns false when the program ended meanwhile.
  bool Advance(int milliseconds) {
    return Run([&] { face.Advance(runtime::Millis(milliseconds)); });
  }
  // Runs a step of the test; returns false when the program ended in it.
  template <class Step>
  bool Run(Step step) {
    try {
      step();
      return true;
    } catch (const runtime::EndProgram&) {
      return false;
    }
  }
  // The main window: the first chat window loaded.
  runtime::Form& Main() { return user.Window("browser"); }
  // The room picker.
  runtime::Form& Picker() { return user.Window("rooms"); }
  headless::HeadlessWebView& View(runtime::Form& form, const std::string& control) {
    return face.View(form, control);
  }
  // --- Test-side injections: state that no user can bring about, set past the user's hands.
  // Sets a chat window's loading bar, as though the loading had got that far.
  void InjectLoadingProgress(runtime::Form& window, float value) {
    runtime.Dispatch([&] { window.Get<runtime::ProgressBar>("ProgressBar1").Value(value); });
  }
  // Shows the loaded room picker again, as a chat window's loading does, without a new window
  // whose timers would act on it.
  void InjectPickerShow() {
    runtime.Dispatch([&] { user.Window("rooms").Show(); });
  }

  // Journal lines that start with one of the prefixes, in order.
  std::vector<std::string> Journal(std::initializer_list<std::string> prefixes) const {
    std::vector<std::string> lines;
    for (const std::string& line : face.Journal()) {
      for (const std::string& prefix : prefixes) {
        if (line.rfind(prefix, 0) == 0) {
          lines.push_back(line);
          break;
        }
      }
    }
    return lines;
  }
};

}  // namespace testing_support
