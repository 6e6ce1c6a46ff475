// The records and requests as text.
#include "linux/running_copies/codec.h"

#include <vector>

#include "../checks.h"

namespace linux_platform {

namespace {

constexpr std::string_view kRecordMagic = "velvetden-copy";
constexpr std::string_view kRecordVersion = "1";
// Stands in for an over-long title. It cannot be mistaken for an encoded field, because Encode
// output always starts with ':'.
constexpr std::string_view kTooLong = "!";

// Bytes other than letters, digits and ._~- are written as %XX, so a field never holds a blank.
std::string Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The leading ':' keeps an empty text from becoming an empty field, which Fields would not tell
  // apart from a doubled blank. For example, "a b" becomes ":a%20b".
  std::string encoded = ":";
  for (unsigned char c : text) {
    if (IsPlainNameChar(static_cast<char>(c)) || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return encoded;
}

std::optional<std::string> Decode(std::string_view field) {
  if (field.empty() || field.front() != ':') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < field.size(); ++i) {
    const char c = field[i];
    if (c != '%') {
      // Raw blanks, control bytes and bytes 0x7f and above are refused, so a field that Encode
      // could not have produced fails.
      if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) {
        return std::nullopt;
      }
      text += c;
      continue;
    }
    // A '%' needs two more characters, so ":%4" fails here.
    if (i + 2 >= field.size()) return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    // The end check requires both hex digits to be consumed. from_chars also takes lowercase
    // digits.
    if (error != std::errc() || end != field.data() + i + 3) return std::nullopt;
    text += static_cast<char>(value);
    i += 2;
  }
  return text;
}

// Splits at every single blank, so two blanks in a row give an empty field and a trailing blank
// gives an empty last field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

}  // namespace

std::int32_t AppHandle(std::int32_t slot) {
  // The slot is shifted left to leave bit 0 free: the app handle has it clear and MainHandle sets
  // it, so slot 3 gives kRemoteHandleBit|6 and kRemoteHandleBit|7.
  return kRemoteHandleBit | (slot << 1);
}
std::int32_t MainHandle(std::int32_t slot) {
  return AppHandle(slot) | 1;
}

std::string WriteRecord(const CopyRecord& record) {
  // A title that is already flagged or is longer than kMaxTitleBytes is written as kTooLong, and
  // its text is dropped.
  const std::string title = record.titleTooLong || record.window.title.size() > kMaxTitleBytes
                                ? std::string(kTooLong)
                                : Encode(record.window.title);
  return std::string(kRecordMagic) + " " + std::string(kRecordVersion) + " " +
         std::to_string(record.window.pid) + " " + std::to_string(record.slot) + " " +
         std::to_string(record.startedAt) + " " + Encode(record.window.className) + " " + title +
         "\n";
}

std::optional<CopyRecord> ParseRecord(std::string_view text) {
  // A record must end in exactly one line break and fit in kMaxRecordBytes, so a partly written
  // record is rejected.
  if (text.empty() || text.size() > kMaxRecordBytes || text.back() != '\n') return std::nullopt;
  text.remove_suffix(1);
  // magic version pid slot started class title
  const std::vector<std::string_view> fields = Fields(text);
  if (fields.size() != 7 || fields[0] != kRecordMagic || fields[1] != kRecordVersion) {
    return std::nullopt;
  }
  auto pid = ParseDecimal<long>(fields[2]);
  auto slot = ParseDecimal<std::int32_t>(fields[3]);
  auto started = ParseDecimal<std::int64_t>(fields[4]);
  auto className = Decode(fields[5]);
  // The slot must lie in 1..kMaxSlot. The window handles are rebuilt from it rather than stored in
  // the record.
  if (!pid || !slot || *slot < 1 || *slot > kMaxSlot || !started || !className) {
    return std::nullopt;
  }
  CopyRecord record;
  record.slot = *slot;
  record.startedAt = *started;
  record.window.className = std::move(*className);
  record.window.pid = *pid;
  record.window.appWindow = AppHandle(*slot);
  record.window.mainWindow = MainHandle(*slot);
  if (fields[6] == kTooLong) {
    record.titleTooLong = true;
  } else if (auto title = Decode(fields[6])) {
    record.window.title = std::move(*title);
  } else {
    return std::nullopt;
  }
  return record;
}

bool StartedEarlier(const CopyRecord& a, const CopyRecord& b) {
  // Ties on start time fall back to the slot, so two records with different slots never compare
  // equal.
  return a.startedAt != b.startedAt ? a.startedAt < b.startedAt : a.slot < b.slot;
}

std::string WriteRequest(const Request& request) {
  if (request.kind == Request::Kind::Restore) {
    return "restore " + std::to_string(request.hWnd) + "\n";
  }
  return "present " + std::to_string(request.hWnd) + " " + std::to_string(request.timestamp) + "\n";
}

std::optional<Request> ParseRequest(std::string_view received) {
  // A line break is looked for only in the first kMaxRequestBytes, and anything after it is
  // ignored.
  const std::size_t newline = received.substr(0, kMaxRequestBytes).find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  const std::vector<std::string_view> fields = Fields(received.substr(0, newline));
  if (fields.size() < 2) return std::nullopt;
  const std::optional<std::int32_t> hWnd = ParseDecimal<std::int32_t>(fields[1]);
  if (!hWnd) return std::nullopt;
  // The field count is checked per kind, so extra fields make the request invalid.
  if (fields[0] == "restore" && fields.size() == 2) {
    return Request{Request::Kind::Restore, *hWnd, 0};
  }
  if (fields[0] == "present" && fields.size() == 3) {
    if (auto timestamp = ParseDecimal<std::uint32_t>(fields[2])) {
      return Request{Request::Kind::Present, *hWnd, *timestamp};
    }
  }
  return std::nullopt;
}

}  // namespace linux_platform
