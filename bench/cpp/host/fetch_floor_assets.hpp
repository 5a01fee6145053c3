// The table of the fetch floor: its page and the program's nine data files.
#pragma once

#include "assets/asset_table.hpp"

namespace ostrel::bench::fetch_floor {

// Defined by the generated sources of the `ostrel_fetch_floor_assets` library.
[[nodiscard]] assets::AssetTable embedded_asset_table();

}  // namespace ostrel::bench::fetch_floor
