#pragma once
// The link between a running copy of the program and a second start: a local socket that only
// the same user can reach. The running copy answers with its main window title (so a second
// start can tell which kind of copy runs), takes a data file handed over with its code (2 open,
// 1 print) and path, and raises its main window or its "Data Buffers" window on request.
#include <functional>
#include <memory>
#include <optional>

#include <QString>

class QLocalServer;
class QLocalSocket;

namespace quorra {

inline constexpr int kHandOverPrint = 1;
inline constexpr int kHandOverOpen = 2;

enum class InstanceRequest : unsigned char { Title = 1, HandOver = 2, Raise = 3, RaiseDataBuffers = 4 };

// A server listening at `name` (a name or a full socket path) for this user only; nothing when a
// running copy answers there (its socket is left alone) or listening fails. A socket file nobody
// answers on is a left-over and is replaced.
std::unique_ptr<QLocalServer> ListenUnlessAnswered(const QString& name);

// The socket name of this user's running copy. QUORRA_INSTANCE_NAME replaces it, so that tests
// and a second program folder can run beside an operator's copy.
QString DefaultInstanceName();

class InstanceServer {
 public:
  struct Handlers {
    std::function<QString()> title;
    // Runs from the event loop after the sender has been answered, so that a box the running
    // copy shows never holds the second start.
    std::function<void(int code, const QString& path)> handOver;
    std::function<void()> raise;
    // Returns whether a "Data Buffers" window exists.
    std::function<bool()> raiseDataBuffers;
  };

  explicit InstanceServer(Handlers handlers);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Starts listening; a socket left behind by a copy that ended abnormally is removed.
  bool Listen(const QString& name);
  void Close();

 private:
  void OnConnection();
  void OnReadable(QLocalSocket* socket);

  Handlers m_handlers;
  std::unique_ptr<QLocalServer> m_server;
};

// Second-start side; each call blocks up to timeoutMs.
// The running copy's title, or nothing when no copy answers.
std::optional<QString> QueryRunningTitle(const QString& name, int timeoutMs = 3000);
// True when the running copy received the file.
bool SendHandOver(const QString& name, int code, const QString& path, int timeoutMs = 3000);
// True when the running copy answered; for RaiseDataBuffers, when its "Data Buffers" window exists.
bool SendRaise(const QString& name, InstanceRequest what, int timeoutMs = 3000);

}  // namespace quorra
