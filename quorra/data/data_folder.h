#pragma once
// The folder image data are saved to and loaded from, as a drive part and a directory part.
#include <string>

namespace quorra {

struct DataFolder {
  char drive[5];
  char directory[255];
};
extern DataFolder g_dataFolder;

// Repairs the drive part: a backslash followed by a colon becomes two backslashes (a network
// path); a letter not followed by a colon gets the colon, with a message. The drive is then cut
// after two characters.
void FixDriveLetter();

// The data folder as one path (drive and directory joined), ending with its separator.
std::string DataFolderPath();

// `folder`, or the data folder when it is empty: where a window's file dialog starts before the
// window has a folder of its own.
inline std::string FolderOrDataFolder(const std::string& folder)
{
  return folder.empty() ? DataFolderPath() : folder;
}

// The folder a preference set that names no data folder saves to: the user's documents folder, or
// the home folder when there is none; never the program's folder, nor the folder the program was
// started in. Ends with a separator.
std::string UserDataFolder();

}  // namespace quorra
