#include "scripting/automation_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include "scripting/script_process.h"

namespace quorra::automation {

AutomationClient::AutomationClient() = default;
AutomationClient::~AutomationClient()
{
  Disconnect();
}

bool AutomationClient::Connect(const QString& endpoint, int timeoutMs)
{
  Disconnect();
  const QString path = endpoint.isEmpty() ? AutomationEndpointPath() : endpoint;
  if (path.isEmpty()) return false;
  auto socket = std::make_unique<QLocalSocket>();
  socket->connectToServer(path);
  if (!socket->waitForConnected(timeoutMs)) return false;
  m_socket = std::move(socket);
  m_pending.clear();
  return true;
}

bool AutomationClient::ConnectOrStart(const QString& program, int retryMs, const QString& endpoint)
{
  if (Connect(endpoint, 1000)) return true;
  // Started detached with an argument list, never through a shell; the program outlives the script.
  qint64 pid = 0;
  if (!QProcess::startDetached(program, {QStringLiteral("-Automation")}, QString(), &pid)) return false;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < retryMs) {
    if (Connect(endpoint, 1000)) return true;
    // A program that has ended never answers (without a display it ends at once); one last
    // try finds an endpoint it may have served before it went.
    if (ProcessHasEnded(pid)) return Connect(endpoint, 1000);
    QThread::msleep(250);
  }
  return false;
}

bool AutomationClient::IsConnected() const
{
  return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

void AutomationClient::Disconnect()
{
  if (m_socket) {
    m_socket->disconnectFromServer();
    m_socket.reset();
  }
  m_pending.clear();
}

QString AutomationClient::ProgramBesideHost()
{
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorra"));
}

Reply AutomationClient::Invoke(Kind kind, const QString& name, std::vector<Value>& args, int32_t dispId)
{
  Reply broken;
  broken.status = kNoConnection;
  broken.error = QStringLiteral("The program does not answer.");
  if (!IsConnected()) return broken;
  Request request{kind, dispId, name, args};
  m_socket->write(Frame(EncodeRequest(request)));
  while (m_socket->bytesToWrite() > 0)
    if (!m_socket->waitForBytesWritten(-1)) return broken;
  for (;;) {
    bool tooLarge = false;
    if (std::optional<QByteArray> body = TakeFrame(m_pending, &tooLarge)) {
      std::optional<Reply> reply = DecodeReply(*body);
      if (!reply) return broken;
      // By-reference outputs come back in place; the others were sent as Empty.
      for (size_t i = 0; i < reply->args.size() && i < args.size(); ++i)
        if (reply->args[i].type != VarType::Empty) args[i] = std::move(reply->args[i]);
      reply->args.clear();
      return *reply;
    }
    if (tooLarge) return broken;
    // A member may keep a dialog open as long as the user likes: no time limit here.
    if (!m_socket->waitForReadyRead(-1)) return broken;
    m_pending += m_socket->readAll();
  }
}

Reply AutomationClient::Get(const QString& name)
{
  std::vector<Value> none;
  return Invoke(Kind::Get, name, none);
}

Reply AutomationClient::Put(const QString& name, const Value& value)
{
  std::vector<Value> one{value};
  return Invoke(Kind::Put, name, one);
}

Reply AutomationClient::Call(const QString& name, std::vector<Value>& args)
{
  return Invoke(Kind::Call, name, args);
}

Reply AutomationClient::CallId(int32_t dispId, std::vector<Value>& args)
{
  return Invoke(Kind::Call, QString(), args, dispId);
}

}  // namespace quorra::automation
