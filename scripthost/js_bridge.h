#pragma once
// The ".js" engine of the script host: QJSEngine with `new ActiveXObject("Tarvix")` giving an
// object whose property reads, writes and method calls go to the program's automation object,
// `new ActiveXObject("Scripting.Dictionary")` and "Scripting.FileSystemObject" giving the objects
// the ".vbs" engine has, Enumerator and VBArray to walk their collections, and a WScript object.
#include <map>
#include <memory>

#include <QJSValue>
#include <QObject>

#include "host_session.h"
#include "scripting/vbscript/vbs_value.h"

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

  // The objects every script may create (and WScript.Arguments), by id: created, asked whether a
  // member is a method, read, written, called and walked as For Each walks them.
  Q_INVOKABLE int createStandard(const QString& progId);
  Q_INVOKABLE int argumentsObject();
  Q_INVOKABLE QString objKind(int id, const QString& name) const;
  Q_INVOKABLE QJSValue objGet(int id, const QString& name);
  Q_INVOKABLE void objPut(int id, const QString& name, const QJSValue& value);
  Q_INVOKABLE QJSValue objCall(int id, const QString& name, const QJSValue& args);
  // "d.Item(k) = v": the member `name` (empty: the default one) written with its arguments.
  Q_INVOKABLE void objPutItem(int id, const QString& name, const QJSValue& args, const QJSValue& value);
  Q_INVOKABLE QJSValue objItems(int id);

  bool quitRequested() const { return quit_; }
  int exitCode() const { return exitCode_; }

 private:
  automation::AutomationClient* Client(int id);
  automation::Value ToWire(const QJSValue& value) const;
  QJSValue FromWire(const automation::Value& value) const;
  bool Failed(const automation::Reply& reply);
  vbs::ScriptObject* Object(int id);
  int Register(const std::shared_ptr<vbs::ScriptObject>& object);
  vbs::Value ToScript(const QJSValue& value);
  QJSValue FromScript(const vbs::Value& value);
  void Throw(const vbs::ScriptError& error);

  QJSEngine& engine_;
  HostSettings settings_;
  HostConsole& console_;
  std::map<int, std::shared_ptr<automation::AutomationClient>> clients_;
  std::map<int, std::shared_ptr<vbs::ScriptObject>> objects_;
  std::map<const vbs::ScriptObject*, int> objectIds_;
  int nextId_ = 1;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace quorra::scripthost
