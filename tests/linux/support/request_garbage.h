// What may arrive on a running copy's socket that is not a request for it: the one table that the
// codec's test parses in-process and the socket tests send to real copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linux/running_copies/codec.h"

namespace running_copies_tests {

struct GarbageRequest {
  std::string what;
  std::string data;
  bool finish = true;        // the sender closes its side after sending
  bool otherWindow = false;  // a well-formed request, but for a window that is not the copy's
};

// Garbage for the copy whose main window has the handle `main`.
inline std::vector<GarbageRequest> GarbageRequests(std::int32_t main) {
  const std::string m = std::to_string(main);
  return {
      {"nothing, then silence", "", false},
      {"an unknown word", "hello\n"},
      {"another unknown word", "raise " + m + "\n"},
      {"no handle", "restore\n"},
      {"a handle with letters", "restore 12x\n"},
      {"another copy's window", "restore " + std::to_string(main ^ 0x100) + "\n", true, true},
      {"a handle no copy has", "restore 12\n", true, true},
      {"extra fields", "restore " + m + " extra\n"},
      {"more extra fields", "restore " + m + " now\n"},
      {"two blanks", "restore  " + m + "\n"},
      {"a leading blank", " restore " + m + "\n"},
      {"capitals", "RESTORE " + m + "\n"},
      {"a carriage return", "restore " + m + "\r\n"},
      {"a negative handle", "restore -" + m + "\n"},
      {"a handle out of range", "restore 99999999999999999999\n"},
      {"a longer handle out of range", "restore 99999999999999999999999\n"},
      {"present without a time", "present " + m + "\n"},
      {"a bad time", "present " + m + " -1\n"},
      {"a time out of range", "present " + m + " 4294967296\n"},
      {"a zero byte", std::string("restore ") + '\0' + m + "\n"},
      {"binary with a zero byte", std::string("\xff\xfe\x00\x01\n", 5)},
      {"binary", std::string("\xff\xfe\x01\x02\n\x80", 6)},
      {"no end of line", "restore " + m},
      {"too long without an end of line", std::string(linux_platform::kMaxRequestBytes + 88, 'A')},
      {"an oversized line", std::string(64 * 1024, 'x') + "\n"},
      {"oversized, no end of line", std::string(1 << 20, 'r'), false},
  };
}

}  // namespace running_copies_tests
