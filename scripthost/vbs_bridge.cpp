/*
 * Carries a VBScript program's calls to the running program over an automation connection.
 * RunVbsSource decodes the source and runs it in an interpreter that asks VbsHost for its objects.
 * A TarvixObject sends member reads, writes and calls through its client: arguments go out through
 * ToWire and results come back through FromWire. A refused reply becomes a ScriptError, and one
 * that leaves the interpreter is shown by RunVbsSource. Message and input boxes share one
 * connection, kept in boxes_.
 */
#include "vbs_bridge.h"

#include <cstring>

#include <QThread>

#include "scripting/member_table.h"
#include "scripting/vbscript/vbs_text.h"

namespace quorra::scripthost {

QString TextOfScript(const std::string& s)
{
  const std::u16string units = vbs::Units(s);
  // QString copies the units here, so the result outlives the local buffer. Passing the size keeps
  // embedded zero characters.
  return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

std::string ScriptTextOf(const QString& s)
{
  return vbs::FromUnits(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
}

// A refused automation call as the error a script would see.
vbs::ScriptError ReplyError(const automation::Reply& reply)
{
  // Stays 440 for a status without a case below; the message text comes from the reply either way.
  int number = 440;  // automation error
  switch (reply.status) {
    case automation::kUnknownName:
    case automation::kMemberNotFound:
    case automation::kNotServed:
      number = 438;
      break;
    case automation::kBadParamCount:
      number = 450;
      break;
    case automation::kTypeMismatch:
      number = 13;
      break;
    case automation::kOutOfMemory:
      number = 7;
      break;
    case automation::kOverflow:
      number = 6;
      break;
    case automation::kNoConnection:
      number = 462;
      break;
    default:
      break;
  }
  return vbs::ScriptError(number, ScriptTextOf(ReplyErrorText(reply)));
}

namespace vbs_bridge_detail {

QString Text(const std::string& s)
{
  return TextOfScript(s);
}
std::string Bytes(const QString& s)
{
  return ScriptTextOf(s);
}

}  // namespace vbs_bridge_detail

using namespace vbs_bridge_detail;

automation::Value ToWire(const vbs::Value& value)
{
  using automation::Value;
  switch (value.type()) {
    // Empty and Null both go out as a default Value, so the program can't tell them apart.
    case vbs::Type::Empty:
    case vbs::Type::Null:
      return {};
    case vbs::Type::Boolean:
      return Value::MakeBool(value.AsBool());
    case vbs::Type::Byte:
      return Value::MakeByte(uint8_t(value.AsInt()));
    case vbs::Type::Integer:
      return Value::MakeShort(int16_t(value.AsInt()));
    case vbs::Type::Single:
      return Value::MakeSingle(float(value.AsDoubleRaw()));
    case vbs::Type::Long:
      return Value::MakeLong(value.AsInt());
    case vbs::Type::Double:
    // Currency and Date travel as plain doubles, so their script type is lost on the way.
    case vbs::Type::Currency:
    case vbs::Type::Date:
      return Value::MakeDouble(value.AsDoubleRaw());
    case vbs::Type::String:
      return Value::MakeString(Text(value.AsString()));
    case vbs::Type::Array: {
      // The automation arrays are one-dimensional and hold no arrays of their own.
      std::vector<Value> items;
      items.reserve(value.AsArray()->items.size());
      // A nested array is replaced by an empty value rather than dropped, so later items keep
      // their index: (1, Array(2), 3) is sent as 1, empty, 3.
      for (const vbs::Value& item : value.AsArray()->items) items.push_back(item.IsArray() ? Value() : ToWire(item));
      return Value::MakeArray(std::move(items));
    }
    case vbs::Type::Object:
      // An object goes to the program as its default value (a File as its path).
      return ToWire(vbs::ValueOf(value));
  }
  throw vbs::ScriptError(13, "Type mismatch");
}

// Numbers of each width arrive in the one field value.number; the type tag alone picks the script
// type, so a Short 5 becomes an Integer 5. Arrays convert item by item through recursion.
vbs::Value FromWire(const automation::Value& value)
{
  using automation::VarType;
  switch (value.type) {
    case VarType::Byte:
      return vbs::Value::Byte(uint8_t(value.number));
    case VarType::Short:
      return vbs::Value::Integer(int32_t(value.number));
    case VarType::Long:
      return vbs::Value::Long(int32_t(value.number));
    case VarType::Single:
      return vbs::Value::Single(value.number);
    case VarType::Double:
      return vbs::Value::Double(value.number);
    case VarType::Boolean:
      return vbs::Value::Boolean(value.number != 0);
    case VarType::String:
      return vbs::Value::String(Bytes(value.text));
    case VarType::Array: {
      std::vector<vbs::Value> items;
      items.reserve(value.array.size());
      for (const automation::Value& item : value.array) items.push_back(FromWire(item));
      return vbs::Value::ArrayOf(std::move(items));
    }
    default:
      return {};
  }
}

// The member table decides the request: a known property is read with Get and takes no arguments,
// while methods and names missing from the table go out as a call, leaving the program to refuse
// them.
vbs::Value TarvixObject::Call(const std::string& name, std::vector<vbs::Value>& args)
{
  const QString member = Text(name);
  const automation::MemberInfo* info = automation::MemberByName(member);
  automation::Reply reply;
  if (info && info->property) {
    if (!args.empty()) throw vbs::ScriptError(450, "Wrong number of arguments or invalid property assignment");
    reply = client_->Get(member);
  } else {
    std::vector<automation::Value> wire;
    wire.reserve(args.size());
    for (const vbs::Value& a : args) wire.push_back(ToWire(a));
    // The client receives `wire` itself, and its elements are read again below for the
    // by-reference arguments.
    reply = client_->Call(member, wire);
    // Only the arguments the member takes by reference are written back into the script's variables.
    const size_t declared = info ? std::strlen(info->args) : 0;
    // info->args has one character per declared argument, so the `declared` bound keeps the index
    // inside it. With two declared and three passed, the third is never written back; for an
    // unknown member none is.
    for (size_t i = 0; i < args.size() && i < wire.size() && i < declared; ++i) {
      if (automation::IsByReference(info->args[i])) args[i] = FromWire(wire[i]);
    }
  }
  if (reply.status != automation::kOk) throw ReplyError(reply);
  return FromWire(reply.result);
}

void TarvixObject::Put(const std::string& name, const vbs::Value& value)
{
  const automation::Reply reply = client_->Put(Text(name), ToWire(value));
  if (reply.status != automation::kOk) throw ReplyError(reply);
}

std::shared_ptr<vbs::ScriptObject> VbsHost::CreateObject(const std::string& progId)
{
  return TarvixObjectOf(progId, settings_);
}

// The running program only: none is started for GetObject.
std::shared_ptr<vbs::ScriptObject> VbsHost::GetObject(const std::string& progId)
{
  // Changes a copy, so later CreateObject calls still have the program's path.
  HostSettings running = settings_;
  running.program.clear();
  return TarvixObjectOf(progId, running);
}

std::shared_ptr<vbs::ScriptObject> VbsHost::TarvixObjectOf(const std::string& progId, const HostSettings& settings)
{
  // Case is ignored, so "tarvix" matches too.
  if (!vbs::EqualsNoCase(progId, "Tarvix")) return nullptr;
  auto client = ConnectTarvix(settings);
  if (!client) return nullptr;
  auto object = std::make_shared<TarvixObject>(std::move(client));
  // The first object made, through CreateObject or GetObject, is kept for the boxes. This shared
  // reference holds its connection even after the script lets the object go.
  if (!boxes_) boxes_ = object;
  return object;
}

void VbsHost::Echo(const std::string& line)
{
  console_.Echo(Text(line));
}

// Connects only when a box is needed before the script has made an object. The reference stays
// valid while the host lives, since boxes_ isn't replaced once set.
TarvixObject& VbsHost::BoxObject()
{
  if (!boxes_) {
    auto client = ConnectTarvix(settings_);
    if (!client) throw vbs::ScriptError(429, "ActiveX component can't create object");
    boxes_ = std::make_shared<TarvixObject>(std::move(client));
  }
  return *boxes_;
}

vbs::Value VbsHost::MsgBox(std::vector<vbs::Value>& args)
{
  return BoxObject().Call("MsgBox", args);
}

vbs::Value VbsHost::InputBox(std::vector<vbs::Value>& args)
{
  return BoxObject().Call("InputBox", args);
}

void VbsHost::Sleep(int milliseconds)
{
  QThread::msleep(unsigned(milliseconds));
}

std::vector<std::string> VbsHost::Arguments()
{
  std::vector<std::string> out;
  for (const QString& a : settings_.arguments) out.push_back(Bytes(a));
  return out;
}

int RunVbsSource(const QByteArray& source, const QString& path, const HostSettings& settings, HostConsole& console)
{
  // Declared before the interpreter, which is given a reference to it, so it is destroyed after
  // it.
  VbsHost host(settings, console);
  vbs::Interpreter interpreter(host);
  try {
    // A script saved as UTF-8 (as the Script Editor saves) is read so; other text is 8-bit, in the code page.
    const std::string_view bytes(source.constData(), size_t(source.size()));
    return interpreter.Run(vbs::IsUtf8Text(bytes) ? vbs::FromUtf8(bytes) : vbs::FromCodePage(bytes), Bytes(path));
  } catch (const vbs::ScriptError& e) {
    console.ShowError(QStringLiteral("%1(%2) error %3: %4").arg(path).arg(e.line).arg(e.number).arg(Text(e.what())));
    return 1;
  }
}

}  // namespace quorra::scripthost
