#pragma once
// The five menus of the main bar that list files and folders found on disk: the preference sets,
// the scanner calibrations of the current microscope mode, the desktops, the colour tables and the
// scripts. Each list is worked out here from the program folder and the current names; the main
// window puts the result into its bar. Also the paths of the bar layout files of a preference set.
#include <cstddef>
#include <string>
#include <vector>

namespace quorra {

// First ids of the lists and how many entries the dispatcher recognises in each.
inline constexpr int kPreferenceSetFirstId = 20001;
inline constexpr int kScannerFirstId = 20065;
inline constexpr int kDesktopFirstId = 20129;
inline constexpr int kColorTableFirstId = 20193;
inline constexpr int kScriptFirstId = 20259;

struct FileListTool {
  int id = 0;
  std::string name;     // the bar's key: "ENV1", "ENV", "STM", "AFM", "DESK1", "COLORS1", "SCRIPT1"
  std::string caption;  // 8-bit file-system text
  bool beginGroup = false;
  bool checked = false;
  bool enabled = true;
};

struct FileListMenu {
  const char* band;
  std::vector<FileListTool> tools;  // the fixed entries first, then the listed ones
};

// The five lists in the order "MEV", "MSC", "MDE", "MCO", "MST", built from the program folder,
// buffer 0's mode letter, the view-only state, the high voltage and the current names. Entries
// are in name order (letters compared without case, as the file system of the settings files
// lists them); a list stops at the last id its range has.
std::vector<FileListMenu> BuildFileListMenus();

// The names in a folder below the program folder whose extension (with its dot) matches without
// regard to case; only plain files. In listing order.
std::vector<std::string> ListFolderFiles(const std::string& folder, const char* extension);

// "<program folder>Preferences/<set>/Main53.tb" and ".../Images53.tb".
std::string FormatToolbarLayoutPath(const char* setName);
std::string FormatImagesToolbarLayoutPath(const char* setName);
// "<program folder>MainMaster.tb".
std::string MasterToolbarLayoutPath();

// Profile lists of the live spectroscopy viewers: the first id and one past the last added.
struct PlotMenuRange {
  int first = 10000;
  int end = 10000;
};
extern PlotMenuRange g_spsPlotMenuRange;
extern PlotMenuRange g_ecPlotMenuRange;

// The profiles ("Plots/*.pro" for slot 0, "Plots/*.pec" for slot 1) that the viewer's "Mode" menu
// lists for buffer 0's microscope mode, names without their last four characters.
// acModeConnected: the AC mode is enabled and its controller reports itself connected.
std::vector<std::string> ListPlotProfiles(int slot, bool acModeConnected);

}  // namespace quorra
