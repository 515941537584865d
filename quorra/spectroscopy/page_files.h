#pragma once
// Moving a spectroscopy page's data between the page and files: opening with the dialog or a
// given name, saving with or without asking, the transfer beside image data files, the settings
// saved at program end and the switch to another profile. All of them use the data files of
// spectroscopy_data_file.h; the windows only show what these operations change.
#include <string>

#include "platform/window_handle.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Per page kind (0 point spectroscopy, 1 electrochemistry) the folder, with its separator, of the
// last data file opened or saved through a dialog; every viewer of the kind shares it.
inline constexpr int kLastFolderSize = 256;
extern char g_spectroscopyLastFolder[2][kLastFolderSize];

// The default profile of a page kind in a microscope mode ('A' AFM, else STM): "STM " or "AFM "
// followed by "IV spectroscopy" (point spectroscopy) or "Potentiostat" (electrochemistry).
std::string DefaultProfileName(int kind, char modeLetter);

// ".xt1" or ".xts": the signal-versus-time files beside the page's data files.
const char* RecorderFileExtension(const SpectroscopyPage& page);
// The preference set's folder + the page's profile name + the extension: the page's settings files.
std::string PageSettingsPath(const SpectroscopyPage& page, const char* extension);

// Opens a data file into the page; an empty path asks for one. With bufferIndex 0..25 a
// single-buffer file goes into that buffer, which takes the file's name. A page that is not
// view-only and meets a file of another profile (-4) or scanner (-8) switches the program to
// VIEW mode and loads it again. Returns the loader's result, 1 when the dialog was cancelled.
int OpenPageDataFile(SpectroscopyPage& page, int bufferIndex, const std::string& path, int* selectBuffer,
                     WindowHandle owner);

// The save dialog for buffer b: 0 when a name was chosen (it becomes the buffer's file name and
// the kind's last folder), -1 when cancelled. The dialog asks before a file is replaced, about the
// file the name writes. With `written` the save is made at once: it receives that file, spelt as
// typed where a file of that spelling stands; without, the name is saved later under the buffer's
// name alone.
int AskSaveName(SpectroscopyPage& page, WindowHandle owner, int b, std::string* written = nullptr);

// What SaveData did.
enum class SaveOutcome { Written, NothingToSave, Cancelled, WriteFailed };

// Writes the data file of buffer b, asking for the name with askName or when b has none.
SaveOutcome SavePageData(SpectroscopyPage& page, int b, bool askName, WindowHandle owner);

// Automatic saving off, with the viewer's menu brought up to date.
void AutoSaveOff(SpectroscopyPage& page);

// TransferPageFile's result when the page's data were saved already: nothing was written.
inline constexpr int kNothingToTransfer = 1;

// Saves (modes 1 and 4) or loads (mode 3) the page's data beside an image data file; `path` is
// rewritten to the page's file name (the recorder's after a recorder save). 0 done, a negative
// code when a file could not be read or written, kNothingToTransfer. The undo copy (mode 4) never enters the recent
// files.
int TransferPageFile(SpectroscopyPage& page, int mode, char* path, int pathSize);

// Every buffer takes the live scan settings' default file name; the page then reads its settings
// file from the preference set, and the recorder's. A missing file of the page's profile is
// reported and the default profile of the microscope mode ("STM " or "AFM " followed by
// "IV spectroscopy" or "Potentiostat") is read instead.
void LoadInitialPageFiles(SpectroscopyPage& page);

// At program end: stops the page and writes its settings files (not for a view-only page).
void SavePageEpilog(SpectroscopyPage& page);
// Writes the page's settings form (SaveDataFile without data) to `path`; a failure is said with
// the file and the system's reason. 0 or -1.
int SavePageSettingsOrSay(SpectroscopyPage& page, const std::string& path);

// Switches the page to the named profile: the present settings saved, the new profile's loaded.
// Unsaved curves, which the new profile's settings empty, are only discarded after the operator
// agreed. 0 after switching, -1 when nothing was done.
int SwitchPageProfile(SpectroscopyPage& page, const std::string& name, WindowHandle owner);

}  // namespace quorra
