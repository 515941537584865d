/*
 * Turns requests and replies into message bytes and back, cuts whole messages out of a byte
 * stream, and works out where the endpoint's socket file goes. On the way out a body is encoded
 * and then framed; on the way in TakeFrame cuts off one body, which is then decoded. Each reader
 * takes fields in exactly the order its writer puts them, so a change to one needs the same change
 * in the other. Decoding gives nothing at the first fault, never a half-filled message.
 */
#include "scripting/automation_protocol.h"

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QtEndian>

#include "platform/single_instance.h"

namespace quorra::automation {

// Goes by the type alone, so a String of digits is not numeric. This tells a real zero from the 0
// that AsNumber gives for types without a number.
bool Value::IsNumeric() const
{
  switch (type) {
    case VarType::Short:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Boolean:
    case VarType::Byte:
      return true;
    default:
      return false;
  }
}

double Value::AsNumber() const
{
  switch (type) {
    case VarType::Single:
    case VarType::Double:
    case VarType::Long:
    case VarType::Byte:
      return number;
    case VarType::Short:
      // Keeps the low 16 bits as a signed value: a Short whose number field holds 40000 reads as
      // -25536.
      return double(int16_t(int32_t(number)));
    case VarType::Boolean:
      return number != 0 ? -1.0 : 0.0;
    default:
      return 0.0;
  }
}

namespace {

// Pinned so that ends built with different Qt releases still agree on the bytes.
constexpr QDataStream::Version kWireVersion = QDataStream::Qt_6_0;
constexpr int kMaxArrayDepth = 1;

void SetUpStream(QDataStream& s)
{
  s.setVersion(kWireVersion);
  s.setByteOrder(QDataStream::LittleEndian);
}

// The casts do not check ranges, so each number must already fit its type. An array of two Shorts
// takes 11 bytes: type 1, count 4, then twice 3.
void WriteValue(QDataStream& out, const Value& v)
{
  out << quint8(v.type);
  switch (v.type) {
    case VarType::Short:
      out << qint16(v.number);
      break;
    case VarType::Long:
      out << qint32(v.number);
      break;
    case VarType::Single:
      // Under the stream's usual double precision a float would go out as 8 bytes. The switch back
      // keeps Doubles that follow at full width.
      out.setFloatingPointPrecision(QDataStream::SinglePrecision);
      out << float(v.number);
      out.setFloatingPointPrecision(QDataStream::DoublePrecision);
      break;
    case VarType::Double:
      out << v.number;
      break;
    case VarType::String:
      out << v.text;
      break;
    case VarType::Boolean:
      out << quint8(v.number != 0 ? 1 : 0);
      break;
    case VarType::Byte:
      out << quint8(v.number);
      break;
    case VarType::Array:
      out << quint32(v.array.size());
      for (const Value& e : v.array) WriteValue(out, e);
      break;
    case VarType::Empty:
    case VarType::Missing:
      break;
  }
}

bool ReadValue(QDataStream& in, Value& v, int depth)
{
  quint8 type = 0;
  in >> type;
  // Checked before the cast to VarType; this relies on Array staying the highest value.
  if (in.status() != QDataStream::Ok || type > quint8(VarType::Array)) return false;
  v = Value{};
  v.type = VarType(type);
  switch (v.type) {
    case VarType::Short: {
      qint16 x = 0;
      in >> x;
      v.number = x;
      break;
    }
    case VarType::Long: {
      qint32 x = 0;
      in >> x;
      v.number = x;
      break;
    }
    case VarType::Single: {
      float x = 0;
      in.setFloatingPointPrecision(QDataStream::SinglePrecision);
      in >> x;
      in.setFloatingPointPrecision(QDataStream::DoublePrecision);
      v.number = x;
      break;
    }
    case VarType::Double:
      in >> v.number;
      break;
    case VarType::String:
      in >> v.text;
      break;
    case VarType::Boolean: {
      quint8 x = 0;
      in >> x;
      v.number = x ? 1 : 0;
      break;
    }
    case VarType::Byte: {
      quint8 x = 0;
      in >> x;
      v.number = x;
      break;
    }
    case VarType::Array: {
      // Top-level values are read at depth 0 and elements at depth 1, so an array within an array
      // ends the decoding here, which also bounds the recursion.
      if (depth >= kMaxArrayDepth) return false;
      quint32 n = 0;
      in >> n;
      // Each element takes at least its type byte: a count larger than what is left is a lie.
      if (in.status() != QDataStream::Ok || n > quint64(in.device()->bytesAvailable())) return false;
      v.array.resize(n);
      for (Value& e : v.array)
        if (!ReadValue(in, e, depth + 1)) return false;
      break;
    }
    case VarType::Empty:
    case VarType::Missing:
      break;
  }
  // One check covers the payload reads above, because QDataStream keeps its first error.
  return in.status() == QDataStream::Ok;
}

void WriteValues(QDataStream& out, const std::vector<Value>& values)
{
  out << quint32(values.size());
  for (const Value& v : values) WriteValue(out, v);
}

bool ReadValues(QDataStream& in, std::vector<Value>& values)
{
  quint32 n = 0;
  in >> n;
  // The same bound as for array elements, applied before the resize allocates: with 10 bytes left,
  // a count of 11 is refused.
  if (in.status() != QDataStream::Ok || n > quint64(in.device()->bytesAvailable())) return false;
  values.resize(n);
  for (Value& v : values)
    if (!ReadValue(in, v, 0)) return false;
  return true;
}

}  // namespace

QByteArray EncodeRequest(const Request& request)
{
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  SetUpStream(out);
  out << quint8(request.kind) << qint32(request.dispId) << request.name;
  WriteValues(out, request.args);
  return bytes;
}

QByteArray EncodeReply(const Reply& reply)
{
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  SetUpStream(out);
  out << qint32(reply.status) << reply.error;
  WriteValue(out, reply.result);
  WriteValues(out, reply.args);
  return bytes;
}

std::optional<Request> DecodeRequest(const QByteArray& body)
{
  QDataStream in(body);
  SetUpStream(in);
  Request r;
  quint8 kind = 0;
  qint32 id = 0;
  in >> kind >> id >> r.name;
  if (in.status() != QDataStream::Ok || kind < quint8(Kind::Get) || kind > quint8(Kind::Call)) return std::nullopt;
  r.kind = Kind(kind);
  r.dispId = id;
  // Bytes left over after the last argument also make the request malformed.
  if (!ReadValues(in, r.args) || !in.atEnd()) return std::nullopt;
  return r;
}

std::optional<Reply> DecodeReply(const QByteArray& body)
{
  QDataStream in(body);
  SetUpStream(in);
  Reply r;
  qint32 status = 0;
  in >> status >> r.error;
  if (in.status() != QDataStream::Ok) return std::nullopt;
  r.status = status;
  if (!ReadValue(in, r.result, 0) || !ReadValues(in, r.args) || !in.atEnd()) return std::nullopt;
  return r;
}

QByteArray Frame(const QByteArray& body)
{
  QByteArray framed(4, '\0');
  qToLittleEndian<quint32>(quint32(body.size()), framed.data());
  framed += body;
  return framed;
}

// While a message is incomplete `pending` stays untouched, so the caller can append more and try
// again. With 12 bytes pending and a count of 5, 9 are removed and 3 stay for the next message. An
// oversized count is not removed either, so the stream cannot continue past it.
std::optional<QByteArray> TakeFrame(QByteArray& pending, bool* tooLarge)
{
  if (tooLarge) *tooLarge = false;
  if (pending.size() < 4) return std::nullopt;
  const quint32 n = qFromLittleEndian<quint32>(pending.constData());
  if (n > kMaxMessageBytes) {
    if (tooLarge) *tooLarge = true;
    return std::nullopt;
  }
  if (quint64(pending.size()) < 4ull + n) return std::nullopt;
  QByteArray body = pending.mid(4, qsizetype(n));
  pending.remove(0, qsizetype(4 + n));
  return body;
}

QString PrivateEndpointFolder()
{
  QByteArray base = qgetenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (base.isEmpty() || stat(base.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) base = QDir::tempPath().toLocal8Bit();
  // The user id keeps users who share the temporary folder apart.
  const QByteArray folder = base + "/quorra-automation-" + QByteArray::number(qulonglong(getuid()));
  if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return {};
  // Whoever made the folder, it must be ours and a real folder, never a link planted by another
  // user; lstat does not follow links.
  if (lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  // Comes after the lstat check because chmod follows links.
  if ((st.st_mode & 0777) != 0700 && chmod(folder.constData(), 0700) != 0) return {};
  return QString::fromLocal8Bit(folder);
}

QString AutomationEndpointPath(const QString& instanceName)
{
  const QString folder = PrivateEndpointFolder();
  if (folder.isEmpty()) return {};
  QString name = instanceName.isEmpty() ? DefaultInstanceName() : instanceName;
  // A slash would point into a subfolder: "a/b" becomes "a_b.automation" in the private folder.
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  return folder + QLatin1Char('/') + name + QStringLiteral(".automation");
}

}  // namespace quorra::automation
