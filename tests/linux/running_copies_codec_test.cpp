// The records and requests between running copies as text, in-process: what is written is read
// back the same, and whatever is not exactly a record or a request is refused.
#include <gtest/gtest.h>

#include "linux/running_copies/codec.h"
#include "support/request_garbage.h"

namespace {

using linux_platform::CopyRecord;
using linux_platform::ParseRecord;
using linux_platform::ParseRequest;
using linux_platform::Request;

// Restore and Present requests must parse back with the same kind, handle and timestamp. The
// largest 32-bit unsigned timestamp, 4294967295, is among them.
TEST(RunningCopiesCodec, RequestsAreReadBackAsWritten) {
  const std::int32_t main = linux_platform::MainHandle(3);
  const std::vector<Request> requests = {
      {Request::Kind::Restore, main, 0},
      {Request::Kind::Present, main, 0},
      {Request::Kind::Present, linux_platform::AppHandle(3), 4294967295u},
  };
  for (const Request& sent : requests) {
    const std::string line = linux_platform::WriteRequest(sent);
    const std::optional<Request> read = ParseRequest(line);
    ASSERT_TRUE(read) << line;
    EXPECT_EQ(read->kind, sent.kind) << line;
    EXPECT_EQ(read->hWnd, sent.hWnd) << line;
    EXPECT_EQ(read->timestamp, sent.timestamp) << line;
  }
  // A Restore with timestamp 0 is written with no timestamp field, just the kind, the handle and
  // an end of line.
  EXPECT_EQ(linux_platform::WriteRequest({Request::Kind::Restore, main, 0}),
            "restore " + std::to_string(main) + "\n");
  // Only the first line counts; what follows it is never looked at.
  EXPECT_TRUE(ParseRequest("restore " + std::to_string(main) + "\ngarbage"));
}

// Inputs marked otherWindow must still parse, but to a handle other than this copy's main or app
// window. Every other garbage input must be refused.
TEST(RunningCopiesCodec, GarbageIsNoRequestForTheCopy) {
  const std::int32_t app = linux_platform::AppHandle(3);
  const std::int32_t main = linux_platform::MainHandle(3);
  for (const running_copies_tests::GarbageRequest& g :
       running_copies_tests::GarbageRequests(main)) {
    const std::optional<Request> request = ParseRequest(g.data);
    if (g.otherWindow) {
      ASSERT_TRUE(request) << g.what;
      EXPECT_NE(request->hWnd, main) << g.what;
      EXPECT_NE(request->hWnd, app) << g.what;
    } else {
      EXPECT_FALSE(request) << g.what;
    }
  }
}

// The record is written the same way whatever its title holds.
TEST(RunningCopiesCodec, RecordsAreReadBackAsWrittenWhateverTheirText) {
  CopyRecord record;
  record.slot = 5;
  record.startedAt = 1234567890123456789;
  record.window.pid = 4242;
  record.window.className = "ThunderRT6Main";
  for (const std::string& title :
       {std::string("VelvetDen"), std::string("Title with spaces, 100% «unicode» and a\nnewline"),
        std::string(""), std::string("%41 :x ~._-")}) {
    record.window.title = title;
    const std::string text = linux_platform::WriteRecord(record);
    // Six spaces mean seven fields whatever the title holds, so spaces and newlines in a title
    // never reach the text as written.
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 6) << text;
    const std::optional<CopyRecord> read = ParseRecord(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->window.title, title);
    EXPECT_EQ(read->window.className, "ThunderRT6Main");
    EXPECT_EQ(read->window.pid, 4242);
    EXPECT_EQ(read->slot, 5);
    EXPECT_EQ(read->startedAt, 1234567890123456789);
    // The window handles read back belong to slot 5, though this test never sets them on the
    // written record.
    EXPECT_EQ(read->window.appWindow, linux_platform::AppHandle(5));
    EXPECT_EQ(read->window.mainWindow, linux_platform::MainHandle(5));
    EXPECT_FALSE(read->titleTooLong);
  }
  // A title too long to publish is kept out of the record, and the record says so.
  record.window.title = std::string(linux_platform::kMaxTitleBytes + 1, 't');
  const std::optional<CopyRecord> tooLong = ParseRecord(linux_platform::WriteRecord(record));
  ASSERT_TRUE(tooLong);
  EXPECT_TRUE(tooLong->titleTooLong);
  EXPECT_EQ(tooLong->window.title, "");
}

TEST(RunningCopiesCodec, AnythingButARecordIsRefused) {
  // Apart from the first, each refused text changes one thing in the accepted line below. The
  // changes are: a missing end of line, a second number of 2, another prefix, a third number of 0
  // or 134217728, a negative number, a field without ':', a raw space, a cut or bad %-escape, a
  // control byte, and one field missing or one extra. The last text is longer than
  // kMaxRecordBytes.
  const std::vector<std::string> refused = {
      "",
      "velvetden-copy 1 1 7 1 :ThunderRT6Main :VelvetDen",  // no end of line
      "velvetden-copy 2 1 7 1 :ThunderRT6Main :VelvetDen\n",
      "other-copy 1 1 7 1 :ThunderRT6Main :VelvetDen\n",
      "velvetden-copy 1 1 0 7 :ThunderRT6Main :VelvetDen\n",
      "velvetden-copy 1 1 134217728 7 :ThunderRT6Main :VelvetDen\n",
      "velvetden-copy 1 -1 7 1 :ThunderRT6Main :VelvetDen\n",
      "velvetden-copy 1 1 7 1 ThunderRT6Main :VelvetDen\n",
      "velvetden-copy 1 1 7 1 :ThunderRT6Main :Velvet Den\n",
      "velvetden-copy 1 1 7 1 :ThunderRT6Main :VelvetDen%4\n",
      "velvetden-copy 1 1 7 1 :ThunderRT6Main :VelvetDen%zz\n",
      "velvetden-copy 1 1 7 1 :ThunderRT6Main :Velvet\x01"
      "Den\n",
      "velvetden-copy 1 1 7 1 :ThunderRT6Main\n",
      "velvetden-copy 1 1 7 1 :ThunderRT6Main :VelvetDen :x\n",
      std::string(linux_platform::kMaxRecordBytes + 1, '\n'),
  };
  for (const std::string& text : refused) EXPECT_FALSE(ParseRecord(text)) << text;
  EXPECT_TRUE(ParseRecord("velvetden-copy 1 1 7 1 :ThunderRT6Main :VelvetDen\n"));
}

// Records are ordered by startedAt. early beats late even though its slot is higher, and a tie
// falls to the lower slot (9 before 10). A record is never earlier than itself.
TEST(RunningCopiesCodec, TheCopyThatStartedFirstComesFirst) {
  CopyRecord early;
  early.startedAt = 10;
  early.slot = 9;
  CopyRecord late;
  late.startedAt = 20;
  late.slot = 1;
  CopyRecord twin = early;
  twin.slot = 10;
  EXPECT_TRUE(linux_platform::StartedEarlier(early, late));
  EXPECT_FALSE(linux_platform::StartedEarlier(late, early));
  EXPECT_TRUE(linux_platform::StartedEarlier(early, twin));
  EXPECT_FALSE(linux_platform::StartedEarlier(early, early));
}

}  // namespace
