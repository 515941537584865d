#pragma once
// The program's automation endpoint (see automation_protocol.h): a local socket in a folder private
// to the user, served on the UI thread; each connection is one automation object. A connection
// from another user is closed before anything is read.
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "scripting/script_ticker.h"

class QLocalServer;
class QLocalSocket;

namespace quorra::automation {

class AutomationObject;

class AutomationServer : public QObject, public ScriptResumeListener {
 public:
  explicit AutomationServer(QObject* parent = nullptr);
  ~AutomationServer() override;

  // Listens at `endpoint` (empty: AutomationEndpointPath()); see ListenUnlessAnswered.
  bool Listen(const QString& endpoint = {});
  void Close();
  QString EndpointPath() const { return m_path; }
  int ConnectionCount() const { return int(m_connections.size()); }

  // The last suspend of the script was lifted: held answers go out.
  void ScriptResumed() override;

 private:
  struct Connection;
  void OnNewConnection();
  void OnReadable(Connection* connection);
  void Drop(Connection* connection);
  Connection* Find(quint64 id) const;
  // Sends the held answer of connection `id`, if it still exists, and serves what the script
  // sent meanwhile.
  void ReleaseHeld(quint64 id);

  std::unique_ptr<QLocalServer> m_server;
  QString m_path;
  std::vector<std::unique_ptr<Connection>> m_connections;
  quint64 m_lastId = 0;
};

// Whether the peer of a connected local socket runs as this process's user.
bool PeerIsSameUser(const QLocalSocket& socket);

// The program's one endpoint, started at start-up (also by an automation client's start).
void StartAutomationEndpoint();
void StopAutomationEndpoint();

}  // namespace quorra::automation
