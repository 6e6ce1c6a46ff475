// What a web view is asked to load: web addresses and "about:blank" as they stand, local paths
// as file addresses.
#pragma once

#include <string>

namespace runtime {

// Whether the text starts with a URI scheme ("http:", "about:", "mailto:", ...).
bool HasScheme(const std::string& address);
// "about:blank" and other addresses with a scheme stay as they are; a local path becomes a file
// address with every byte outside the unreserved path characters percent-encoded.
std::string ToEngineAddress(const std::string& address);

}  // namespace runtime
