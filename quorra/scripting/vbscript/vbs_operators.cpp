#include "scripting/vbscript/vbs_operators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scripting/vbscript/vbs_dates.h"

namespace quorra::vbs {
namespace operators_detail {

// The whole-number types by width: an operation on whole numbers gives the widest of its
// operands' types (Empty takes the other's, Boolean counts as Integer), widened further when the
// result does not fit: Byte to Integer, Integer to Long, Long to Double.
enum Width { kNone = 0, kByte = 1, kInteger = 2, kLong = 3 };
int WidthOf(const Value& v)
{
  switch (v.type()) {
    case Type::Empty:
      return kNone;
    case Type::Byte:
      return kByte;
    case Type::Boolean:
    case Type::Integer:
      return kInteger;
    case Type::Long:
      return kLong;
    default:
      return -1;
  }
}
bool IsIntegral(const Value& v)
{
  return WidthOf(v) >= 0;
}
// Both whole numbers no wider than Integer (Byte, Boolean, Integer, Empty).
bool IsSmallIntegral(const Value& v)
{
  return IsIntegral(v) && WidthOf(v) <= kInteger;
}
int WidthOf(const Value& a, const Value& b)
{
  const int w = std::max(WidthOf(a), WidthOf(b));
  return w == kNone ? kInteger : w;
}

int64_t IntegralOf(const Value& v)
{
  switch (v.type()) {
    case Type::Boolean:
      return v.AsBool() ? -1 : 0;
    case Type::Byte:
    case Type::Integer:
    case Type::Long:
      return v.AsInt();
    default:
      return 0;
  }
}

// A whole-number result of at least `width`, widened until it fits.
Value IntegerResult(int64_t r, int width)
{
  if (width <= kByte && r >= 0 && r <= 255) return Value::Byte(uint8_t(r));
  if (width <= kInteger && r >= -32768 && r <= 32767) return Value::Integer(int32_t(r));
  if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
    return Value::Long(int32_t(r));
  return Value::Double(double(r));
}
Value IntegerResult(int64_t r, bool small)
{
  return IntegerResult(r, small ? kInteger : kLong);
}

// A Single combines with Single, Byte, Integer, Boolean and Empty to a Single (a Double when it
// overflows); with a Long, a Double or a text to a Double.
bool SingleResult(const Value& a, const Value& b)
{
  const bool as = a.type() == Type::Single, bs = b.type() == Type::Single;
  if (!as && !bs) return false;
  return (as || IsSmallIntegral(a)) && (bs || IsSmallIntegral(b));
}
// VBScript has no infinities and no NaN: a result that a Double cannot hold is an overflow.
Value DoubleResult(double r)
{
  if (!std::isfinite(r)) throw ScriptError(6, "Overflow");
  return Value::Double(r);
}
Value SingleOrDouble(double r)
{
  if (std::isfinite(r) && std::fabs(r) <= 3.4028234663852886e38) return Value::Single(r);
  return DoubleResult(r);
}

std::string ConcatText(const Value& v)
{
  return v.IsNull() ? std::string() : ToStr(v);
}

int Sign(double x, double y)
{
  return x < y ? -1 : (x > y ? 1 : 0);
}

// -1, 0, 1 by VBScript's comparison rules; `null` set when either side is Null.
int Compare(const Value& a, const Value& b, bool& null, Written written)
{
  null = false;
  if (a.IsNull() || b.IsNull()) {
    null = true;
    return 0;
  }
  if (a.IsObject() || b.IsObject()) {
    const Value x = ValueOf(a), y = ValueOf(b);
    return Compare(x, y, null, written);
  }
  if (a.IsArray() || b.IsArray()) throw ScriptError(13, "Type mismatch");
  const bool as = a.type() == Type::String, bs = b.type() == Type::String;
  if (as || bs) {
    if (as && bs) return a.AsString().compare(b.AsString()) < 0 ? -1 : (a.AsString() == b.AsString() ? 0 : 1);
    if (a.IsEmpty() || b.IsEmpty()) {
      const std::string& s = as ? a.AsString() : b.AsString();
      const int c = s.empty() ? 0 : 1;
      return as ? c : -c;
    }
    // A date against a text that reads as a date compares the two dates.
    double x = 0;
    if ((a.IsDate() || b.IsDate()) && ParseDate(as ? a.AsString() : b.AsString(), x)) {
      const int c = Sign(x, ToDouble(as ? b : a));
      return as ? c : -c;
    }
    // A number against a text: how each was written decides (see Written). Two written ones
    // compare as numbers when the text reads as one, else the text is the greater.
    const std::string& text = as ? a.AsString() : b.AsString();
    const Value& number = as ? b : a;
    const bool textWritten = as ? written.a : written.b, numberWritten = as ? written.b : written.a;
    int c = 1;
    if (numberWritten && !textWritten) {
      if (!ParseNumber(text, x)) throw ScriptError(13, "Type mismatch");
      c = Sign(x, ToDouble(number));
    } else if (textWritten && !numberWritten) {
      const int r = text.compare(ToStr(number));
      c = r < 0 ? -1 : (r > 0 ? 1 : 0);
    } else if (numberWritten && ParseNumber(text, x)) {
      c = Sign(x, ToDouble(number));
    }
    return as ? c : -c;
  }
  return Sign(ToDouble(a), ToDouble(b));
}

Value Logical(Op op, const Value& a, const Value& b)
{
  if (a.IsNull() || b.IsNull()) {
    const Value& other = a.IsNull() ? b : a;
    if (!other.IsNull()) {
      const bool t = ToBool(other);
      if (op == Op::And && !t) {
        if (other.type() == Type::Boolean) return Value::Boolean(false);
        return IntegerResult(0, IsIntegral(other) ? WidthOf(other, other) : int(kInteger));
      }
      if (op == Op::Or && t) return other;
    }
    return Value::Null();
  }
  if (a.type() == Type::Boolean && b.type() == Type::Boolean) {
    const bool x = a.AsBool(), y = b.AsBool();
    switch (op) {
      case Op::And:
        return Value::Boolean(x && y);
      case Op::Or:
        return Value::Boolean(x || y);
      case Op::Xor:
        return Value::Boolean(x != y);
      case Op::Eqv:
        return Value::Boolean(x == y);
      default:
        return Value::Boolean(!x || y);
    }
  }
  const int32_t x = ToLong(a), y = ToLong(b);
  int32_t r = 0;
  switch (op) {
    case Op::And:
      r = x & y;
      break;
    case Op::Or:
      r = x | y;
      break;
    case Op::Xor:
      r = x ^ y;
      break;
    case Op::Eqv:
      r = ~(x ^ y);
      break;
    default:
      r = ~x | y;
      break;
  }
  const int width = IsIntegral(a) && IsIntegral(b) ? WidthOf(a, b) : kLong;
  // Bytes stay bytes: the bits above the eighth are not theirs.
  if (width == kByte) return Value::Byte(uint8_t(r & 0xFF));
  return IntegerResult(r, width);
}

}  // namespace operators_detail

using namespace operators_detail;

Value DateValue(double serial)
{
  if (!(serial >= -657434.0 && serial < 2958466.0)) throw ScriptError(6, "Overflow");
  return Value::Date(serial);
}

void CheckStringLength(size_t length, const Limits& limits)
{
  if (length > limits.maxStringLength) throw ScriptError(7, "Out of memory");
}

Value CompareEqual(const Value& a, const Value& b, Written written)
{
  bool null = false;
  const int c = Compare(a, b, null, written);
  return null ? Value::Null() : Value::Boolean(c == 0);
}

Value ApplyBinary(Op op, const Value& a, const Value& b, const Limits& limits, Written written)
{
  // Every operator but Is reads an object through its default member.
  if (op != Op::Is && (a.IsObject() || b.IsObject())) return ApplyBinary(op, ValueOf(a), ValueOf(b), limits, written);
  switch (op) {
    case Op::Concat: {
      if (a.IsNull() && b.IsNull()) return Value::Null();
      // Strings made by the byte functions join byte by byte.
      if (a.HasRawBytes() || b.HasRawBytes()) {
        auto bytesOf = [](const Value& v) {
          return v.type() == Type::String ? v.Utf16Bytes() : Value::String(ConcatText(v)).Utf16Bytes();
        };
        std::string bytes = bytesOf(a) + bytesOf(b);
        CheckStringLength(bytes.size() / 2, limits);
        return Value::StringOfBytes(std::move(bytes));
      }
      std::string s = ConcatText(a);
      const std::string t = ConcatText(b);
      CheckStringLength(s.size() + t.size(), limits);
      s += t;
      return Value::String(std::move(s));
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
      bool null = false;
      const int c = Compare(a, b, null, written);
      if (null) return Value::Null();
      switch (op) {
        case Op::Eq:
          return Value::Boolean(c == 0);
        case Op::Ne:
          return Value::Boolean(c != 0);
        case Op::Lt:
          return Value::Boolean(c < 0);
        case Op::Gt:
          return Value::Boolean(c > 0);
        case Op::Le:
          return Value::Boolean(c <= 0);
        default:
          return Value::Boolean(c >= 0);
      }
    }
    case Op::Is:
      if (!a.IsObject() || !b.IsObject()) throw ScriptError(424, "Object required");
      return Value::Boolean(a.AsObject() == b.AsObject());
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Eqv:
    case Op::Imp:
      return Logical(op, a, b);
    default:
      break;
  }
  if (a.IsNull() || b.IsNull()) return Value::Null();
  if (a.IsArray() || b.IsArray()) throw ScriptError(13, "Type mismatch");
  if (op == Op::Add && a.type() == Type::String && (b.type() == Type::String || b.IsEmpty()))
    return ApplyBinary(Op::Concat, a, b, limits);
  if (op == Op::Add && b.type() == Type::String && a.IsEmpty()) return b;
  // A date plus or minus days is a date; the days between two dates are a Double.
  if ((a.IsDate() || b.IsDate()) && (op == Op::Add || op == Op::Sub)) {
    const double x = ToDouble(a), y = ToDouble(b);
    if (op == Op::Sub && a.IsDate() && b.IsDate()) return Value::Double(x - y);
    return DateValue(op == Op::Add ? x + y : x - y);
  }
  // Currency with whole numbers, a Single or Currency stays Currency; with a Double it is a Double.
  auto moneyOperand = [](const Value& v) {
    return v.type() == Type::Currency || v.type() == Type::Single || IsIntegral(v);
  };
  const bool money = (a.type() == Type::Currency || b.type() == Type::Currency) && moneyOperand(a) && moneyOperand(b);
  if (money && (op == Op::Add || op == Op::Sub || op == Op::Mul)) {
    const double x = ToDouble(a), y = ToDouble(b);
    return Value::Currency(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
  }
  switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
      if (IsIntegral(a) && IsIntegral(b)) {
        const int64_t x = IntegralOf(a), y = IntegralOf(b);
        return IntegerResult(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y, WidthOf(a, b));
      } else {
        const double x = ToDouble(a), y = ToDouble(b);
        const double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
        return SingleResult(a, b) ? SingleOrDouble(r) : DoubleResult(r);
      }
    case Op::Div: {
      const double x = ToDouble(a), y = ToDouble(b);
      // Nought by nought has no value at all: VBScript calls it an overflow.
      if (y == 0 && x == 0) throw ScriptError(6, "Overflow");
      if (y == 0) throw ScriptError(11, "Division by zero");
      return SingleResult(a, b) ? SingleOrDouble(x / y) : DoubleResult(x / y);
    }
    case Op::IntDiv:
    case Op::Mod: {
      // Both operands are rounded to whole numbers first, as CLng rounds.
      const int64_t x = ToLong(a), y = ToLong(b);
      if (y == 0) throw ScriptError(11, "Division by zero");
      const int64_t r = op == Op::IntDiv ? x / y : x % y;
      if (r > std::numeric_limits<int32_t>::max()) throw ScriptError(6, "Overflow");
      return IntegerResult(r, IsIntegral(a) && IsIntegral(b) ? WidthOf(a, b) : kLong);
    }
    case Op::Pow: {
      const double r = std::pow(ToDouble(a), ToDouble(b));
      if (std::isnan(r)) throw ScriptError(5, "Invalid procedure call or argument");
      return DoubleResult(r);
    }
    default:
      throw ScriptError(1002, "Syntax error");
  }
}

Value ApplyUnary(Op op, const Value& a)
{
  if (a.IsObject()) return ApplyUnary(op, ValueOf(a));
  if (a.IsNull()) return Value::Null();
  if (a.IsArray()) throw ScriptError(13, "Type mismatch");
  switch (op) {
    case Op::Not:
      if (a.type() == Type::Boolean) return Value::Boolean(!a.AsBool());
      if (a.type() == Type::Byte) return Value::Byte(uint8_t(~a.AsInt() & 0xFF));
      return IntegerResult(~int64_t(ToLong(a)), IsSmallIntegral(a));
    case Op::Neg:
      // A negated Byte is an Integer: bytes have no sign.
      if (IsIntegral(a)) return IntegerResult(-IntegralOf(a), std::max<int>(WidthOf(a), kInteger));
      if (a.type() == Type::Single) return Value::Single(-a.AsDoubleRaw());
      if (a.IsDate()) return DateValue(-a.AsDoubleRaw());
      if (a.type() == Type::Currency) return Value::Currency(-a.AsDoubleRaw());
      return Value::Double(-ToDouble(a));
    default:
      if (a.type() == Type::String) return Value::Double(ToDouble(a));
      return a;
  }
}

}  // namespace quorra::vbs
