/*
 * Holds the main window's bar as fixed tables, one of bands and one of the tools in them, joined
 * by name. A tool's band names the row it belongs to, and a SubMenu tool's subBand names the band
 * it opens. The ids are the numbers that CommandForTool turns into commands. Each table is built
 * on the first call and then handed out by reference, so the references stay valid for the rest of
 * the run. CustomizeBandTools is a filtered copy of the tool table.
 */
#include "app/main_bar_layout.h"

#include <string_view>

namespace quorra {

const std::vector<BarBand>& MainBarBands()
{
  // Each band of kind Menu is opened by one SubMenu row in MainBarTools. Renaming a band means
  // changing its tool rows as well, letter for letter, or the two tables no longer join.
  static const std::vector<BarBand> bands = {
      {"Menu", BandKind::MenuBar, "Menu"},
      {"MFL", BandKind::Menu, "File"},
      {"VIEW", BandKind::Menu, "View"},
      {"MEV", BandKind::Menu, "Preferences"},
      {"MSC", BandKind::Menu, "Scanner"},
      {"MDE", BandKind::Menu, "Desktop"},
      {"MCO", BandKind::Menu, "Color"},
      {"MST", BandKind::Menu, "Scripts"},
      {"MOD", BandKind::Menu, "Mode"},
      {"HELP", BandKind::Menu, "Help"},
      {"SysCustomize", BandKind::Menu, "Customize"},
      {"Tools", BandKind::ToolBar, "Windows"},
      {"B1", BandKind::ToolBar, "Information"},
  };
  return bands;
}

const std::vector<BarTool>& CustomizeBandTools()
{
  // Runs once and copies the matching rows in table order. The first call may build MainBarTools
  // on the way, so that function must not call back into this one.
  static const std::vector<BarTool> tools = [] {
    std::vector<BarTool> band;
    // The band is a plain character pointer; the string_view makes the comparison go by text
    // instead of by address.
    for (const BarTool& t : MainBarTools())
      if (std::string_view(t.band) == kCustomizeBand) band.push_back(t);
    return band;
  }();
  return tools;
}

const std::vector<BarTool>& MainBarTools()
{
  using K = ToolKind;
  // An id is not unique across bands: 21 stands in "VIEW" and "Tools" for the same command, while
  // 90 and 92 are commands in "VIEW" but text fields in "B1". Find a tool by band and id together.
  // The ids of the "Menu" rows have no case in CommandForTool, as these rows only open a band; a
  // new button needs one there, or it yields None. "MSC" has no row here, and "MEV", "MDE", "MCO"
  // and "MST" hold just their fixed entries, because BuildFileListMenus works out the listed
  // files. The last value starts a new group at its entry, so "MFL" falls into four groups.
  static const std::vector<BarTool> tools = {
      {"Menu", 120, "File", K::SubMenu, "MFL", false},
      {"Menu", 12, "View", K::SubMenu, "VIEW", false},
      {"Menu", 115, "Preferences", K::SubMenu, "MEV", false},
      {"Menu", 118, "Scanner", K::SubMenu, "MSC", false},
      {"Menu", 114, "Desktop", K::SubMenu, "MDE", false},
      {"Menu", 119, "Color", K::SubMenu, "MCO", false},
      {"Menu", 121, "Scripts", K::SubMenu, "MST", false},
      {"Menu", 129, "Mode", K::SubMenu, "MOD", false},
      {"Menu", kCustomizeMenuTool, "Customize", K::SubMenu, kCustomizeBand, false},
      {"Menu", 14, "Help", K::SubMenu, "HELP", false},

      {"MFL", 38, "View", K::Button, nullptr, false},
      {"MFL", 39, "Live", K::Button, nullptr, false},
      {"MFL", 36, "Setup  (Scanner, Controller etc.)", K::Button, nullptr, true},
      {"MFL", 62, "Reload Environment", K::Button, nullptr, false},
      {"MFL", 41, "Reload Desktop", K::Button, nullptr, false},
      {"MFL", 88, "Default Desktop", K::Button, nullptr, false},
      {"MFL", 86, "Run Script", K::Button, nullptr, true},
      {"MFL", 124, "Exit Tarvix", K::Button, nullptr, true},

      {"VIEW", 21, "Data Buffers (Images)", K::Button, nullptr, false},
      {"VIEW", 111, "Buffer Assignment", K::Button, nullptr, false},
      {"VIEW", 20, "Scan && Approach Control", K::Button, nullptr, false},
      {"VIEW", 110, "Servo Control", K::Button, nullptr, false},
      {"VIEW", 17, "Data Rendering", K::Button, nullptr, false},
      {"VIEW", 113, "Filter Toolbox", K::Button, nullptr, false},
      {"VIEW", 18, "Input/Verror Signal Monitor", K::Button, nullptr, false},
      {"VIEW", 19, "Buffer Info", K::Button, nullptr, false},
      {"VIEW", 22, "Bitmap View", K::Button, nullptr, false},
      {"VIEW", 23, "Cross Section Analysis", K::Button, nullptr, false},
      {"VIEW", 40, "Comments", K::Button, nullptr, false},
      {"VIEW", 87, "Script Editor", K::Button, nullptr, false},
      {"VIEW", 4, "Layout Editor", K::Button, nullptr, false},
      {"VIEW", 68, "AC mode control", K::Button, nullptr, false},
      {"VIEW", 69, "Aux IO channels", K::Button, nullptr, false},
      {"VIEW", 25, "Spectroscopy", K::Button, nullptr, true},
      {"VIEW", 31, "EC", K::Button, nullptr, false},
      {"VIEW", 90, "SPS compact && tile windows", K::Button, nullptr, true},
      {"VIEW", 91, "SPS restore && cascade windows", K::Button, nullptr, false},
      {"VIEW", 89, "EC compact && tile windows", K::Button, nullptr, false},
      {"VIEW", 92, "EC restore && cascade windows", K::Button, nullptr, false},

      {"MEV", 35, "Save", K::Button, nullptr, false},
      {"MEV", 34, "Save As...", K::Button, nullptr, false},

      {"MDE", 126, "Save", K::Button, nullptr, false},
      {"MDE", 37, "Save As...", K::Button, nullptr, false},

      {"MCO", 3, "Edit...", K::Button, nullptr, false},

      {"MST", 87, "Edit...", K::Button, nullptr, false},

      {"MOD", 125, "STM", K::Button, nullptr, false},
      {"MOD", 128, "AFM", K::Button, nullptr, false},
      {"MOD", 127, "AC AFM", K::Button, nullptr, false},

      {"HELP", 10, "Contents", K::Button, nullptr, false},
      {"HELP", 83, "Calibration Guide", K::Button, nullptr, false},
      {"HELP", 130, "Homepage", K::Button, nullptr, true},
      {"HELP", 131, "Feedback", K::Button, nullptr, false},
      {"HELP", 132, "Software Update", K::Button, nullptr, false},
      {"HELP", 11, "About", K::Button, nullptr, true},

      {"SysCustomize", 1, "SPS X vs. Y", K::Button, nullptr, false},
      {"SysCustomize", 2, "EC X vs. Y", K::Button, nullptr, false},
      {"SysCustomize", 98, "AC mode control", K::Button, nullptr, false},
      {"SysCustomize", 72, "Modify SPS Profile", K::Button, nullptr, true},
      {"SysCustomize", 82, "Modify EC Profile", K::Button, nullptr, false},
      {"SysCustomize", 61, "EC Cell On/Off", K::Button, nullptr, false},
      {"SysCustomize", 85, "Pulse Script SPS", K::Button, nullptr, true},
      {"SysCustomize", 84, "Pulse Script EC", K::Button, nullptr, false},

      {"Tools", 21, "Data Buffers (Images)", K::Button, nullptr, false},
      {"Tools", 111, "Buffer Assignment", K::Button, nullptr, false},
      {"Tools", 20, "Scan && Approach Control", K::Button, nullptr, false},
      {"Tools", 110, "Servo Control", K::Button, nullptr, false},
      {"Tools", 17, "Data Rendering", K::Button, nullptr, false},
      {"Tools", 65, "Oscilloscope", K::Button, nullptr, false},
      {"Tools", 64, "Cross Section Analysis", K::Button, nullptr, false},
      {"Tools", 25, "SPS", K::Button, nullptr, true},
      {"Tools", 31, "Electrochemitry", K::Button, nullptr, false},

      {"B1", 90, "Info Field", K::Text, nullptr, false},
      {"B1", 92, "Time", K::Text, nullptr, false},
      {"B1", 93, "Enable", K::Button, nullptr, false},
  };
  return tools;
}

}  // namespace quorra
