/*
 * Turns one automation request into a call of a member's handler and packs the outcome into a
 * reply. Dispatch looks the member up, settles whether the access is a get, a put or a call,
 * converts the arguments to the declared types, and only then runs the handler through a
 * MemberCall. Handlers read their arguments with MemberCall's helpers, which throw NumberOverflow
 * for a number out of range; Dispatch catches it and answers with an overflow status. A handler
 * may also ask for its reply to be held: the wish is kept in the object until TakeHoldRequest
 * fetches it after Dispatch.
 */
#include "scripting/automation_object.h"

#include <array>
#include <cfenv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "platform/ansi_text.h"
#include "scripting/vbscript/vbs_value.h"

namespace quorra::automation {

namespace {

// A plain counter without a lock, so objects must be created and destroyed on one thread.
int g_liveObjects = 0;

// The test is made on the double, before narrowing, because converting a double beyond float's
// range is undefined.
bool FitsSingle(double d)
{
  return std::fabs(d) <= std::numeric_limits<float>::max();  // false for NaN too
}

// No value means that the type or text has no reading as a number, which callers report as a type
// mismatch rather than an overflow.
std::optional<double> NumberOf(const Value& v)
{
  switch (v.type) {
    case VarType::Empty:
      return 0.0;
    case VarType::Short:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Byte:
      return v.number;
    case VarType::Boolean:
      // True counts as -1, as in the script language, so a True passed for an integer arrives as
      // -1.
      return v.number != 0 ? -1.0 : 0.0;
    case VarType::String: {
      // A text reads as a number as the script language reads one ("1,000", "$5", "&H10").
      double d = 0;
      if (vbs::ParseNumber(v.text.toStdString(), d)) return d;
      if (v.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return -1.0;
      if (v.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0.0;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// Integers are rounded half to even, as the automation type conversion does. A number beyond the
// range, NaN and the infinities among them, is refused as an overflow.
std::optional<Value> ToInteger(const Value& v, double low, double high, bool shortType, AutomationError* refusal)
{
  std::optional<double> d = NumberOf(v);
  if (!d) return std::nullopt;
  // Rounding comes before the range test: for a Short, 32767.4 becomes 32767 and passes, 32767.5
  // becomes 32768 and is refused, while -32768.5 becomes -32768 and passes. The half-to-even
  // result (2.5 gives 2, 3.5 gives 4) relies on the default floating-point rounding mode.
  const double r = std::nearbyint(*d);
  if (!(r >= low && r <= high)) {
    *refusal = kOverflow;
    return std::nullopt;
  }
  return shortType ? Value::MakeShort(int16_t(r)) : Value::MakeLong(int32_t(r));
}

QString TextOf(const Value& v)
{
  switch (v.type) {
    case VarType::String:
      return v.text;
    case VarType::Boolean:
      return v.number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Empty:
      return {};
    default:
      // The digit limits hide binary noise: a Double of 0.1 + 0.2 reads "0.3" with 15 digits, and
      // a Single third reads "0.3333333" with 7.
      return QString::number(v.number, 'g', v.type == VarType::Single ? 7 : 15);
  }
}

}  // namespace

void MemberCall::HoldReplyWhileSuspended()
{
  self.m_hold = AutomationObject::Hold::WhileSuspended;
}

void MemberCall::HoldReplyFor(int milliseconds)
{
  self.m_hold = AutomationObject::Hold::ForTime;
  self.m_holdMs = milliseconds;
}

// Reading the request also clears it, so it is reported once. The milliseconds are not reset and
// mean something only when the result is ForTime.
AutomationObject::Hold AutomationObject::TakeHoldRequest(int* milliseconds)
{
  const Hold hold = m_hold;
  if (milliseconds) *milliseconds = m_holdMs;
  m_hold = Hold::None;
  return hold;
}

double MemberCall::Number(const Value& v)
{
  const double d = v.AsNumber();
  if (!std::isfinite(d)) throw NumberOverflow{};
  return d;
}

float MemberCall::SingleNumber(const Value& v)
{
  const double d = v.AsNumber();
  if (!FitsSingle(d)) throw NumberOverflow{};
  return float(d);
}

float MemberCall::SingleSum(float value, float step)
{
  // Added as doubles, so that a sum beyond a Single's range is still finite and can be compared
  // before it is narrowed.
  const double sum = double(value) + double(step);
  if (!FitsSingle(sum)) throw NumberOverflow{};
  return float(sum);
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. Number has already thrown for NaN, which the
// two comparisons below would let through.
double MemberCall::Truncated(const Value& v, double low, double high)
{
  const double whole = std::trunc(Number(v));
  if (whole < low || whole > high) throw NumberOverflow{};
  return whole;
}

// Works on the argument as the script sent it, because the converted one may already be rounded:
// 2.7 sent for a Short arrives as 3, yet truncates to 2 here.
double MemberCall::GivenTruncated(size_t i, double low, double high) const
{
  // The conversion took the given argument: it reads as a number.
  const std::optional<double> given = i < m_given.size() ? NumberOf(m_given[i]) : std::nullopt;
  // An argument that was left out has no sent value, so the converted list decides.
  if (!given) return Truncated(m_args.at(i), low, high);
  const double whole = std::trunc(*given);
  // This path does not go through Number; the negated form also refuses NaN, for which both
  // comparisons are false.
  if (!(whole >= low && whole <= high)) throw NumberOverflow{};
  return whole;
}

std::string MemberCall::Ansi(size_t i) const
{
  return QStringToAnsi(m_args.at(i).text);
}

// The refusal is set to a type mismatch at the start even when the conversion succeeds, so it has
// a meaning only when no value comes back.
std::optional<Value> ConvertTo(char type, const Value& value, AutomationError* refusal)
{
  AutomationError ignored = kTypeMismatch;
  if (!refusal) refusal = &ignored;
  *refusal = kTypeMismatch;
  // Must come before the next test: a Variant takes arrays and the missing-argument value, which
  // the other types refuse.
  if (type == 'v' || type == 'V') return value;
  if (value.type == VarType::Array || value.type == VarType::Missing) return std::nullopt;
  switch (type) {
    case 'h':
      return ToInteger(value, -32768, 32767, true, refusal);
    case 'l':
    case 'L':
      return ToInteger(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), false, refusal);
    case 'f': {
      // NaN and the infinities are out of range of a Single as a number beyond its largest is.
      std::optional<double> d = NumberOf(value);
      if (!d) return std::nullopt;
      if (!FitsSingle(*d)) {
        *refusal = kOverflow;
        return std::nullopt;
      }
      return Value::MakeSingle(float(*d));
    }
    case 'b': {
      std::optional<double> d = NumberOf(value);
      if (!d) return std::nullopt;
      if (!std::isfinite(*d)) {  // refused as by every other number type
        *refusal = kOverflow;
        return std::nullopt;
      }
      // There is no rounding here: 0.4 is True, although it would become 0 as an integer.
      return Value::MakeBool(*d != 0);
    }
    case 's':
      return Value::MakeString(TextOf(value));
    default:
      return std::nullopt;
  }
}

const MemberHandler* HandlerOf(int id)
{
  // Built once, on the first call, and indexed by member id, with entry 0 left null. It keeps
  // pointers, so the handlers a family lists must live as long as the program. If two families
  // list the same id, the later one wins.
  static const std::array<const MemberHandler*, kMemberCount + 1> table = [] {
    std::array<const MemberHandler*, kMemberCount + 1> t{};
    for (auto family : {BufferMemberHandlers(), MessageMemberHandlers(), RampMemberHandlers(), ScanMemberHandlers(),
                        ControllerMemberHandlers(), FileMemberHandlers(), ServoMemberHandlers(),
                        DisplayMemberHandlers(), SpectroscopyMemberHandlers(), ImageTransferMemberHandlers(),
                        CalibrationMemberHandlers(), SweepDataMemberHandlers(), WindowMemberHandlers()})
      for (const MemberHandler& h : family)
        if (h.id >= 1 && h.id <= kMemberCount) t[size_t(h.id)] = &h;
    return t;
  }();
  if (id < 1 || id > kMemberCount) return nullptr;
  return table[size_t(id)];
}

AutomationObject::AutomationObject()
{
  ++g_liveObjects;
}
AutomationObject::~AutomationObject()
{
  --g_liveObjects;
}
int AutomationObject::LiveCount()
{
  return g_liveObjects;
}

Reply AutomationObject::Dispatch(const Request& request)
{
  Reply reply;
  auto fail = [&reply](int32_t status, const QString& text) {
    reply.status = status;
    reply.error = text;
    return reply;
  };
  // An id other than 0 takes precedence over the name.
  const MemberInfo* info = request.dispId != 0 ? MemberById(request.dispId) : MemberByName(request.name);
  if (!info)
    return fail(
        kUnknownName,
        QStringLiteral("Unknown name: %1").arg(request.dispId != 0 ? QString::number(request.dispId) : request.name));
  const QString name = QLatin1String(info->name);
  // A script host may call a property without arguments as if it were a method: that is a get.
  const Kind kind = info->property && request.kind == Kind::Call && request.args.empty() ? Kind::Get : request.kind;
  // Refuses both mismatches at once: a property that is called, and a method that is read or
  // written.
  if (info->property == (kind == Kind::Call))
    return fail(kMemberNotFound, QStringLiteral("%1 is not a %2").arg(name, info->property ? "method" : "property"));

  // The declared argument types of this access.
  std::string types;
  // A put takes one value of the type the property returns. A get leaves the list empty, so an
  // argument sent with it fails the count below.
  if (kind == Kind::Put)
    types.assign(1, info->result);
  else if (kind == Kind::Call)
    types = info->args;
  // Trailing Variants may be left out; they arrive as the missing-argument value.
  size_t required = types.size();
  while (required > 0 && types[required - 1] == 'v') --required;
  // With the types "hvv", for example, one to three arguments are accepted.
  if (request.args.size() < required || request.args.size() > types.size())
    return fail(kBadParamCount, QStringLiteral("Wrong number of arguments for %1").arg(name));

  // Sized by the declared types, not by what was sent, so a handler can index each declared
  // argument.
  std::vector<Value> args(types.size(), Value::MakeMissing());
  for (size_t i = 0; i < request.args.size(); ++i) {
    AutomationError refusal = kTypeMismatch;
    std::optional<Value> converted = ConvertTo(types[i], request.args[i], &refusal);
    // A number out of its type's range is said as the script host says it, without more words.
    if (!converted && refusal == kOverflow) return fail(kOverflow, QStringLiteral("Overflow"));
    if (!converted)
      return fail(kTypeMismatch, QStringLiteral("Type mismatch in argument %1 of %2").arg(i + 1).arg(name));
    args[i] = std::move(*converted);
  }

  const MemberHandler* handler = HandlerOf(info->id);
  const bool served = handler && (kind == Kind::Get   ? handler->get != nullptr
                                  : kind == Kind::Put ? handler->put != nullptr
                                                      : handler->call != nullptr);
  if (!served) return fail(kNotServed, QStringLiteral("%1 is not available in this program").arg(name));

  // Drops a hold request that an earlier call left behind, so that it cannot delay this reply.
  m_hold = Hold::None;
  MemberCall call(*this, args, request.args);
  Value result;
  // What the handler did before it threw stays done, and the failed reply carries no by-reference
  // outputs.
  try {
    if (kind == Kind::Get)
      result = handler->get(call);
    else if (kind == Kind::Put)
      handler->put(call);
    else
      result = handler->call(call);
  } catch (const NumberOverflow&) {
    return fail(kOverflow, QStringLiteral("Overflow"));
  } catch (const std::bad_alloc&) {
    return fail(kOutOfMemory, QStringLiteral("Out of memory"));
  }

  const char resultType = kind == Kind::Put ? '-' : info->result;
  if (resultType != '-' && resultType != 'v') {
    std::optional<Value> converted = ConvertTo(resultType, result);
    // Only arguments are refused: a Single the member reads back goes as it is, NaN and the infinities too.
    if (!converted && resultType == 'f' && (result.type == VarType::Single || result.type == VarType::Double) &&
        !std::isfinite(result.number))
      converted = Value::MakeSingle(float(result.number));
    // A result that cannot be converted is returned as a default Value, without turning the reply
    // into an error.
    reply.result = converted ? std::move(*converted) : Value{};
  } else if (resultType == 'v') {
    reply.result = std::move(result);
  }
  // Only what the member could write goes back.
  reply.args.resize(request.args.size());
  // The reply has as many entries as the request, so trailing arguments left out are not returned.
  // By-value entries stay at their default, which tells the client to keep its own.
  for (size_t i = 0; i < reply.args.size(); ++i)
    if (IsByReference(types[i])) reply.args[i] = std::move(args[i]);
  return reply;
}

}  // namespace quorra::automation
