#pragma once
// Where the program remembers itself on the machine: the per-user profile (company key
// "Veltrane Corp", section "quorra2002" with "InitialDir", section "Recent File List") and the
// machine-wide "InitialDir". Both are INI files through QSettings; the machine-wide one falls back
// to a file in the user's configuration folder when the system folder is not writable, so a
// normal user is never asked for administrator rights.
#include <QString>

namespace quorra {

inline constexpr const char* kProfileSection = "quorra2002";
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr const char* kInitialDirKey = "InitialDir";
inline constexpr const char* kMachineKeyText = "Software\\Veltrane\\Tarvix\\5";
inline constexpr const char* kStartupFileName = "startup.sta";

// Per-user profile values.
QString GetProfileString(const QString& section, const QString& key, const QString& fallback = {});
void WriteProfileString(const QString& section, const QString& key, const QString& value);

// Machine-wide "InitialDir": 0 with at most 255 characters and a terminating zero in out
// (at least 256 bytes), -1 when the key does not exist, -2 when it holds no value.
int ReadInitialDirFromRegistry(char* out);
// 0 written; -1 neither the machine-wide file nor its fall-back can be written; -2 the value did
// not reach the file. The shell's WriteInitialDirToRegistry adds the message.
int WriteInitialDirToRegistryFile(const char* text);

// Ends a folder with one '/'.
QString WithTrailingSeparator(const QString& folder);
// True when the folder holds the start-up file (found case-insensitively).
bool IsProgramFolder(const QString& folder);

// The program folder of a start, with its trailing '/'. A start that opens or prints a data file
// or comes from an automation client takes the profile value; a plain start takes the working
// folder. On Linux a program is often started from elsewhere, so a folder without a start-up file
// gives way to the profile value, then the machine-wide value, then the default program folder
// that the build lays out beside the executable. When none holds a start-up file the working
// folder is kept and start-up reports the missing file.
QString LocateProgramFolder(const QString& workingFolder, const QString& executableFolder);

// The default program folder that the build lays out, relative to the executable's folder.
QString DefaultProgramFolder(const QString& executableFolder);

}  // namespace quorra
