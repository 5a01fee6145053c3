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

TEST(DataFolder, ARelativeOrEmptyXdgValueIsIgnoredAsIfUnset) {
  struct Case {
    std::optional<std::string_view> value;
    std::string_view home;
    std::optional<std::string> base;
  };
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

}  // namespace
}  // namespace ostrel::platform
