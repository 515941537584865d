#pragma once
// The ".js" engine of the script host: QJSEngine with `new ActiveXObject("Tarvix")` giving an
// object whose property reads, writes and method calls go to the program's automation object,
// and a WScript object with Echo, Sleep and Quit.
#include <QJSValue>
#include <QObject>

#include <map>
#include <memory>

#include "host_session.h"

class QJSEngine;

namespace quorra::scripthost {

// What the script's objects call; reached from the prelude script only.
class JsHost : public QObject {
  Q_OBJECT
 public:
  JsHost(QJSEngine& engine, const HostSettings& settings, HostConsole& console);

  // A new connection for ActiveXObject; its id, or -1 after a thrown error.
  Q_INVOKABLE int create(const QString& progId);
  // "method" for the members called with arguments, else "property".
  Q_INVOKABLE QString kind(const QString& name) const;
  Q_INVOKABLE QJSValue get(int id, const QString& name);
  Q_INVOKABLE void put(int id, const QString& name, const QJSValue& value);
  // `args` is the JS array of the call; arrays passed where the member writes by reference are
  // filled in place.
  Q_INVOKABLE QJSValue call(int id, const QString& name, const QJSValue& args);
  Q_INVOKABLE void echo(const QString& line);
  Q_INVOKABLE void sleep(int milliseconds);
  Q_INVOKABLE void quit(int code);

  bool quitRequested() const { return quit_; }
  int exitCode() const { return exitCode_; }

 private:
  automation::AutomationClient* Client(int id);
  automation::Value ToWire(const QJSValue& value) const;
  QJSValue FromWire(const automation::Value& value) const;
  bool Failed(const automation::Reply& reply);

  QJSEngine& engine_;
  HostSettings settings_;
  HostConsole& console_;
  std::map<int, std::shared_ptr<automation::AutomationClient>> clients_;
  int nextId_ = 1;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace quorra::scripthost
