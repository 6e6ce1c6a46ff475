// The fake portal and file manager (fake_portal), run for one test on the session's private bus:
// what they were asked, and the user's answers in the file choosers. Its test target defines
// FAKE_PORTAL, the program's path.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "desktop_support.h"
#include "fake_service.h"

namespace desktop_test {

class PortalService : public FakeService {
 public:
  struct SaveCall {
    std::string title;
    std::string name;
    std::string folder;
  };

  // record: the file its calls are written to; the answers to open dialogs go beside it.
  explicit PortalService(const std::string& record)
      : FakeService(FAKE_PORTAL, record, {record + ".answer"}), answer_(record + ".answer") {
    g_unlink(answer_.c_str());
  }

  // Every save dialog so far.
  std::vector<SaveCall> Saves() const {
    std::vector<SaveCall> calls;
    for (const auto& fields : Calls()) {
      if (fields.size() == 4 && fields[0] == "SaveFile") {
        calls.push_back({fields[1], fields[2], fields[3]});
      }
    }
    return calls;
  }
  // The save dialogs that opened since, once one more has.
  bool AwaitSave(std::size_t before) const {
    return PumpUntil([&] { return Saves().size() > before; });
  }
  // The user chooses a file in the oldest open save dialog; "" cancels it.
  void ChooseToSave(const std::string& path) const {
    gchar* uri = path.empty() ? g_strdup("") : g_filename_to_uri(path.c_str(), nullptr, nullptr);
    Call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
         "org.freedesktop.portal.FileChooser", "Answer", g_variant_new("(s)", uri));
    g_free(uri);
  }
  // Every open dialog so far, its fields: parent window, title, multiple, modal.
  std::vector<std::vector<std::string>> OpenFiles() const {
    std::vector<std::vector<std::string>> calls;
    for (const std::vector<std::string>& fields : Calls()) {
      if (fields.size() == 5 && fields[0] == "OpenFile") {
        calls.emplace_back(fields.begin() + 1, fields.end());
      }
    }
    return calls;
  }
  // How the user answers the open dialogs from now on, as each opens: "cancel", "hold" (not yet),
  // or the URIs to pick, one a line.
  void AnswerOpenFiles(const std::string& what) const {
    g_file_set_contents(answer_.c_str(), what.c_str(), -1, nullptr);
  }
  // The files the file manager was asked to show.
  std::vector<std::string> Shown() const {
    std::vector<std::string> uris;
    for (const auto& fields : Calls()) {
      if (fields[0] == "ShowItems") uris.insert(uris.end(), fields.begin() + 1, fields.end());
    }
    return uris;
  }

 private:
  std::string answer_;
};

}  // namespace desktop_test
