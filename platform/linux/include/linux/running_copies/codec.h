// What running copies write for each other: the record that publishes a copy's application window,
// and the one-line requests sent to a copy's socket. Text in, text out: no files, no sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace linux_platform {

// Handles of other copies' windows carry this bit; the form runtime's own handles are small.
inline constexpr std::int32_t kRemoteHandleBit = 0x20000000;
// Requests on a copy's socket are one line of at most this many bytes, newline included.
inline constexpr std::size_t kMaxRequestBytes = 512;
// A title longer than this is not published: it matches no search.
inline constexpr std::size_t kMaxTitleBytes = 4096;
inline constexpr std::size_t kMaxRecordBytes = 16384;
inline constexpr std::int32_t kMaxSlot = (1 << 27) - 1;

// A copy's handles follow from the slot it took: the application window, and its main window.
std::int32_t AppHandle(std::int32_t slot);
std::int32_t MainHandle(std::int32_t slot);

// The application window one running copy publishes, with the handles other copies know it by.
struct PublishedWindow {
  std::string className;
  std::string title;
  std::int32_t appWindow = 0;
  std::int32_t mainWindow = 0;
  long pid = 0;
};

// One copy's record: "velvetden-copy 1 <pid> <slot> <started> :<class> :<title>\n", the texts with
// every byte but letters, digits and ._~- written as %XX, a title over kMaxTitleBytes as "!".
struct CopyRecord {
  PublishedWindow window;  // its handles follow from the slot
  std::int64_t startedAt = 0;
  std::int32_t slot = 0;
  bool titleTooLong = false;
};
std::string WriteRecord(const CopyRecord& record);
// The record in a file's whole text; nullopt for anything else.
std::optional<CopyRecord> ParseRecord(std::string_view text);
// The order copies are found in: the one that started first, then the lower slot.
bool StartedEarlier(const CopyRecord& a, const CopyRecord& b);

// "restore <hWnd>\n" or "present <hWnd> <timestamp>\n".
struct Request {
  enum class Kind { Restore, Present };
  Kind kind = Kind::Restore;
  std::int32_t hWnd = 0;
  std::uint32_t timestamp = 0;  // of Present: the time of the user's action, 0 when none known
};
std::string WriteRequest(const Request& request);
// The request in what a connection delivered: its first line, which must end within
// kMaxRequestBytes; nullopt when that is not exactly a request.
std::optional<Request> ParseRequest(std::string_view received);

}  // namespace linux_platform
