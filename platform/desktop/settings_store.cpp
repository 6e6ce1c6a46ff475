/*
 * Keeps the settings as a key-to-value map in memory and loads it from the settings file on first
 * use. Each change that alters a value asks the write pace whether to write now, later by one GLib
 * timeout, or not at all because a timeout is already pending. Flush, which the destructor also
 * calls, runs that pending write at once.
 */
#include "settings_store.h"

#include "guard.h"
#include "report/report.h"

namespace desktop {

SettingsStore::SettingsStore(const MonotonicClock& clock) : pace_(clock) {}

SettingsStore::~SettingsStore() {
  // The pending timeout holds this store as its data, so it must be removed before the store goes.
  Flush();
}

void SettingsStore::Load() {
  if (loaded_) return;
  // Set before anything is read, so a missing home folder or a bad file is warned about once and
  // never read again.
  loaded_ = true;
  path_ = linux_platform::SettingsPath("velvetden");
  // Without a path the values live only in memory: Write returns before touching any file.
  if (path_.empty()) {
    report::Warn("no home folder: settings will not be kept");
    return;
  }
  linux_platform::SettingsRead read = linux_platform::ReadSettingsFile(path_);
  using Outcome = linux_platform::SettingsRead::Outcome;
  switch (read.outcome) {
    // A missing file is the first run: the defaults, with no warning.
    case Outcome::kMissing:
      break;
    case Outcome::kRead:
      values_ = std::move(read.values);
      break;
    case Outcome::kUnreadable:
      report::Warn("cannot read the settings " + path_ + " (" + read.problem +
                   "); using the defaults");
      break;
    case Outcome::kCorrupt:
      report::Warn("the settings " + path_ + " are damaged (" + read.problem +
                   "); using the defaults");
      break;
  }
}

std::optional<std::string> SettingsStore::Get(const std::string& key) {
  Load();
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void SettingsStore::Set(const std::string& key, const std::string& value) {
  Load();
  // An unchanged value neither writes nor counts as a change for the pace.
  if (auto found = values_.find(key); found != values_.end() && found->second == value) return;
  values_[key] = value;
  const WritePace::Decision decision = pace_.Changed();
  switch (decision.kind) {
    case WritePace::Decision::Kind::kNow:
      Write();
      break;
    case WritePace::Decision::Kind::kLater:
      // g_timeout_add takes milliseconds, so the delay's count is read as milliseconds.
      due_ = g_timeout_add(static_cast<guint>(decision.delay.count()), OnDue, this);
      break;
    case WritePace::Decision::Kind::kWaiting:
      break;  // the write to come takes the value along
  }
}

void SettingsStore::Flush() {
  // No pending timeout means nothing waits to be written.
  if (due_ == 0) return;
  g_source_remove(due_);
  due_ = 0;
  Write();
}

gboolean SettingsStore::OnDue(gpointer self) {
  Guarded("writing the settings", [&] {
    auto* store = static_cast<SettingsStore*>(self);
    // Cleared before writing, since the source is removed by its return value and a later Flush
    // must not remove it again.
    store->due_ = 0;
    store->Write();
  });
  return G_SOURCE_REMOVE;
}

void SettingsStore::Write() {
  // The pace hears of every write, even one with no file, so that its next decision counts from
  // now.
  pace_.Written();
  if (path_.empty()) return;
  std::string error;
  if (!linux_platform::WriteSettingsFile(path_, values_, &error)) {
    report::Warn("cannot save the settings: " + error);
  }
}

}  // namespace desktop
