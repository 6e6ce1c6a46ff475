/*
 * Sends each report straight to journald under a fixed domain, with a priority taken from the
 * report's level. It also writes the report to standard error, unless standard error already is
 * the journal and the journal took the entry.
 */
#include "desktop/journal_reports.h"

#include <glib.h>

#include <cstdio>
#include <string>

namespace desktop {
namespace {

// The syslog priorities GLib gives its own levels.
const char* Priority(report::Level level) {
  switch (level) {
    case report::Level::kInfo:
      return "6";
    case report::Level::kWarning:
      return "4";
    case report::Level::kError:
      return "3";
  }
  return "4";
}

GLogLevelFlags GLibLevel(report::Level level) {
  switch (level) {
    case report::Level::kInfo:
      return G_LOG_LEVEL_INFO;
    case report::Level::kWarning:
      return G_LOG_LEVEL_WARNING;
    case report::Level::kError:
      return G_LOG_LEVEL_CRITICAL;
  }
  return G_LOG_LEVEL_WARNING;
}

}  // namespace

void WriteReportToJournal(report::Level level, std::string_view text) {
  // This is worked out once, on the first report, and kept for the rest of the process.
  static const bool stderrIsJournal = g_log_writer_is_journald(fileno(stderr)) != FALSE;
  const std::string message(text);
  const GLogField fields[] = {
      {"MESSAGE", message.c_str(), -1},
      {"PRIORITY", Priority(level), -1},
      {"GLIB_DOMAIN", "velvetden", -1},
  };
  // Not g_log_structured: its default writer prints warnings on standard error as well.
  const GLogWriterOutput written =
      g_log_writer_journald(GLibLevel(level), fields, G_N_ELEMENTS(fields), nullptr);
  // Standard error is also written when journald did not take the entry, so the report still
  // appears somewhere.
  if (!stderrIsJournal || written != G_LOG_WRITER_HANDLED) {
    report::WriteToStandardError(level, text);
  }
}

void SendReportsToJournal() {
  report::SetWriter(WriteReportToJournal);
}

}  // namespace desktop
