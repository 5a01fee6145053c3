/*
 * Tests where the profile's data folder is placed and what state it ends in. data_folder_path
 * joins a base and an identifier. xdg_base_folder chooses the base from $XDG_DATA_HOME or the home
 * folder. profile_folders combines the two and creates the folder, reporting it usable or
 * unwritable. The last two tests change the process environment through folders_under and work
 * inside a Scratch folder.
 */
#include "data_folder.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace ostrel::platform {
namespace {

TEST(DataFolder, NamedAfterTheIdentifierInsideTheBase) {
  EXPECT_EQ(data_folder_path("/home/u/.local/share", "org.example.app"),
            "/home/u/.local/share/org.example.app");
  // A trailing slash on the base is not doubled.
  EXPECT_EQ(data_folder_path("/data/", "org.example.app"), "/data/org.example.app");
}

TEST(DataFolder, NoFolderForAnUnusableBaseOrIdentifier) {
  // An empty part, either kind of separator, or a dot name each gives no path.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "org.example.app"}, {"/data", ""},   {"/data", "a/b"},
      {"/data", "a\\b"},       {"/data", ".."}, {"/data", "."},
  };
  for (const auto& [base, id] : cases) EXPECT_FALSE(data_folder_path(base, id)) << base << id;
}

TEST(DataFolder, ARelativeOrEmptyXdgValueIsIgnoredAsIfUnset) {
  struct Case {
    std::optional<std::string_view> value;
    std::string_view home;
    std::optional<std::string> base;
  };
  // Only an absolute value is used. An unset, empty or relative value falls back to home plus the
  // suffix, joined with one slash even when home ends in one. An empty or relative home then gives
  // no base.
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data"},
      {"/x/data", "", "/x/data"},
      {std::nullopt, "/home/u", "/home/u/.local/share"},
      {"", "/home/u/", "/home/u/.local/share"},
      {"data", "/home/u", "/home/u/.local/share"},
      {"./data", "/home/u", "/home/u/.local/share"},
      {"~/data", "/home/u", "/home/u/.local/share"},
      {"data", "", std::nullopt},
      {std::nullopt, "relative/home", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xdg_base_folder(c.value, c.home, ".local/share"), c.base)
        << c.value.value_or("(unset)") << " " << c.home;
  }
}

TEST(DataFolder, TheUnwritableFolderIsNamedOnOneLine) {
  const std::string line = unwritable_folder_message("/ro/org.example.app");
  EXPECT_NE(line.find("/ro/org.example.app"), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

// A scratch folder for one test, removed with everything in it afterwards.
struct Scratch {
  std::string path;
  Scratch() {
    // g_dir_make_tmp fills in the XXXXXX and returns null on failure, which leaves path empty for
    // the tests to assert against.
    char* made = g_dir_make_tmp("ostrel-data-XXXXXX", nullptr);
    path = made != nullptr ? made : "";
    g_free(made);
  }
  ~Scratch() {
    // Removes the whole tree through the shell, and is skipped when the folder was never made.
    if (!path.empty()) static_cast<void>(std::system(("rm -rf '" + path + "'").c_str()));
  }
};

// The folder as this run gets it, with $XDG_DATA_HOME set to `base`.
ProfileFolders folders_under(const std::string& base) {
  // Overwrites the variable for the whole process, so each call replaces the base set by the
  // previous one.
  g_setenv("XDG_DATA_HOME", base.c_str(), TRUE);
  return profile_folders("org.example.app");
}

TEST(DataFolder, AMissingFolderIsMadeWithItsParents) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string base = scratch.path + "/not/yet";
  const ProfileFolders folders = folders_under(base);
  // Both missing levels, not and yet, are made as parents before the identifier's folder.
  EXPECT_EQ(folders.state, ProfileFolders::Data::usable);
  EXPECT_EQ(folders.data, base + "/org.example.app");
  EXPECT_TRUE(g_file_test(folders.data.c_str(), G_FILE_TEST_IS_DIR));
}

// A folder that cannot be made is as unwritable as one that exists but
// refuses writes: the run is told, and it keeps its profile in memory.
TEST(DataFolder, AFolderThatCannotBeMadeIsUnwritableNotUnavailable) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string file = scratch.path + "/a-file";
  std::ofstream(file) << "x";
  const std::string inside_file = file + "/deeper";
  // The first base is a regular file and the second lies beneath it, so the folder cannot be made
  // in either case, yet the path is still reported.
  for (const std::string& base : {file, inside_file}) {
    const ProfileFolders folders = folders_under(base);
    EXPECT_EQ(folders.state, ProfileFolders::Data::unwritable) << base;
    EXPECT_EQ(folders.data, base + "/org.example.app") << base;
  }
  // The failed attempt left the file as it was.
  EXPECT_TRUE(g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR));
}

}  // namespace
}  // namespace ostrel::platform
