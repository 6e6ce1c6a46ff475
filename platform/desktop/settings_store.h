// The program's settings at run time: read from the settings file once, when first asked, and
// written back whole when one changes, at most once a second. A change within the second is
// written when the second is up, by one timeout; nothing waits while nothing changes. A file that
// cannot serve is reported once and stands for the defaults, and it stays as it is until a
// setting changes.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

#include "clock.h"
#include "linux/settings_file.h"
#include "write_pace.h"

namespace desktop {

class SettingsStore {
 public:
  explicit SettingsStore(const MonotonicClock& clock = SystemClock());
  // Writes what is still to be written.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The stored value; nullopt when the file has none or could not serve.
  std::optional<std::string> Get(const std::string& key);
  void Set(const std::string& key, const std::string& value);
  // The settings file, for messages.
  const std::string& Path() {
    Load();
    return path_;
  }
  // Writes at once what is still to be written: the program ends.
  void Flush();

 private:
  void Load();
  void Write();
  static gboolean OnDue(gpointer self);

  WritePace pace_;
  bool loaded_ = false;
  std::string path_;
  linux_platform::SettingsValues values_;
  guint due_ = 0;  // the timeout of the write to come
};

}  // namespace desktop
