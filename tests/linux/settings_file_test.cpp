// The settings file: its text read and written back, where it lives, and files that cannot
// serve (missing, unreadable, corrupt) or cannot be written, which leave the old file as it was.
#include "linux/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

using linux_platform::SettingsRead;
using linux_platform::SettingsValues;
using linux_tests::ReadFile;
using linux_tests::ScopedEnv;
using linux_tests::TempDir;
using linux_tests::WriteFile;

namespace {

TEST(SettingsText, LinesParseToValuesOrTheFileIsCorrupt) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<SettingsValues> want;
    std::string problem;  // part of the problem when want is nullopt
  };
  // The cases cover the parsing rules. Blank lines and lines starting with '#' are skipped. CR and
  // spaces around the key and the value are dropped. Only the first '=' splits, so "a=b" stays a
  // value. A later duplicate key replaces the earlier one. Keys may hold dots, underscores and
  // digits but no blank. In the NUL case the literal is split so that "\0" is not read together
  // with the following "00". The explicit length of 10 keeps the NUL and the three bytes after it.
  const std::vector<Case> cases = {
      {"empty", "", SettingsValues{}, ""},
      {"one", "zoom=125\n", SettingsValues{{"zoom", "125"}}, ""},
      {"no final newline, CRLF, blanks, comments", "# mine\r\n\n  zoom = 150 \r\nother.key_2=a=b",
       SettingsValues{{"zoom", "150"}, {"other.key_2", "a=b"}}, ""},
      {"the later line wins", "zoom=90\nzoom=110\n", SettingsValues{{"zoom", "110"}}, ""},
      {"empty value", "zoom=\n", SettingsValues{{"zoom", ""}}, ""},
      {"a line without =", "zoom=100\ngarbage\n", std::nullopt, "line 2"},
      {"no key", "=100\n", std::nullopt, "line 1"},
      {"a key with a blank inside", "zo om=100\n", std::nullopt, "line 1"},
      {"a NUL byte",
       std::string("zoom=1\0"
                   "00\n",
                   10),
       std::nullopt, "NUL"},
      {"not UTF-8", "zoom=\xff\xfe\n", std::nullopt, "UTF-8"},
  };
  for (const Case& c : cases) {
    std::string problem;
    // problem is filled only on failure, so it is checked only for cases that expect nullopt. It
    // names the line number or the kind of bad byte.
    std::optional<SettingsValues> got = linux_platform::ParseSettings(c.text, &problem);
    EXPECT_EQ(got, c.want) << c.name;
    if (!c.want) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
  }
}

TEST(SettingsText, WhatIsFormattedParsesBack) {
  // The values include an empty value, a value with '=' and a key with '.', '-' and '_'.
  // Formatting and parsing them must return the same values.
  const SettingsValues values = {{"zoom", "175"}, {"a.b-c_d", ""}, {"z", "x=y"}};
  EXPECT_EQ(linux_platform::ParseSettings(linux_platform::FormatSettings(values)), values);
}

TEST(SettingsFile, LivesUnderTheConfigHome) {
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(linux_platform::SettingsPath("velvetden"), "/cfg/velvetden/settings");
  }
  // With XDG_CONFIG_HOME unset, the path falls back to $HOME/.config.
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(linux_platform::SettingsPath("velvetden"), "/home/someone/.config/velvetden/settings");
}

TEST(SettingsFile, WrittenWholeIntoAFolderOfItsOwnAndReadBack) {
  TempDir dir;
  const std::string path = dir / "config/velvetden/settings";
  // A file that does not exist yet reads as kMissing, which is a separate outcome from corrupt or
  // unreadable.
  EXPECT_EQ(linux_platform::ReadSettingsFile(path).outcome, SettingsRead::Outcome::kMissing);

  std::string error;
  // Writing creates the missing config/velvetden folders on the way.
  ASSERT_TRUE(linux_platform::WriteSettingsFile(path, {{"zoom", "80"}}, &error)) << error;
  SettingsRead read = linux_platform::ReadSettingsFile(path);
  EXPECT_EQ(read.outcome, SettingsRead::Outcome::kRead);
  EXPECT_EQ(read.values, (SettingsValues{{"zoom", "80"}}));
  struct stat folder {};
  ASSERT_EQ(stat((dir / "config/velvetden").c_str(), &folder), 0);
  // Only the permission bits are compared. The folder the file lives in is open to its owner
  // alone.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  // A second write replaces the first whole, and the read-back shows only the new value.
  ASSERT_TRUE(linux_platform::WriteSettingsFile(path, {{"zoom", "250"}}, &error)) << error;
  EXPECT_EQ(linux_platform::ReadSettingsFile(path).values, (SettingsValues{{"zoom", "250"}}));
  // Nothing of the temporary files is left beside it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "config/velvetden")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"settings"});
}

TEST(SettingsFile, AFileThatCannotServeSaysWhyAndAFailedWriteKeepsTheOldOne) {
  TempDir dir;
  const std::string path = dir / "velvetden/settings";
  WriteFile(path, "zoom=125\nnonsense\n");
  SettingsRead corrupt = linux_platform::ReadSettingsFile(path);
  EXPECT_EQ(corrupt.outcome, SettingsRead::Outcome::kCorrupt);
  EXPECT_TRUE(corrupt.values.empty());
  EXPECT_NE(corrupt.problem.find("line 2"), std::string::npos) << corrupt.problem;

  // A folder standing where the file should be cannot be read. This gives kUnreadable with a
  // reason, not kMissing.
  std::filesystem::create_directories(dir / "folder/settings");
  SettingsRead unreadable = linux_platform::ReadSettingsFile(dir / "folder/settings");
  EXPECT_EQ(unreadable.outcome, SettingsRead::Outcome::kUnreadable);
  EXPECT_FALSE(unreadable.problem.empty());

  if (geteuid() != 0) {  // root writes into any folder
    // With the folder at 0500 nothing new can be created in it, so the write fails before it
    // touches the old file. The check below shows its text is unchanged.
    chmod((dir / "velvetden").c_str(), 0500);
    std::string error;
    EXPECT_FALSE(linux_platform::WriteSettingsFile(path, {{"zoom", "50"}}, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), "zoom=125\nnonsense\n");
  }
}

}  // namespace
