// The script that hands dropped files to a page.
#include "web/drop_script.h"

#include <glib.h>

#include <cstdio>

namespace desktop {

namespace {

// Encodes raw bytes with GLib's base64 and copies the result into a std::string before freeing
// GLib's buffer; empty input gives an empty string. The script decodes each character back to one
// byte with atob and charCodeAt.
std::string Base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string result = text;
  g_free(text);
  return result;
}

// Two decimals, so 120.456 becomes "120.46"; the buffer of 32 holds any ordinary viewport
// coordinate.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

// Each file becomes ["name","type","data"], joined by commas into one array literal. The base64
// alphabet has no quote or backslash, so no value can end its string early.
std::string DropScript(double x, double y, const std::vector<DroppedFile>& files) {
  std::string list;
  for (const DroppedFile& file : files) {
    if (!list.empty()) list += ",";
    list += "[\"" + Base64(file.name) + "\",\"" + Base64(file.type) + "\",\"" + Base64(file.bytes) +
            "\"]";
  }
  const std::string at = Number(x) + ", " + Number(y);
  // dispatchEvent returns true when no listener cancelled the cancelable dragover, so the script
  // stops with 'not taken' and sends no drop.
  return "(function () {\n"
         "  const bytes = (b) => Uint8Array.from(atob(b), (c) => c.charCodeAt(0));\n"
         "  const text = (b) => new TextDecoder().decode(bytes(b));\n"
         "  const files = new DataTransfer();\n"
         "  for (const [name, type, data] of [" +
         list +
         "]) {\n"
         "    files.items.add(new File([bytes(data)], text(name), {type: text(type)}));\n"
         "  }\n"
         "  const target = document.elementFromPoint(" +
         at +
         ") || document.documentElement;\n"
         "  const init = {bubbles: true, cancelable: true, composed: true, clientX: " +
         Number(x) + ", clientY: " + Number(y) +
         ", dataTransfer: files};\n"
         "  target.dispatchEvent(new DragEvent('dragenter', init));\n"
         "  if (target.dispatchEvent(new DragEvent('dragover', init))) return 'not taken';\n"
         "  target.dispatchEvent(new DragEvent('drop', init));\n"
         "  return 'taken';\n"
         "})();\n";
}

}  // namespace desktop
