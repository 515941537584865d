#pragma once
// The main window's bar as the program delivers it: the menu bar with its menus, the tool bars and
// the information bar "B1". Bands the program addresses by name: "B1", "VIEW", "HELP", "MEV",
// "MSC", "MDE", "MCO", "MST", "MFL", "MOD", "SysCustomize"; "Menu" is the menu bar itself.
#include <vector>

#include "platform/tool_band_types.h"

namespace quorra {

struct BarBand {
  const char* name;
  BandKind kind;
  const char* caption;
};

struct BarTool {
  const char* band;
  int id;
  const char* caption;
  ToolKind kind;
  const char* subBand;  // SubMenu tools: the band they open
  bool beginGroup;
};

const std::vector<BarBand>& MainBarBands();
const std::vector<BarTool>& MainBarTools();

// The customisation band holds the commands that no other menu or bar of the template offers (the
// spectroscopy pages, profile editors, cell and pulse scripts, the second AC-mode tool), so that
// every command of the dispatcher can be reached.
inline constexpr const char* kCustomizeBand = "SysCustomize";
inline constexpr int kCustomizeMenuTool = 117;  // the menu bar's entry that opens it
const std::vector<BarTool>& CustomizeBandTools();

}  // namespace quorra
