#include "scripting/vbscript/vbs_value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "scripting/vbscript/vbs_dates.h"
#include "scripting/vbscript/vbs_text.h"

namespace quorra::vbs {

Value Value::Of(Type type)
{
  Value v;
  v.type_ = type;
  return v;
}
Value Value::Null()
{
  return Of(Type::Null);
}
Value Value::Boolean(bool b)
{
  Value v = Of(Type::Boolean);
  v.b_ = b;
  return v;
}
// Picks the narrowest of the two types that holds the number: 32767 becomes an Integer, 32768 a
// Long. Use Long when the type must not depend on the size.
Value Value::Integer(int32_t i)
{
  Value v = Long(i);
  if (i >= -32768 && i <= 32767) v.type_ = Type::Integer;
  return v;
}
Value Value::Long(int32_t i)
{
  Value v = Of(Type::Long);
  v.i_ = i;
  return v;
}
Value Value::Byte(uint8_t b)
{
  Value v = Of(Type::Byte);
  v.i_ = b;
  return v;
}
Value Value::Single(double d)
{
  // The value is rounded to float and kept widened, so 0.1 is stored as about 0.10000000149. A
  // finite number that turns infinite, such as 1e39, is an overflow; one already infinite passes.
  const float f = float(d);
  if (std::isinf(f) && !std::isinf(d)) throw ScriptError(6, "Overflow");
  Value v = Of(Type::Single);
  v.d_ = double(f);
  return v;
}
Value Value::Double(double d)
{
  Value v = Of(Type::Double);
  v.d_ = d;
  return v;
}
Value Value::Currency(double amount)
{
  // Keeps four decimals: 1.23456 scales to 12345.6, rounds to 12346 and is stored as 1.2346.
  const double scaled = std::nearbyint(amount * 10000.0);
  // The test is written as a negated <= because a NaN fails each comparison and so raises the
  // overflow as well.
  if (!(std::fabs(scaled) <= 9.223372036854775807e18)) throw ScriptError(6, "Overflow");
  Value v = Of(Type::Currency);
  v.d_ = scaled / 10000.0;
  return v;
}
Value Value::Date(double serial)
{
  Value v = Of(Type::Date);
  v.d_ = serial;
  return v;
}
Value Value::String(std::string s)
{
  Value v = Of(Type::String);
  v.s_ = std::move(s);
  v.ascii_ = std::all_of(v.s_.begin(), v.s_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return v;
}
// Reads pairs of bytes, low byte first. An odd last byte fits in no unit, so the whole input is
// kept beside the text: 41 00 42 reads as "A", yet Utf16Bytes gives all three bytes back.
Value Value::StringOfBytes(std::string utf16)
{
  std::u16string units;
  units.reserve(utf16.size() / 2);
  for (size_t i = 0; i + 1 < utf16.size(); i += 2)
    units += char16_t(static_cast<unsigned char>(utf16[i]) | (static_cast<unsigned char>(utf16[i + 1]) << 8));
  Value v = String(FromUnits(units));
  if (utf16.size() % 2 != 0) {
    v.rawBytes_ = true;
    v.bytes_ = std::move(utf16);
  }
  return v;
}
std::string Value::Utf16Bytes() const
{
  if (rawBytes_) return bytes_;
  std::string out;
  out.reserve(s_.size() * 2);
  for (char16_t u : Units(s_)) {
    out += char(u & 0xFF);
    out += char(u >> 8);
  }
  return out;
}
Value Value::Object(std::shared_ptr<ScriptObject> o)
{
  Value v = Of(Type::Object);
  v.obj_ = std::move(o);
  return v;
}
Value Value::Array(std::shared_ptr<ArrayData> a)
{
  Value v = Of(Type::Array);
  v.arr_ = std::move(a);
  return v;
}
Value Value::ArrayOf(std::vector<Value> items)
{
  auto a = std::make_shared<ArrayData>();
  // The upper bound is the last index, so three items give 2 and none gives -1. It must be taken
  // before `items` is moved away.
  a->upper.push_back(int32_t(items.size()) - 1);
  a->items = std::move(items);
  return Array(std::move(a));
}

// Judges by type alone: Empty and Boolean count as numeric, while a Date does not, nor does a
// string, even one that reads as a number.
bool Value::IsNumeric() const
{
  switch (type_) {
    case Type::Empty:
    case Type::Boolean:
    case Type::Byte:
    case Type::Integer:
    case Type::Long:
    case Type::Single:
    case Type::Double:
    case Type::Currency:
      return true;
    default:
      return false;
  }
}

// Copying an ArrayData copies its items, but an item that is an array would still share its inner
// data, hence the recursion. Objects stay shared with the original.
Value Value::DeepCopy() const
{
  if (type_ != Type::Array || !arr_) return *this;
  auto copy = std::make_shared<ArrayData>(*arr_);
  // The locks belong to uses of the original array, so the copy starts with none.
  copy->locks = 0;
  for (Value& item : copy->items) item = item.DeepCopy();
  return Array(std::move(copy));
}

// This default takes only a plain assignment; a class whose members accept arguments on assignment
// has to override it.
void ScriptObject::PutItem(const std::string& name, std::vector<Value>& args, const Value& value)
{
  if (!args.empty()) throw ScriptError(438, "Object doesn't support this property or method");
  Put(name, value);
}

// The empty name is how Call is asked for the default member.
Value ScriptObject::DefaultValue()
{
  std::vector<Value> none;
  return Call("", none);
}

Value ValueOf(const Value& v)
{
  Value out = v;
  // A default member may give another object, whose own default member is read in turn.
  for (int depth = 0; out.IsObject(); ++depth) {
    if (!out.AsObject()) throw ScriptError(91, "Object variable not set");
    // Sixteen default members may be read in a row; an object still left after that is refused,
    // which ends a chain that leads back to itself.
    if (depth == 16) throw ScriptError(438, "Object doesn't support this property or method");
    out = out.AsObject()->DefaultValue();
  }
  return out;
}

std::vector<Value> ScriptObject::Enumerate()
{
  throw ScriptError(451, "Object not a collection");
}

bool ScriptObject::IsMethod(const std::string&) const
{
  return true;
}

namespace {
bool IsAscii(std::string_view s)
{
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
char AsciiLower(char c)
{
  return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c;
}
}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
  // Both texts must be ASCII for the byte compare. With only one of them ASCII a match is still
  // possible: the Kelvin sign U+212A folds to a plain "k".
  if (IsAscii(a) && IsAscii(b)) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
  }
  return Folded(Units(a)) == Folded(Units(b));
}

std::string LowerCase(std::string_view s)
{
  if (IsAscii(s)) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
  }
  return FromUnits(Folded(Units(s)));
}

std::string UpperCase(std::string_view s)
{
  std::u16string units = Units(s);
  for (char16_t& u : units) u = UpperUnit(u);
  return FromUnits(units);
}

bool ParseNumber(std::string_view text, double& out)
{
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return false;
  if (t.size() > 2 && t[0] == '&' && (t[1] == 'h' || t[1] == 'H')) {
    uint32_t v = 0;
    const auto r = std::from_chars(t.data() + 2, t.data() + t.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    // The length as written, prefix included, sets the width: "&HFFFF" has six characters and is
    // read as 16 bits, giving -1, while "&H0FFFF" has seven and gives 65535.
    out = t.size() <= 6 ? double(int16_t(uint16_t(v))) : double(int32_t(v));
    return true;
  }
  // The amounts FormatNumber and FormatCurrency write read back: "(5)" is -5, "$" may stand
  // before or after the sign, and "," groups the digits before the point.
  const bool parens = t.size() > 2 && t.front() == '(' && t.back() == ')';
  if (parens) t = t.substr(1, t.size() - 2);
  bool money = !t.empty() && t[0] == '$';
  if (money) t.remove_prefix(1);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    // Parentheses already mean minus, so a sign inside them, as in "(-5)", is refused.
    if (parens) return false;
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (!money && !t.empty() && t[0] == '$') t.remove_prefix(1);
  // from_chars accepts "inf" and "nan", which VBScript does not read as numbers.
  if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.')) return false;
  std::string digits;
  size_t i = 0;
  // Only the whole part loses its commas, and group sizes are not checked: "1,234" gives 1234 and
  // "1,2" gives 12. A comma after the point stays in `digits`, stops from_chars early and fails
  // the text.
  for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == ','); ++i) {
    if (t[i] != ',') {
      digits += t[i];
    } else if (i + 1 >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i + 1]))) {
      return false;  // a separator stands between two digits
    }
  }
  digits.append(t.substr(i));
  double v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::general);
  if (r.ptr != digits.data() + digits.size()) return false;
  // from_chars leaves `v` unchanged on a range error, so strtod supplies the value. A number too
  // close to zero for a Double can also land here.
  if (r.ec == std::errc::result_out_of_range) {
    v = std::strtod(digits.c_str(), nullptr);  // infinite past a Double's end, which callers refuse
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = negative || parens ? -v : v;
  return true;
}

double ToDouble(const Value& v)
{
  switch (v.type()) {
    case Type::Empty:
      return 0;
    case Type::Null:
      throw ScriptError(94, "Invalid use of Null");
    case Type::Boolean:
      // True is -1, all bits set, as VBScript counts it.
      return v.AsBool() ? -1 : 0;
    case Type::Byte:
    case Type::Integer:
    case Type::Long:
      return v.AsInt();
    case Type::Single:
    case Type::Double:
    case Type::Currency:
    case Type::Date:
      return v.AsDoubleRaw();
    case Type::String: {
      double d = 0;
      if (!ParseNumber(v.AsString(), d)) throw ScriptError(13, "Type mismatch");
      // Text that is a number but too large, such as "1e999", is an overflow, unlike text that is
      // no number, which is a type mismatch.
      if (std::isinf(d)) throw ScriptError(6, "Overflow");
      return d;
    }
    case Type::Object:
      return ToDouble(ValueOf(v));
    default:
      throw ScriptError(13, "Type mismatch");
  }
}

int32_t RoundToLong(double d)
{
  if (std::isnan(d) || d >= 2147483647.5 || d < -2147483648.5) throw ScriptError(6, "Overflow");
  const double r = std::nearbyint(d);  // the default rounding mode rounds half to even
  return int32_t(r);
}

int32_t ToLong(const Value& v)
{
  if (v.type() == Type::Integer || v.type() == Type::Long || v.type() == Type::Byte) return v.AsInt();
  return RoundToLong(ToDouble(v));
}

bool ToBool(const Value& v)
{
  switch (v.type()) {
    case Type::Boolean:
      return v.AsBool();
    case Type::Object:
      return ToBool(ValueOf(v));
    case Type::String:
      if (EqualsNoCase(v.AsString(), "true")) return true;
      if (EqualsNoCase(v.AsString(), "false")) return false;
      return ToDouble(v) != 0;
    default:
      return ToDouble(v) != 0;
  }
}

std::string FormatDouble(double d)
{
  // Negative zero also equals 0, so it is written without a sign.
  if (d == 0) return "0";
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Fifteen digits hide the binary rounding error: 0.1 + 0.2 is written as 0.3. Large values take
  // an exponent, whose letter is then raised to give "1E+20".
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

// Seven digits are what a float carries reliably. FormatDouble's fifteen would show the widened
// 0.1 as 0.100000001490116.
std::string FormatSingle(double d)
{
  if (d == 0) return "0";
  if (!std::isfinite(d)) return FormatDouble(d);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, float(d), std::chars_format::general, 7);
  std::string s(buf, r.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::string ToStr(const Value& v)
{
  switch (v.type()) {
    case Type::Empty:
      return {};
    case Type::Null:
      throw ScriptError(94, "Invalid use of Null");
    case Type::Boolean:
      return v.AsBool() ? "True" : "False";
    case Type::Byte:
    case Type::Integer:
    case Type::Long:
      return std::to_string(v.AsInt());
    case Type::Single:
      return FormatSingle(v.AsDoubleRaw());
    case Type::Double:
    case Type::Currency:
      return FormatDouble(v.AsDoubleRaw());
    case Type::Date:
      return FormatDate(v.AsDoubleRaw());
    case Type::String:
      return v.AsString();
    case Type::Object:
      // An object is written as its default member's value, so this can raise whatever ValueOf
      // raises, such as error 91 for Nothing.
      return ToStr(ValueOf(v));
    default:
      throw ScriptError(13, "Type mismatch");
  }
}

std::string TypeNameOf(const Value& v)
{
  switch (v.type()) {
    case Type::Empty:
      return "Empty";
    case Type::Null:
      return "Null";
    case Type::Boolean:
      return "Boolean";
    case Type::Byte:
      return "Byte";
    case Type::Integer:
      return "Integer";
    case Type::Long:
      return "Long";
    case Type::Single:
      return "Single";
    case Type::Double:
      return "Double";
    case Type::Currency:
      return "Currency";
    case Type::Date:
      return "Date";
    case Type::String:
      return "String";
    case Type::Object:
      // The object names its own type and its default member is not read, unlike in the
      // conversions above.
      return v.AsObject() ? v.AsObject()->TypeName() : "Nothing";
    case Type::Array:
      return "Variant()";
  }
  return "Unknown";
}

// The numbers are those scripts see from VarType, so they must not follow the order of the Type
// enum.
int VarTypeOf(const Value& v)
{
  switch (v.type()) {
    case Type::Empty:
      return 0;
    case Type::Null:
      return 1;
    case Type::Integer:
      return 2;
    case Type::Long:
      return 3;
    case Type::Single:
      return 4;
    case Type::Double:
      return 5;
    case Type::Currency:
      return 6;
    case Type::Date:
      return 7;
    case Type::String:
      return 8;
    case Type::Object:
      return 9;
    case Type::Boolean:
      return 11;
    case Type::Byte:
      return 17;
    case Type::Array:
      // The array flag 8192 plus 12 for Variant elements, 8204 in all.
      return 8192 + 12;
  }
  return 0;
}

}  // namespace quorra::vbs
