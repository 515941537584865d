#pragma once
// The folder image data are saved to and loaded from, as a drive part and a directory part.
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

}  // namespace quorra
