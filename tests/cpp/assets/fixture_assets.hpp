// The table embedded from the test fixture export (fixture/), by the same
// build step that embeds out/.
#pragma once

#include "assets/asset_table.hpp"

namespace ostrel::assets::fixture {

[[nodiscard]] AssetTable embedded_asset_table();

}  // namespace ostrel::assets::fixture
