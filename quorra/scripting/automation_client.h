#pragma once
// The script host's side of the automation object "Tarvix": one connection to the running program
// is one object. Calls block until the program answers (a member that shows a dialog keeps the
// script waiting, as a script expects). No event loop is needed. See automation_protocol.h for the
// wire format and the endpoint.
//
//   AutomationClient t;
//   if (!t.ConnectOrStart(AutomationClient::ProgramBesideHost())) ...;
//   t.Put("BufferName", Value::MakeString("x"));
//   Reply r = t.Get("CurrentBuffer");            // r.status == kOk, r.result a Short
//   std::vector<Value> args{Value::MakeArray({})};
//   r = t.Call("GetBufferData", args);           // args[0] now holds the samples
#include <memory>

#include <QString>
#include <QStringList>

#include "scripting/automation_protocol.h"

class QLocalSocket;

namespace quorra::automation {

class AutomationClient {
 public:
  AutomationClient();
  ~AutomationClient();
  AutomationClient(const AutomationClient&) = delete;
  AutomationClient& operator=(const AutomationClient&) = delete;

  // Connects to the running program's endpoint (see AutomationEndpointPath; empty: the default).
  bool Connect(const QString& endpoint = {}, int timeoutMs = 2000);
  // Connects, or, when no program answers, starts `program` with the automation switch and
  // keeps trying for `retryMs` (a program's start-up takes a while).
  bool ConnectOrStart(const QString& program, int retryMs = 30000, const QString& endpoint = {});
  bool IsConnected() const;
  void Disconnect();

  // "quorra" beside the running executable.
  static QString ProgramBesideHost();

  // One request; a broken connection gives kNoConnection. `args` receives the by-reference
  // outputs the member wrote (arguments passed by value are left as they were).
  Reply Invoke(Kind kind, const QString& name, std::vector<Value>& args, int32_t dispId = 0);
  Reply Get(const QString& name);
  Reply Put(const QString& name, const Value& value);
  Reply Call(const QString& name, std::vector<Value>& args);
  Reply CallId(int32_t dispId, std::vector<Value>& args);

 private:
  std::unique_ptr<QLocalSocket> m_socket;
  QByteArray m_pending;
};

}  // namespace quorra::automation
