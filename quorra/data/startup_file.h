#pragma once
// "startup.sta" in the program folder: what the program needs before any preference set is
// known, and the start-up defaults of the settings the files carry.
#include <cstdint>

#include "data/data_folder.h"

namespace quorra {

struct BufferRecord;
struct ScanSettings;
struct WindowComposition;

extern int32_t g_showNoEnvList;     // do not offer the list of preference sets at start-up
extern int32_t g_allowDualScreens;  // the desktop may span two screens

// Data folders of the spectroscopy windows and their recent-file lists, most recent first.
extern DataFolder g_ivDataFolder;
extern DataFolder g_ecDataFolder;
inline constexpr int kFileHistoryCount = 4;
inline constexpr int kFileHistoryPathSize = 260;
extern char g_ivFileHistory[kFileHistoryCount][kFileHistoryPathSize];
extern char g_ecFileHistory[kFileHistoryCount][kFileHistoryPathSize];

// 1 when the file cannot be created, else 0. The buffer table is not used.
int SaveStartupFile(BufferRecord** table, const ScanSettings& settings, const WindowComposition& compositions,
                    const char* drive, const char* directory);
// 0 after "last_entry", 1 when the file cannot be opened, 2 when it ends before. With basicsOnly
// "ShowNoEnvList" and the spectroscopy folders and histories are left alone.
int LoadStartupFile(BufferRecord** table, ScanSettings& settings, WindowComposition& compositions, const char* drive,
                    const char* directory, bool basicsOnly);

// The start-up defaults of the live settings, then copies of them into the three mode banks.
void InitSettingsDefaults();

// Splits a folder path into its drive ("C:" or empty) and directory (with its trailing separator;
// a file-name part is dropped).
void SplitDataFolder(const char* path, DataFolder& folder);

}  // namespace quorra
