// Turning what handlers navigate to into addresses a web engine loads.
#include "runtime/address.h"

#include <cctype>

namespace runtime {

bool HasScheme(const std::string& address) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" ; a one-letter scheme would be a
  // drive letter, which this program never sees, so two letters at least.
  std::size_t colon = address.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(address[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string ToEngineAddress(const std::string& address) {
  if (address.empty() || HasScheme(address)) return address;
  std::string path = address;
  // A program folder at the root gives "//paypal.html": one leading slash is meant.
  std::size_t slashes = path.find_first_not_of('/');
  if (slashes == std::string::npos) slashes = path.size();
  if (slashes > 1) path.erase(0, slashes - 1);
  static const char* kHex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

}  // namespace runtime
