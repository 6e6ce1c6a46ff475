// An owned signal connection against the ways its instance and handler may go first: it drops
// its handler once, never touches a finalized instance, and GLib never warns of a handler it does
// not know (fatal warnings make any such warning fail the case).
#include "signal_connection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace desktop {
namespace {

void Count(GObject*, GParamSpec*, gpointer data) {
  ++*static_cast<int*>(data);
}

class SignalConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL));
  }
  void TearDown() override {
    if (object_ != nullptr) g_object_unref(object_);
  }
  SignalConnection Connect() {
    return SignalConnection(object_, "notify", G_CALLBACK(Count), &calls_);
  }
  void Emit() { g_signal_emit_by_name(object_, "notify", nullptr); }

  GObject* object_ = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
  int calls_ = 0;
};

TEST_F(SignalConnectionTest, DropsItsHandlerWhenItGoes) {
  {
    SignalConnection connection = Connect();
    EXPECT_TRUE(connection.Connected());
    Emit();
  }
  Emit();
  EXPECT_EQ(calls_, 1);
}

TEST_F(SignalConnectionTest, MovesLeaveOneOwner) {
  std::vector<SignalConnection> held;
  SignalConnection first = Connect();
  held.push_back(std::move(first));
  held.reserve(16);                 // the connection moves again, to the new storage
  EXPECT_FALSE(first.Connected());  // NOLINT(bugprone-use-after-move): a moved-from one is empty
  EXPECT_TRUE(held.front().Connected());
  SignalConnection other = Connect();
  other = std::move(held.front());  // drops the handler other held
  Emit();
  EXPECT_EQ(calls_, 1);
  held.clear();
  Emit();
  EXPECT_EQ(calls_, 2);  // other still holds the first handler
  other.Disconnect();
  Emit();
  EXPECT_EQ(calls_, 2);
}

// The handler is dropped elsewhere, the instance's handlers are destroyed as a destroyed widget's
// are, or the instance is finalized: the connection reads as gone and its end touches nothing.
TEST_F(SignalConnectionTest, OutlivesItsHandlerAndInstance) {
  int other = 0;
  SignalConnection dropped = Connect();
  SignalConnection disposed(object_, "notify", G_CALLBACK(Count), &other);
  g_signal_handlers_disconnect_by_func(object_, reinterpret_cast<gpointer>(Count), &calls_);
  EXPECT_FALSE(dropped.Connected());
  EXPECT_TRUE(disposed.Connected());
  dropped.Disconnect();
  g_object_run_dispose(object_);
  EXPECT_FALSE(disposed.Connected());

  auto* brief = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
  SignalConnection finalized(brief, "notify", G_CALLBACK(Count), &calls_);
  g_object_unref(brief);
  EXPECT_FALSE(finalized.Connected());
}

}  // namespace
}  // namespace desktop
