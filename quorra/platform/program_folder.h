#pragma once
// Where the program remembers itself: the profile (company key "Veltrane Corp", section
// "quorra2002" with "InitialDir", section "Recent File List") and the recorded "InitialDir" that a
// data-file start falls back on. Both are INI files in the user's configuration folder only: a
// value in the system's folder would make every copy and every user on the machine run in the
// folder of whichever copy wrote it last, and a build must change no system file.
#include <string>
#include <vector>

#include <QString>

namespace quorra {

inline constexpr const char* kProfileSection = "quorra2002";
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr const char* kInitialDirKey = "InitialDir";
inline constexpr const char* kMachineKeyText = "Software\\Veltrane\\Tarvix\\5";
inline constexpr const char* kStartupFileName = "startup.sta";

// Per-user profile values.
QString GetProfileString(const QString& section, const QString& key, const QString& fallback = {});
// A value of a settings file ("section/key", as QSettings names it) and the text it takes.
struct SettingsValue {
  QString key;
  QString value;
};
// Writes the values into the per-user profile at once, through the checked write. False when the
// profile cannot be written: it stays as it was, and `failure` (when given) names the file and
// the system's reason (WriteFailureText).
bool WriteProfileValues(const std::vector<SettingsValue>& values, std::string* failure = nullptr);
// One value written as WriteProfileValues writes it.
bool WriteProfileString(const QString& section, const QString& key, const QString& value,
                        std::string* failure = nullptr);
// The file of the per-user profile.
QString ProfileFileName();

// Recorded "InitialDir": 0 with at most 255 characters and a terminating zero in out
// (at least 256 bytes), -1 when the key does not exist, -2 when it holds no value.
int ReadInitialDirFromRegistry(char* out);
// 0 written; -1 the file cannot be written (`failure`, when given, then names the file and the
// system's reason); -2 the value did not reach the file. The shell's WriteInitialDirToRegistry
// adds the message.
int WriteInitialDirToRegistryFile(const char* text, std::string* failure = nullptr);

// Ends a folder with one '/'.
QString WithTrailingSeparator(const QString& folder);
// True when the folder holds the start-up file (found case-insensitively).
bool IsProgramFolder(const QString& folder);

// The program folder of a plain start, with its trailing '/': the working folder. On Linux a
// program is often started from elsewhere, so a folder without a start-up file gives way to the
// program folder beside the executable (the one the build lays out), and only then to the
// remembered values, which name whichever copy ended last. When none holds a start-up file the
// working folder is kept and start-up reports the missing file.
QString LocateProgramFolder(const QString& workingFolder, const QString& executableFolder);

// The program folder of a start by a data file, with its trailing '/': the working folder is wherever
// the file was clicked, so the remembered values come first and then the program folder beside the
// executable, so that a file opens on a fresh install before the program ever ran plainly. Empty
// when none of them holds a start-up file.
QString LocateDataFileProgramFolder(const QString& executableFolder);

// The default program folder that the build lays out, relative to the executable's folder.
QString DefaultProgramFolder(const QString& executableFolder);

}  // namespace quorra
