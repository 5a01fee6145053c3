/*
 * Checks the fixed defaults that main_window_settings gives the main window, for whatever title it
 * is passed. Each test builds a fresh WindowSettings and reads its fields, so the tests share no
 * state.
 */
#include "window_settings.hpp"

#include <gtest/gtest.h>

namespace ostrel::config {
namespace {

TEST(WindowSettings, TheMainWindowAsTheHostOpensIt) {
  const WindowSettings w = main_window_settings("The Ostrel Dictionary");
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.created_at_start);
  // start_address is a variant, so its alternative is asserted first; std::get on the wrong
  // alternative would throw instead of reporting a failed check.
  ASSERT_TRUE(std::holds_alternative<AppPath>(w.start_address));
  EXPECT_EQ(std::get<AppPath>(w.start_address).path, "index.html");
  EXPECT_TRUE(std::get<AppPath>(w.start_address).path.is_relative());
  EXPECT_EQ(w.title, "The Ostrel Dictionary");
  EXPECT_EQ(w.width, 800.0);
  EXPECT_EQ(w.height, 600.0);
  EXPECT_FALSE(w.centred);
  EXPECT_FALSE(w.left.has_value());
  EXPECT_FALSE(w.top.has_value());
}

TEST(WindowSettings, CanBeResizedWithoutLimitMaximisedMinimisedAndClosed) {
  const WindowSettings w = main_window_settings("t");
  EXPECT_TRUE(w.resizable);
  EXPECT_TRUE(w.maximisable);
  EXPECT_TRUE(w.minimisable);
  EXPECT_TRUE(w.closable);
  // The four size limits are checked together: the check fails if any one of them converts to
  // true.
  EXPECT_FALSE(w.min_width || w.min_height || w.max_width || w.max_height);
  EXPECT_FALSE(w.keep_inside_work_area.has_value());
  EXPECT_TRUE(w.system_frame);
  EXPECT_TRUE(w.shadow);
  EXPECT_FALSE(w.hidden_from_taskbar);
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.maximised);
  EXPECT_FALSE(w.full_screen);
}

// What keeps local storage, and so the user's saved words, between runs.
TEST(WindowSettings, KeepsThePagesStorageFromOneRunToTheNext) {
  const WindowSettings w = main_window_settings("t");
  EXPECT_FALSE(w.private_browsing);
  EXPECT_FALSE(w.secure_scheme);
  EXPECT_FALSE(w.data_folder.has_value());
  EXPECT_FALSE(w.zoom_keys);
  EXPECT_FALSE(w.scripts_disabled);
  EXPECT_FALSE(w.developer_tools.has_value());
  EXPECT_FALSE(w.parent_label.has_value());
}

// The caller's string is changed after the call. The check passes only if the settings hold a
// title of their own, not a view of the caller's buffer.
TEST(WindowSettings, TheTitleIsACopyOfItsOwn) {
  std::string name = "The Ostrel Dictionary";
  const WindowSettings w = main_window_settings(name);
  name[0] = 'X';
  EXPECT_EQ(w.title, "The Ostrel Dictionary");
}

}  // namespace
}  // namespace ostrel::config
