#include "data/data_folder.h"

#include <cctype>

#include "platform/message_boxes.h"

namespace quorra {

DataFolder g_dataFolder = {};

void FixDriveLetter()
{
    char* drive = g_dataFolder.drive;
    if (drive[0] == '\\' && drive[1] == ':') {
        drive[1] = '\\';
    } else if (std::isalpha(static_cast<unsigned char>(drive[0])) && drive[1] != ':') {
        drive[1] = ':';
        ShowWarning(nullptr, "Inconsistency in drive letter detected and fixed");
    }
    drive[2] = '\0';
}

}  // namespace quorra
