#pragma once
// The program's identity on the machine: the remembered program folder, the text hand-off to the
// clipboard, the one-time ReadMe after an installation and the check for the script host.
#include <QString>
#include <QStringList>

#include "platform/window_handle.h"

namespace quorra {

inline constexpr const char* kReadMeFolder = "Readme Files/";
inline constexpr const char* kFirstReadMe = "FirstReadMe.htm";
inline constexpr const char* kReadMe = "ReadMe.htm";
inline constexpr const char* kScriptHostProgram = "quorra-wscript";

// Records "InitialDir" for the user; 0, or -1 / -2 after showing why it failed.
int WriteInitialDirToRegistry(const char* text);

// 1 when the text is on the clipboard as plain text; 0 for an empty text or without a clipboard.
int CopyTextToClipboard(const char* text, WindowHandle owner);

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

// The framework's plain message box: caption the application title, no owner.
int ShowFrameworkMessage(const char* text, bool systemModal = false);

}  // namespace quorra
