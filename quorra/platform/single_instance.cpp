/*
 * Passes one request and one reply over each local socket connection, both encoded with
 * QDataStream. On the sending side Exchange blocks until the reply is complete or a wait fails. On
 * the running side OnConnection and OnReadable work from the event loop: they decode the request,
 * call the matching handler, reply and hang up. Both sides must agree on field order and stream
 * version.
 */
#include "platform/single_instance.h"

#include <unistd.h>

#include <QByteArray>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace quorra {

namespace {

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// OnReadable reads these fields in the same order. The path "ab" makes 13 bytes: 1 for the
// request, 4 for the code, 4 for the length and 4 for the text in UTF-16.
QByteArray EncodeRequest(InstanceRequest what, int code, const QString& path)
{
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(kStreamVersion);
  out << static_cast<quint8>(what) << static_cast<qint32>(code) << path;
  return bytes;
}

// Sends one request and reads its reply: a title for Title, a 32-bit result for the others.
bool Exchange(const QString& name, InstanceRequest what, int code, const QString& path, int timeoutMs, QString* title,
              qint32* result)
{
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(EncodeRequest(what, code, path));
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  QDataStream in(&socket);
  in.setVersion(kStreamVersion);
  for (;;) {
    // A reply can arrive in pieces. With 2 of 4 bytes there, the commit fails and puts them back,
    // and the next round reads from the start once more data has come.
    in.startTransaction();
    if (what == InstanceRequest::Title) {
      QString t;
      in >> t;
      if (in.commitTransaction()) {
        *title = t;
        return true;
      }
    } else {
      qint32 r = 0;
      in >> r;
      if (in.commitTransaction()) {
        *result = r;
        return true;
      }
    }
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  }
}

}  // namespace

QString DefaultInstanceName()
{
  const QByteArray over = qgetenv("QUORRA_INSTANCE_NAME");
  if (!over.isEmpty()) return QString::fromLocal8Bit(over);
  return QStringLiteral("quorra-%1").arg(static_cast<qulonglong>(getuid()));
}

std::unique_ptr<QLocalServer> ListenUnlessAnswered(const QString& name)
{
  // A copy that answers owns the name. Listening would take the socket file over (the server
  // binds beside it and renames), so ask first; a file nobody answers on is a left-over.
  {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) return nullptr;
  }
  QLocalServer::removeServer(name);
  auto server = std::make_unique<QLocalServer>();
  // Takes effect only when set before listen.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name)) return nullptr;
  return server;
}

InstanceServer::InstanceServer(Handlers handlers) : m_handlers(std::move(handlers)) {}

InstanceServer::~InstanceServer()
{
  Close();
}

bool InstanceServer::Listen(const QString& name)
{
  // A server of our own still listening would answer the probe, and the name would look taken.
  Close();
  m_server = ListenUnlessAnswered(name);
  if (!m_server) return false;
  QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { OnConnection(); });
  return true;
}

void InstanceServer::Close()
{
  if (m_server) {
    m_server->close();
    m_server.reset();
  }
}

void InstanceServer::OnConnection()
{
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { OnReadable(socket); });
    // Bytes that came in before readyRead was connected might raise no further signal.
    if (socket->bytesAvailable() > 0) OnReadable(socket);
  }
}

void InstanceServer::OnReadable(QLocalSocket* socket)
{
  QDataStream in(socket);
  in.setVersion(kStreamVersion);
  in.startTransaction();
  quint8 what = 0;
  qint32 code = 0;
  QString path;
  in >> what >> code >> path;
  // An incomplete request is rolled back and read again at the next readyRead.
  if (!in.commitTransaction()) return;

  QByteArray reply;
  QDataStream out(&reply, QIODevice::WriteOnly);
  out.setVersion(kStreamVersion);
  switch (static_cast<InstanceRequest>(what)) {
    case InstanceRequest::Title:
      out << (m_handlers.title ? m_handlers.title() : QString());
      break;
    case InstanceRequest::HandOver:
      out << qint32(1);
      if (m_handlers.handOver) {
        auto handOver = m_handlers.handOver;
        // The server is the timer's context, so a hand-over still waiting is dropped when Close
        // destroys it.
        QTimer::singleShot(0, m_server.get(), [handOver, code, path] { handOver(code, path); });
      }
      break;
    case InstanceRequest::Raise:
      out << qint32(1);
      if (m_handlers.raise) m_handlers.raise();
      break;
    case InstanceRequest::RaiseDataBuffers:
      out << qint32(m_handlers.raiseDataBuffers && m_handlers.raiseDataBuffers() ? 1 : 0);
      break;
    default:
      // An unknown request gets 0, which SendHandOver and SendRaise turn into false.
      out << qint32(0);
      break;
  }
  socket->write(reply);
  socket->flush();
  // Closes once the unsent bytes are out. The disconnected signal may fire right here; deleteLater
  // keeps the socket alive until control returns to the event loop.
  socket->disconnectFromServer();
}

std::optional<QString> QueryRunningTitle(const QString& name, int timeoutMs)
{
  QString title;
  // An empty title still counts as an answer; only a failed exchange gives nullopt.
  if (!Exchange(name, InstanceRequest::Title, 0, {}, timeoutMs, &title, nullptr)) return std::nullopt;
  return title;
}

bool SendHandOver(const QString& name, int code, const QString& path, int timeoutMs)
{
  qint32 result = 0;
  return Exchange(name, InstanceRequest::HandOver, code, path, timeoutMs, nullptr, &result) && result == 1;
}

// The request must not be Title: Exchange would then write through the null title pointer.
bool SendRaise(const QString& name, InstanceRequest what, int timeoutMs)
{
  qint32 result = 0;
  return Exchange(name, what, 0, {}, timeoutMs, nullptr, &result) && result == 1;
}

}  // namespace quorra
