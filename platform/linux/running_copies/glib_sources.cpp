// The main-loop sources as the socket's server uses them.
#include "glib_sources.h"

namespace linux_platform {

GSource* AttachFdSource(int fd, GIOCondition condition, GUnixFDSourceFunc callback, void* data,
                        GMainContext* context) {
  GSource* source = g_unix_fd_source_new(fd, condition);
  // The fd callback is cast through a plain function pointer because GLib keeps every source
  // callback as a GSourceFunc and calls it with the fd source's own signature; with no destroy
  // notify, `data` must outlive the source.
  g_source_set_callback(
      source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(callback)), data, nullptr);
  g_source_attach(source, context);
  // The caller holds the returned reference and the context holds its own, so DestroySource must
  // both destroy and unref.
  return source;
}

GSource* AttachTimeout(guint millis, GSourceFunc callback, void* data, GMainContext* context) {
  GSource* source = g_timeout_source_new(millis);
  g_source_set_callback(source, callback, data, nullptr);
  g_source_attach(source, context);
  return source;
}

void DestroySource(GSource*& source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

}  // namespace linux_platform
