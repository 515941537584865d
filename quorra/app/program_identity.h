#pragma once
// The program's identity on the machine: the remembered program folder, the one-time ReadMe after
// an installation and the check for the script host.
#include <QString>
#include <QStringList>

namespace quorra {

inline constexpr const char* kReadMeFolder = "Readme Files/";
inline constexpr const char* kFirstReadMe = "FirstReadMe.htm";
inline constexpr const char* kReadMe = "ReadMe.htm";
inline constexpr const char* kScriptHostProgram = "quorra-wscript";

// Records "InitialDir" for the user; 0, or -1 / -2 after showing why it failed.
int WriteInitialDirToRegistry(const char* text);
// At the program's end: the program folder and the Data Buffers window's recent files into the
// per-user profile, then the program folder into the machine-wide record. A profile that cannot be
// written is said once, with the file and the system's reason.
void RememberProgramAtExit();

// After a completed run: "FirstReadMe.htm" becomes "ReadMe.htm", so the page is shown once.
void RenameReadMe();
// The ReadMe page to show at this start, or empty when there is none.
QString FirstReadMePath();

// Non-zero when the script host is found beside the program or on the search path; otherwise
// shows where to get it and returns 0.
int CheckScriptHost();
// The same, looking for the host in `folders` (the program's own folder for CheckScriptHost) and
// then on the search path.
int CheckScriptHostIn(const QStringList& folders);

// The maker's web page and support mail link, settings of the profile with these defaults.
QString MakerWebPage();
QString MakerSupportMail();

}  // namespace quorra
