// The GLib main-loop sources the copies' socket is served from.
#pragma once

#include <glib-unix.h>
#include <glib.h>

namespace linux_platform {

// A source that calls `callback` when `fd` meets `condition`, attached to `context`.
GSource* AttachFdSource(int fd, GIOCondition condition, GUnixFDSourceFunc callback, void* data,
                        GMainContext* context);
// A source that calls `callback` once after `millis`, attached to `context`.
GSource* AttachTimeout(guint millis, GSourceFunc callback, void* data, GMainContext* context);
// Detaches and releases a source; null after.
void DestroySource(GSource*& source);

}  // namespace linux_platform
