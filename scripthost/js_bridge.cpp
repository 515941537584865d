#include "js_bridge.h"

#include <QJSEngine>
#include <QThread>

#include <cmath>
#include <cstring>

#include "scripting/member_table.h"

namespace quorra::scripthost {
namespace js_bridge_detail {

// Defines ActiveXObject and WScript on top of the host object; a Proxy turns every property read,
// write and method call on the object into one automation request.
const char kPrelude[] = R"JS(
(function (host, scriptName, scriptFullName) {
  function ActiveXObject(progId) {
    var id = host.create(String(progId));
    return new Proxy({}, {
      get: function (target, name) {
        if (typeof name !== "string") return undefined;
        if (host.kind(name) === "method")
          return function () { return host.call(id, name, Array.prototype.slice.call(arguments)); };
        return host.get(id, name);
      },
      set: function (target, name, value) {
        host.put(id, String(name), value);
        return true;
      }
    });
  }
  var WScript = {
    Echo: function () { host.echo(Array.prototype.map.call(arguments, String).join(" ")); },
    Sleep: function (ms) { host.sleep(ms); },
    Quit: function (code) { host.quit(code === undefined ? 0 : code); },
    ScriptName: scriptName,
    ScriptFullName: scriptFullName
  };
  return { ActiveXObject: ActiveXObject, WScript: WScript };
})
)JS";

// The script's line an error comes from: errors raised by the object's calls are thrown inside
// the prelude, so the first frame of the stack in the script's own file tells the line.
int ScriptLine(const QJSValue& error, const QString& path) {
  const QStringList frames = error.property(QStringLiteral("stack")).toString().split(QLatin1Char('\n'));
  for (const QString& frame : frames) {
    const int colon = frame.lastIndexOf(QLatin1Char(':'));
    const int at = frame.indexOf(QLatin1Char('@'));
    // The engine names the file as a URL ("file:t.js", "file:///folder/t.js").
    if (at >= 0 && colon > at && !path.isEmpty() && frame.mid(at + 1, colon - at - 1).endsWith(path))
      return frame.mid(colon + 1).toInt();
  }
  return error.property(QStringLiteral("lineNumber")).toInt();
}

}  // namespace js_bridge_detail

JsHost::JsHost(QJSEngine& engine, const HostSettings& settings, HostConsole& console)
    : engine_(engine), settings_(settings), console_(console) {}

int JsHost::create(const QString& progId) {
  if (progId.compare(QLatin1String("Tarvix"), Qt::CaseInsensitive) == 0) {
    if (auto client = ConnectTarvix(settings_)) {
      clients_[nextId_] = std::move(client);
      return nextId_++;
    }
  }
  engine_.throwError(QJSValue::GenericError, QStringLiteral("Automation server can't create object"));
  return -1;
}

QString JsHost::kind(const QString& name) const {
  const automation::MemberInfo* info = automation::MemberByName(name);
  return info && !info->property ? QStringLiteral("method") : QStringLiteral("property");
}

automation::AutomationClient* JsHost::Client(int id) {
  const auto it = clients_.find(id);
  if (it == clients_.end()) {
    engine_.throwError(QJSValue::ReferenceError, QStringLiteral("Object expected"));
    return nullptr;
  }
  return it->second.get();
}

bool JsHost::Failed(const automation::Reply& reply) {
  if (reply.status == automation::kOk) return false;
  engine_.throwError(QJSValue::TypeError, ReplyErrorText(reply));
  return true;
}

automation::Value JsHost::ToWire(const QJSValue& value) const {
  using automation::Value;
  if (value.isBool()) return Value::MakeBool(value.toBool());
  if (value.isNumber()) {
    const double d = value.toNumber();
    if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0) return Value::MakeLong(int32_t(d));
    return Value::MakeDouble(d);
  }
  if (value.isString()) return Value::MakeString(value.toString());
  if (value.isUndefined()) return Value::MakeMissing();
  if (value.isNull()) return {};
  if (value.isArray()) {
    std::vector<Value> items;
    const int n = value.property(QStringLiteral("length")).toInt();
    items.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
      const QJSValue item = value.property(quint32(i));
      items.push_back(item.isArray() ? Value() : ToWire(item));
    }
    return Value::MakeArray(std::move(items));
  }
  return Value::MakeString(value.toString());
}

QJSValue JsHost::FromWire(const automation::Value& value) const {
  using automation::VarType;
  switch (value.type) {
    case VarType::Short:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Byte:
      return QJSValue(value.number);
    case VarType::Boolean:
      return QJSValue(value.number != 0);
    case VarType::String:
      return QJSValue(value.text);
    case VarType::Array: {
      QJSValue array = engine_.newArray(quint32(value.array.size()));
      for (size_t i = 0; i < value.array.size(); ++i) array.setProperty(quint32(i), FromWire(value.array[i]));
      return array;
    }
    default:
      return QJSValue(QJSValue::UndefinedValue);
  }
}

QJSValue JsHost::get(int id, const QString& name) {
  automation::AutomationClient* client = Client(id);
  if (!client) return {};
  const automation::Reply reply = client->Get(name);
  if (Failed(reply)) return {};
  return FromWire(reply.result);
}

void JsHost::put(int id, const QString& name, const QJSValue& value) {
  if (automation::AutomationClient* client = Client(id)) Failed(client->Put(name, ToWire(value)));
}

QJSValue JsHost::call(int id, const QString& name, const QJSValue& args) {
  automation::AutomationClient* client = Client(id);
  if (!client) return {};
  std::vector<automation::Value> wire;
  const int n = args.property(QStringLiteral("length")).toInt();
  for (int i = 0; i < n; ++i) wire.push_back(ToWire(args.property(quint32(i))));
  const automation::Reply reply = client->Call(name, wire);
  if (Failed(reply)) return {};
  // A script's array handed to a by-reference argument receives what the member wrote.
  const automation::MemberInfo* info = automation::MemberByName(name);
  const size_t declared = info ? std::strlen(info->args) : 0;
  for (size_t i = 0; i < declared && i < wire.size() && int(i) < n; ++i) {
    QJSValue target = args.property(quint32(i));
    if (!automation::IsByReference(info->args[i]) || !target.isArray() || wire[i].type != automation::VarType::Array)
      continue;
    target.setProperty(QStringLiteral("length"), 0);
    for (size_t k = 0; k < wire[i].array.size(); ++k) target.setProperty(quint32(k), FromWire(wire[i].array[k]));
  }
  return FromWire(reply.result);
}

void JsHost::echo(const QString& line) { console_.Echo(line); }

void JsHost::sleep(int milliseconds) {
  if (milliseconds > 0) QThread::msleep(unsigned(milliseconds));
}

void JsHost::quit(int code) {
  quit_ = true;
  exitCode_ = code;
  engine_.setInterrupted(true);
}

int RunJsSource(const QString& source, const QString& path, const HostSettings& settings, HostConsole& console) {
  QJSEngine engine;
  JsHost host(engine, settings, console);
  QJSEngine::setObjectOwnership(&host, QJSEngine::CppOwnership);
  const QJSValue prelude = engine.evaluate(QString::fromLatin1(js_bridge_detail::kPrelude));
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const QJSValue globals = prelude.call({engine.newQObject(&host), QJSValue(name), QJSValue(path)});
  engine.globalObject().setProperty(QStringLiteral("ActiveXObject"), globals.property(QStringLiteral("ActiveXObject")));
  engine.globalObject().setProperty(QStringLiteral("WScript"), globals.property(QStringLiteral("WScript")));
  const QJSValue result = engine.evaluate(source, path);
  if (host.quitRequested()) return host.exitCode();
  if (result.isError()) {
    console.ShowError(QStringLiteral("%1(%2) %3").arg(path).arg(js_bridge_detail::ScriptLine(result, path))
                          .arg(result.toString()));
    return 1;
  }
  return 0;
}

}  // namespace quorra::scripthost
