// Where the program's reports go on the desktop: standard error as before, and the journal.
#pragma once

#include <string_view>

#include "report/report.h"

namespace desktop {

// The writer the program reports through: each report is one line "velvetden: <text>" on
// standard error and one structured entry in the journal (domain "velvetden", with the report's
// priority), written straight to journald so that GLib's default writer never prints it a
// second time. When standard error is itself the journal, the structured entry alone is written.
void WriteReportToJournal(report::Level level, std::string_view text);

// Installs WriteReportToJournal as the program's writer.
void SendReportsToJournal();

}  // namespace desktop
