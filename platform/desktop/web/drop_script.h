// Files dropped on a page, as the page's own drop event: the script that hands them over, without
// toolkit or engine. The glue in file_drops.cpp reads the files and runs it in the page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace desktop {

// What a drop may hand a page at once; a drop of more is refused whole.
constexpr std::size_t kMaxDroppedFiles = 16;
constexpr std::size_t kMaxDroppedBytes = 32 * 1024 * 1024;

struct DroppedFile {
  std::string name;  // the file's name, without its folder
  std::string type;  // its media type, "" when unknown
  std::string bytes;
};

// A script that gives the files to the element at the page point (x, y), in CSS pixels of the
// page's viewport, as a browser's drop does: dragenter, dragover and, if the element takes the
// drop (it cancels the dragover), drop, each with a DataTransfer holding the files. Its value is
// "taken" or "not taken". Names, types and contents reach the page as base64, so that nothing in
// them is ever read as script.
std::string DropScript(double x, double y, const std::vector<DroppedFile>& files);

}  // namespace desktop
