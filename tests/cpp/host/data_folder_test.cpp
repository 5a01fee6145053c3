#include "data_folder.hpp"

#include <gtest/gtest.h>

namespace ostrel::platform {
namespace {

TEST(DataFolder, NamedAfterTheIdentifierInsideTheBase) {
  EXPECT_EQ(data_folder_path("/home/u/.local/share", "org.example.app"),
            "/home/u/.local/share/org.example.app");
  EXPECT_EQ(data_folder_path("/data/", "org.example.app"), "/data/org.example.app");
}

TEST(DataFolder, NoFolderForAnUnusableBaseOrIdentifier) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "org.example.app"}, {"/data", ""},   {"/data", "a/b"},
      {"/data", "a\\b"},       {"/data", ".."}, {"/data", "."},
  };
  for (const auto& [base, id] : cases) EXPECT_FALSE(data_folder_path(base, id)) << base << id;
}

}  // namespace
}  // namespace ostrel::platform
