// A fake desktop service run for one test on the session's private bus: a program that owns its
// names, writes every call it gets to a record file, one a line with the fields split by tabs,
// and a READY file once it owns them.
#pragma once

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <string>
#include <vector>

#include "app_support.h"
#include "desktop_support.h"

namespace desktop_test {

class FakeService {
 public:
  // program: started as "program RECORD READY [more...]".
  FakeService(const char* program, const std::string& record,
              const std::vector<std::string>& more = {})
      : record_(record), service_(Start(program, record, more)) {}

  // Whether the service owns its names on the bus.
  bool Ready() const {
    return PumpUntil([&] { return g_file_test((record_ + ".ready").c_str(), G_FILE_TEST_EXISTS); });
  }

 protected:
  // Every call so far, by its fields.
  std::vector<std::vector<std::string>> Calls() const {
    std::vector<std::vector<std::string>> calls;
    gchar** lines = g_strsplit(ReadFile(record_).c_str(), "\n", -1);
    for (gchar** line = lines; *line != nullptr; ++line) {
      if (**line == '\0') continue;
      gchar** fields = g_strsplit(*line, "\t", -1);
      calls.emplace_back(fields, fields + g_strv_length(fields));
      g_strfreev(fields);
    }
    g_strfreev(lines);
    return calls;
  }
  // Calls a method of the service, as its user would, and waits for the answer.
  static void Call(const char* name, const char* path, const char* interface, const char* method,
                   GVariant* parameters) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply =
        g_dbus_connection_call_sync(bus, name, path, interface, method, parameters, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    g_object_unref(bus);
  }

 private:
  static Started Start(const char* program, const std::string& record,
                       const std::vector<std::string>& more) {
    for (const std::string& file : {record, record + ".ready"}) g_unlink(file.c_str());
    std::vector<std::string> arguments = {record, record + ".ready"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Started(program, arguments, record + ".stderr");
  }

  std::string record_;
  Started service_;
};

}  // namespace desktop_test
