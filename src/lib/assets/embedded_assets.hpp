// The table of the web export, as the build embedded it into this executable.
#pragma once

#include "assets/asset_table.hpp"

namespace ostrel::assets {

// Defined by the generated sources of the `ostrel_embedded_assets` library.
[[nodiscard]] AssetTable embedded_asset_table();

}  // namespace ostrel::assets
