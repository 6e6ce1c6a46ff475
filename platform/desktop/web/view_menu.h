// The web views' right-click menus, cut to what fits their window (KeptEntries): the chat views
// keep copying, pasting, the spelling checker's entries and saving the site's pictures; the
// donation view keeps copying.
#pragma once

#include <webkit2/webkit2.h>

#include "signal_connection.h"
#include "web/save_rules.h"

namespace desktop {

class Downloads;

// Cuts a view's menus from now on; "Save Image As" saves through downloads, which must outlive
// the connection.
SignalConnection CutViewMenu(WebKitWebView* view, ViewKind kind, Downloads& downloads);

}  // namespace desktop
