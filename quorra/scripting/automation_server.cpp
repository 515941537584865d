#include "scripting/automation_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include "platform/single_instance.h"
#include "scripting/automation_object.h"
#include "scripting/automation_protocol.h"

namespace quorra::automation {

struct AutomationServer::Connection {
  quint64 id = 0;  // names the connection to work deferred past the moment it may be dropped
  QPointer<QLocalSocket> socket;
  QByteArray pending;
  AutomationObject object;
  bool busy = false;                // a member of this object runs (it may run a dialog's event loop)
  QByteArray heldReply;             // the answer of a call that suspended the script, not yet sent
  bool heldWhileSuspended = false;  // released by the script's resumption, else by a timer
  bool dropped = false;
};

bool PeerIsSameUser(const QLocalSocket& socket)
{
  const qintptr fd = socket.socketDescriptor();
  if (fd < 0) return false;
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == getuid();
}

AutomationServer::AutomationServer(QObject* parent) : QObject(parent) {}

AutomationServer::~AutomationServer()
{
  Close();
}

bool AutomationServer::Listen(const QString& endpoint)
{
  Close();
  const QString path = endpoint.isEmpty() ? AutomationEndpointPath() : endpoint;
  if (path.isEmpty()) return false;
  m_server = ListenUnlessAnswered(path);
  if (!m_server) return false;
  // The folder already keeps others out; the socket itself is read-write for its owner only.
  chmod(QFile::encodeName(path).constData(), 0600);
  m_path = path;
  ScriptTicker::Instance().SetResumeListener(this);
  connect(m_server.get(), &QLocalServer::newConnection, this, [this] { OnNewConnection(); });
  return true;
}

void AutomationServer::Close()
{
  ScriptTicker& ticker = ScriptTicker::Instance();
  if (m_server) ticker.SetResumeListener(nullptr);
  for (auto& c : m_connections) {
    c->dropped = true;
    if (c->socket) {
      c->socket->disconnect(this);
      c->socket->abort();
      c->socket->deleteLater();
    }
  }
  m_connections.clear();
  if (m_server) {
    m_server->close();
    m_server.reset();
    QLocalServer::removeServer(m_path);
  }
  m_path.clear();
}

void AutomationServer::OnNewConnection()
{
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    if (!PeerIsSameUser(*socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->id = ++m_lastId;
    connection->socket = socket;
    Connection* c = connection.get();
    m_connections.push_back(std::move(connection));
    connect(socket, &QLocalSocket::readyRead, this, [this, c] { OnReadable(c); });
    connect(socket, &QLocalSocket::disconnected, this, [this, c] { Drop(c); });
    if (socket->bytesAvailable() > 0) OnReadable(c);
  }
}

void AutomationServer::OnReadable(Connection* c)
{
  // A member showing a dialog runs an event loop; this object's next request waits for it.
  if (c->busy || c->dropped || !c->socket || !c->heldReply.isEmpty()) return;
  c->busy = true;
  for (;;) {
    if (c->dropped || !c->socket) break;
    c->pending += c->socket->readAll();
    bool tooLarge = false;
    std::optional<QByteArray> body = TakeFrame(c->pending, &tooLarge);
    if (tooLarge) {
      c->socket->abort();
      break;
    }
    if (!body) break;
    Reply reply;
    if (std::optional<Request> request = DecodeRequest(*body)) {
      reply = c->object.Dispatch(*request);
    } else {
      reply.status = kMalformed;
      reply.error = QStringLiteral("Malformed request");
    }
    if (c->dropped || !c->socket) break;
    int holdMs = 0;
    const AutomationObject::Hold hold = c->object.TakeHoldRequest(&holdMs);
    if ((hold == AutomationObject::Hold::WhileSuspended && ScriptTicker::Instance().Suspended()) ||
        hold == AutomationObject::Hold::ForTime) {
      // The script waits in this call; later requests stay queued behind it.
      c->heldReply = Frame(EncodeReply(reply));
      c->heldWhileSuspended = hold == AutomationObject::Hold::WhileSuspended;
      if (hold == AutomationObject::Hold::ForTime)
        QTimer::singleShot(holdMs, this, [this, id = c->id] { ReleaseHeld(id); });
      break;
    }
    c->socket->write(Frame(EncodeReply(reply)));
    c->socket->flush();
  }
  c->busy = false;
  if (c->dropped) Drop(c);
}

void AutomationServer::Drop(Connection* c)
{
  // A member still running for this object finishes first; its connection goes afterwards.
  c->dropped = true;
  if (c->busy) return;
  for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
    if (it->get() != c) continue;
    if (c->socket) {
      c->socket->disconnect(this);
      c->socket->deleteLater();
    }
    m_connections.erase(it);
    return;
  }
}

AutomationServer::Connection* AutomationServer::Find(quint64 id) const
{
  for (const auto& c : m_connections)
    if (c->id == id) return c.get();
  return nullptr;
}

void AutomationServer::ScriptResumed()
{
  // Releasing one answer can drop its connection (a host that was killed meanwhile), so the
  // waiting connections are named first and looked up again one by one.
  std::vector<quint64> waiting;
  for (auto& c : m_connections)
    if (!c->heldReply.isEmpty() && c->heldWhileSuspended) waiting.push_back(c->id);
  for (quint64 id : waiting) ReleaseHeld(id);
}

void AutomationServer::ReleaseHeld(quint64 id)
{
  // The answer of a connection that is gone went with it.
  Connection* c = Find(id);
  if (!c || c->heldReply.isEmpty()) return;
  // Writing to a host that has ended reports the broken connection at once, which drops the
  // connection; while busy the drop only marks it, and it is completed here afterwards.
  const bool wasBusy = std::exchange(c->busy, true);
  if (c->socket && !c->dropped) {
    c->socket->write(c->heldReply);
    c->socket->flush();
  }
  c->heldReply.clear();
  c->busy = wasBusy;
  if (c->dropped) {
    if (!wasBusy) Drop(c);
    return;
  }
  // Requests that arrived meanwhile are served from the event loop, never inside the caller.
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        if (Connection* waiting = Find(id)) OnReadable(waiting);
      },
      Qt::QueuedConnection);
}

namespace {
AutomationServer* g_endpoint = nullptr;
}

void StartAutomationEndpoint()
{
  if (!g_endpoint) g_endpoint = new AutomationServer();
  g_endpoint->Listen();
}

void StopAutomationEndpoint()
{
  delete g_endpoint;
  g_endpoint = nullptr;
}

}  // namespace quorra::automation
