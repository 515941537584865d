#pragma once
// What a click on an entry of a file-list menu does: switch the scanner calibration, load a
// desktop, a colour table or run a script. Window work of other parts goes through FileListHooks;
// an empty entry means the window is not there and its work is skipped.
#include <functional>
#include <string>
#include <vector>

namespace quorra {

struct FileListHooks {
    // The live spectroscopy page of a slot (0 point spectroscopy, 1 electrochemistry) clamps its
    // parameters to the new scanner; true when it adjusted any.
    std::function<bool(int slot)> clampSpectroscopyParameters;
    // The live point-spectroscopy page and its recorder refresh themselves when visible.
    std::function<void()> refreshSpectroscopyPage;
    // The colour editor: save the table when it was changed; whether it is visible; redraw it.
    std::function<void()> saveChangedColorTable;
    std::function<bool()> colorEditorVisible;
    std::function<void()> redrawColorEditor;
    // The AC-mode window reports its controller connected.
    std::function<bool()> acModeConnected;
    // The viewer frame of a slot exists and is not in compact view.
    std::function<bool(int slot)> plotMenuShown;
    // The viewer frame of a slot replaces the profile items of its "Mode" menu by `names`,
    // numbered from `firstId`, and checks the one equal to its page's profile name.
    std::function<void(int slot, const std::vector<std::string>& names, int firstId)> fillPlotMenu;
    // The main window rebuilds its file-list menus and takes the focus.
    std::function<void()> buildFolderMenus;
    std::function<void()> focusMainWindow;
};

FileListHooks& FileListWindowHooks();

// The texts of the adjustment warning after a scanner switch, from ClampScanAreasToRange's mask.
std::string ScannerAdjustmentText(int mask);

// Scanner calibration entry: `caption` names the file, `extension` is the entry's name ("STM" or
// "AFM").
void SelectScannerCalibration(const char* caption, const char* extension);
// Desktop entry: loads "<caption>.des" from the program folder.
void SelectDesktop(const char* caption);
// Colour table entry: does nothing while no colour table is current.
void SelectColorTable(const char* caption);
// Script entry: does nothing while no script is current.
void SelectScript(const char* caption);

// The profile lists of the two live viewers, each only while its frame shows its menu.
void BuildPlotMenu();

}  // namespace quorra
