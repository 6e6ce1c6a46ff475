// The entry point of the in-process desktop tests: one desktop face for all of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "desktop_support.h"

namespace {
bool testsFinished = false;
}

// A face that ends the program ends the test process: that must not pass for success.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::atexit([] {
    if (!testsFinished) {
      std::fprintf(stderr, "the program ended in the middle of a test\n");
      std::_Exit(3);
    }
  });
  desktop_test::TheFace();
  int result = RUN_ALL_TESTS();
  testsFinished = true;
  return result;
}
