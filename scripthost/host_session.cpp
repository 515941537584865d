/*
 * Chooses the engine for a script file and holds what both engines share: the way to the program
 * and the wording of its errors. RunScriptFile reads the file, passes its content with the full
 * path to the engine the extension names, and returns that engine's exit code. ConnectTarvix and
 * ReplyErrorText stand apart from that path, for use while a script runs.
 */
#include "host_session.h"

#include <QFile>
#include <QFileInfo>

#include "platform/file_stream.h"

namespace quorra::scripthost {

std::shared_ptr<automation::AutomationClient> ConnectTarvix(const HostSettings& settings)
{
  auto client = std::make_shared<automation::AutomationClient>();
  // Only a configured program can be started; without one, an endpoint that does not answer ends
  // in a null client.
  const bool connected = settings.program.isEmpty()
                             ? client->Connect(settings.endpoint)
                             : client->ConnectOrStart(settings.program, settings.retryMs, settings.endpoint);
  return connected ? client : nullptr;
}

QString ReplyErrorText(const automation::Reply& reply)
{
  // The reply's own text goes first; the status is put into words only when there is none.
  if (!reply.error.isEmpty()) return reply.error;
  switch (reply.status) {
    case automation::kUnknownName:
    case automation::kMemberNotFound:
    case automation::kNotServed:
      return QStringLiteral("Object doesn't support this property or method");
    case automation::kBadParamCount:
      return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case automation::kTypeMismatch:
      return QStringLiteral("Type mismatch");
    case automation::kOutOfMemory:
      return QStringLiteral("Out of memory");
    case automation::kOverflow:
      return QStringLiteral("Overflow");
    case automation::kNoConnection:
      return QStringLiteral("The connection to the program is lost");
    default:
      return QStringLiteral("Automation error %1").arg(reply.status);
  }
}

int RunScriptFile(const QString& path, const HostSettings& settings, HostConsole& console)
{
  std::string text;
  if (!ReadRegularFile(path.toLocal8Bit().toStdString(), kMostScriptBytes, text)) {
    console.ShowError(QStringLiteral("Can not find script file \"%1\".").arg(path));
    return 1;
  }
  // The VBScript engine gets the bytes as they are, the JScript one the text decoded from UTF-8.
  const QByteArray source = QByteArray::fromStdString(text);
  const QString suffix = QFileInfo(path).suffix().toLower();
  // The script knows itself by its full name, however the host was given it.
  const QString full = QFileInfo(path).absoluteFilePath();
  if (suffix == QLatin1String("vbs")) return RunVbsSource(source, full, settings, console);
  if (suffix == QLatin1String("js")) return RunJsSource(QString::fromUtf8(source), full, settings, console);
  console.ShowError(QStringLiteral("There is no script engine for file extension \".%1\".").arg(suffix));
  return 1;
}

}  // namespace quorra::scripthost
