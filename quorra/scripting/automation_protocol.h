#pragma once
// The automation wire protocol: how a script host reaches the automation object "Tarvix" of the
// running program.
//
// Endpoint: a local (Unix-domain) socket, never TCP, in a folder only this user can enter
// ($XDG_RUNTIME_DIR, else the temporary folder, then "quorra-automation-<uid>", mode 0700); the
// socket file is "<instance name>.automation" (the instance name of platform/single_instance.h,
// so QUORRA_INSTANCE_NAME separates copies), mode 0600. The server also refuses a peer whose uid
// differs from its own. Each connection is one automation object; closing it releases the object.
//
// Framing: every message is a 32-bit little-endian byte count followed by that many bytes, written
// with QDataStream (Qt 6.0 format, little-endian, floats as 32-bit where the type is Single).
// Request:  quint8 kind (1 get, 2 put, 3 call), qint32 dispatch id (0: find by name), QString name,
//           quint32 count, count x Value.
// Reply:    qint32 status (0 or an AutomationError), QString error text, Value result,
//           quint32 count, count x Value: the arguments after the call; by-reference arguments
//           carry what the member wrote, the others come back Empty.
// Value:    quint8 VarType, then by type: Short qint16, Long qint32, Single float, Double double,
//           String QString, Boolean quint8 (0/1), Byte quint8, Array quint32 n + n elements
//           (elements are never arrays); Empty and Missing carry nothing.
// A put of a property carries its value as the one argument; a get carries none.
#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

class QIODevice;

namespace quorra::automation {

// The automation types of the dispatch boundary. Missing is an omitted optional argument (the
// error value a Variant argument holds when the script left it out).
enum class VarType : quint8 {
  Empty = 0,
  Missing = 1,
  Short = 2,
  Long = 3,
  Single = 4,
  Double = 5,
  String = 6,
  Boolean = 7,
  Byte = 8,
  Array = 9,
};

struct Value {
  VarType type = VarType::Empty;
  double number = 0;         // Short, Long, Single, Double, Byte; Boolean as 1 or 0
  QString text;              // String
  std::vector<Value> array;  // Array

  static Value MakeShort(int16_t v) { return {VarType::Short, double(v), {}, {}}; }
  static Value MakeLong(int32_t v) { return {VarType::Long, double(v), {}, {}}; }
  static Value MakeSingle(float v) { return {VarType::Single, double(v), {}, {}}; }
  static Value MakeDouble(double v) { return {VarType::Double, v, {}, {}}; }
  static Value MakeBool(bool v) { return {VarType::Boolean, v ? 1.0 : 0.0, {}, {}}; }
  static Value MakeByte(uint8_t v) { return {VarType::Byte, double(v), {}, {}}; }
  static Value MakeString(const QString& v) { return {VarType::String, 0, v, {}}; }
  static Value MakeMissing() { return {VarType::Missing, 0, {}, {}}; }
  static Value MakeArray(std::vector<Value> v) { return {VarType::Array, 0, {}, std::move(v)}; }

  bool IsNumeric() const;
  // A number out of a Variant as the members read it: Single, Double and Long give their value,
  // Short and Boolean their 16-bit signed value (true is -1), Byte its value, anything else 0.
  double AsNumber() const;

  friend bool operator==(const Value&, const Value&) = default;
};

enum class Kind : quint8 { Get = 1, Put = 2, Call = 3 };

// Reply statuses, after the automation error codes a late-bound call can end with.
enum AutomationError : int32_t {
  kOk = 0,
  kUnknownName = -1,     // no member of that name or dispatch id
  kMemberNotFound = -2,  // a get of a method, a put of a method or a call of a property
  kBadParamCount = -3,   // wrong number of arguments; the member was not called
  kTypeMismatch = -4,    // an argument cannot be converted to its declared type
  kMalformed = -5,       // the request could not be read
  kNotServed = -6,       // the member has no implementation in this program
  kOutOfMemory = -7,     // a result could not be allocated
  kOverflow = -8,        // a number its declared type cannot hold (NaN and the infinities too)
  kNoConnection = -100,  // client side: no program answered or the connection broke
};

struct Request {
  Kind kind = Kind::Call;
  int32_t dispId = 0;
  QString name;
  std::vector<Value> args;
};

struct Reply {
  int32_t status = kOk;
  QString error;
  Value result;
  std::vector<Value> args;
};

// Largest message either side accepts (a 1024 x 1024 buffer as an array of Variants fits).
inline constexpr uint32_t kMaxMessageBytes = 64u << 20;

QByteArray EncodeRequest(const Request& request);
QByteArray EncodeReply(const Reply& reply);
// Decoding a message body (without its byte count); nothing when it is malformed.
std::optional<Request> DecodeRequest(const QByteArray& body);
std::optional<Reply> DecodeReply(const QByteArray& body);

// Frames a body with its byte count.
QByteArray Frame(const QByteArray& body);
// Takes one whole message body off the front of `pending`; nothing while it is incomplete.
// `tooLarge` is set when the announced size exceeds kMaxMessageBytes (the peer is then dropped).
std::optional<QByteArray> TakeFrame(QByteArray& pending, bool* tooLarge);

// The folder private to this user that holds the endpoint: created 0700 when missing; an existing
// one must be a real folder owned by this user (its mode is then narrowed to 0700). Empty when no
// such folder can be had.
QString PrivateEndpointFolder();
// The full socket path of the automation endpoint of the instance `instanceName` (empty: the
// default instance name); empty when the private folder cannot be had.
QString AutomationEndpointPath(const QString& instanceName = {});

}  // namespace quorra::automation
