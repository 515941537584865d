#pragma once
// What a script run needs from its surroundings, shared by the ".vbs" and ".js" engines: where the
// program's automation endpoint is, how to start the program when none answers, and where echoed
// lines and errors go (the terminal, or boxes when the program started the host).
#include <memory>

#include <QString>
#include <QStringList>

#include "scripting/automation_client.h"

namespace quorra::scripthost {

class HostConsole {
 public:
  virtual ~HostConsole() = default;
  virtual void Echo(const QString& line) = 0;
  virtual void ShowError(const QString& text) = 0;
};

struct HostSettings {
  QString endpoint;  // empty: the program's default endpoint
  QString program;   // started with the automation switch when no program answers; empty: never
  int retryMs = 30000;
  QStringList arguments;  // the script's own arguments, after its name (WScript.Arguments)
};

// One connection to the program: one automation object "Tarvix". Null when none can be had.
std::shared_ptr<automation::AutomationClient> ConnectTarvix(const HostSettings& settings);

// The text of a failed automation reply, for the script's error.
QString ReplyErrorText(const automation::Reply& reply);

// Runs a script file by its extension (".vbs" or ".js", in any letter case); the exit code of the
// script (WScript.Quit), 1 after an error, which the console has been shown.
int RunScriptFile(const QString& path, const HostSettings& settings, HostConsole& console);
// The same for a script's text.
int RunVbsSource(const QByteArray& source, const QString& path, const HostSettings& settings, HostConsole& console);
int RunJsSource(const QString& source, const QString& path, const HostSettings& settings, HostConsole& console);

}  // namespace quorra::scripthost
