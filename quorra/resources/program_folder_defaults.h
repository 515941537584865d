#pragma once
// The default program folder a fresh machine starts from: the settings folders and the start-up,
// controller definition (the simulated controller), microscope definition, scanner calibration,
// preference and layout files of a first start, each written by the program's own writer, the
// reference of the script members ("Tarvix5VBS.htm", written afresh each time), and the files
// delivered as they are (the update server's "Update.ini", and the help contents page "Tarvix5.htm",
// written afresh each time; in the source tree resources/program/, which the build copies beside
// the program as "program_folder_files").
#include <string>

namespace quorra {

// Writes the folders and files below `folder` (which must end with its separator) and copies every
// file of the folder `deliveredFiles` into it; with `keepExisting` a file that is already there is
// left as it is. Resets the program's records and settings to their start-up defaults on the way.
// True when every file could be written (false too when `deliveredFiles` does not exist).
bool WriteDefaultProgramFolder(const std::string& folder, bool keepExisting, const std::string& deliveredFiles);

// The profiles the live spectroscopy pages take by default in each microscope mode ("Plots/"),
// and the pages' settings files in the default preference set, so that a first start finds them.
// Profiles are read back through g_programFolder, which must point at `folder`.
bool WriteDefaultSpectroscopyFiles(const std::string& folder, bool keepExisting);

}  // namespace quorra
