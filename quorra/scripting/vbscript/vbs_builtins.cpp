// VBScript's built-in functions: conversions, arithmetic, strings, arrays, type checks, and the
// functions the host serves (CreateObject, MsgBox, InputBox).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>

#include "scripting/vbscript/vbs_operators.h"

namespace quorra::vbs {
namespace builtins_detail {

using Args = std::vector<Value>;
using BuiltinFn = Value (*)(Args&, BuiltinContext&);

struct BuiltinEntry {
  BuiltinFn fn;
  int minArgs;
  int maxArgs;
};

[[noreturn]] void BadArgument() { throw ScriptError(5, "Invalid procedure call or argument"); }

bool Given(const Args& a, size_t i) { return i < a.size() && !a[i].IsEmpty(); }

// Text arguments; Null gives Null results in the functions that allow it (checked by callers).
std::string Text(const Value& v) { return ToStr(v); }

int32_t Count(const Value& v) {
  const int32_t n = ToLong(v);
  if (n < 0) BadArgument();
  return n;
}

// Whether a comparison argument asks for text comparison (1) rather than binary (0).
bool TextCompare(const Args& a, size_t i) { return Given(a, i) && ToLong(a[i]) == 1; }

std::string Folded(std::string s, bool fold) {
  if (fold) s = LowerCase(s);
  return s;
}

Value IntegerTyped(double d, const Value& like) {
  if (like.type() == Type::Integer || like.type() == Type::Long || like.type() == Type::Boolean) return Value::Integer(int32_t(d));
  return Value::Double(d);
}

Value FnCInt(Args& a, BuiltinContext&) {
  const int32_t v = ToLong(a[0]);
  if (v < -32768 || v > 32767) throw ScriptError(6, "Overflow");
  return Value::Integer(v);
}
Value FnCLng(Args& a, BuiltinContext&) { return Value::Long(ToLong(a[0])); }
Value FnCByte(Args& a, BuiltinContext&) {
  const int32_t v = ToLong(a[0]);
  if (v < 0 || v > 255) throw ScriptError(6, "Overflow");
  return Value::Integer(v);
}
Value FnCDbl(Args& a, BuiltinContext&) { return Value::Double(ToDouble(a[0])); }
Value FnCSng(Args& a, BuiltinContext&) { return Value::Double(double(float(ToDouble(a[0])))); }
Value FnCStr(Args& a, BuiltinContext&) { return Value::String(ToStr(a[0])); }
Value FnCBool(Args& a, BuiltinContext&) { return Value::Boolean(ToBool(a[0])); }
Value FnInt(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  return IntegerTyped(std::floor(ToDouble(a[0])), a[0]);
}
Value FnFix(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  return IntegerTyped(std::trunc(ToDouble(a[0])), a[0]);
}
Value FnAbs(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  return IntegerTyped(std::fabs(ToDouble(a[0])), a[0]);
}
Value FnSgn(Args& a, BuiltinContext&) {
  const double d = ToDouble(a[0]);
  return Value::Integer(d > 0 ? 1 : (d < 0 ? -1 : 0));
}
Value FnRound(Args& a, BuiltinContext&) {
  const double d = ToDouble(a[0]);
  const int32_t places = Given(a, 1) ? ToLong(a[1]) : 0;
  if (places < 0 || places > 15) BadArgument();
  const double scale = std::pow(10.0, places);
  const double r = std::nearbyint(d * scale) / scale;
  if (places == 0 && (a[0].type() == Type::Integer || a[0].type() == Type::Long)) return a[0];
  return Value::Double(r);
}
Value FnSqr(Args& a, BuiltinContext&) {
  const double d = ToDouble(a[0]);
  if (d < 0) BadArgument();
  return Value::Double(std::sqrt(d));
}
Value FnExp(Args& a, BuiltinContext&) {
  const double r = std::exp(ToDouble(a[0]));
  if (std::isinf(r)) throw ScriptError(6, "Overflow");
  return Value::Double(r);
}
Value FnLog(Args& a, BuiltinContext&) {
  const double d = ToDouble(a[0]);
  if (d <= 0) BadArgument();
  return Value::Double(std::log(d));
}
Value FnSin(Args& a, BuiltinContext&) { return Value::Double(std::sin(ToDouble(a[0]))); }
Value FnCos(Args& a, BuiltinContext&) { return Value::Double(std::cos(ToDouble(a[0]))); }
Value FnTan(Args& a, BuiltinContext&) { return Value::Double(std::tan(ToDouble(a[0]))); }
Value FnAtn(Args& a, BuiltinContext&) { return Value::Double(std::atan(ToDouble(a[0]))); }
std::string Radix(uint32_t v, int base) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), digits[v % unsigned(base)]);
    v /= unsigned(base);
  } while (v);
  return s;
}
// Hex and Oct show Integer values as 16-bit patterns, as VBScript does (Hex(-1) is "FFFF").
uint32_t Pattern(const Value& v) {
  const int32_t n = ToLong(v);
  if (v.type() != Type::Long && v.type() != Type::Double && v.type() != Type::String && n >= -32768 && n < 0)
    return uint16_t(n);
  return uint32_t(n);
}
Value FnHex(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  return Value::String(Radix(Pattern(a[0]), 16));
}
Value FnOct(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  return Value::String(Radix(Pattern(a[0]), 8));
}
Value FnRnd(Args& a, BuiltinContext& c) {
  if (!a.empty() && ToDouble(a[0]) == 0) return Value::Double(double(c.randomState) / 16777216.0);
  c.randomState = (c.randomState * 1140671485u + 12820163u) & 0xFFFFFFu;
  return Value::Double(double(c.randomState) / 16777216.0);
}
Value FnRandomize(Args& a, BuiltinContext& c) {
  c.randomState = a.empty() ? uint32_t(std::time(nullptr)) & 0xFFFFFFu : uint32_t(ToLong(a[0])) & 0xFFFFFFu;
  return {};
}
Value FnTimer(Args&, BuiltinContext&) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return Value::Double(local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + double(ms) / 1000.0);
}

Value FnLen(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  return Value::Long(int32_t(Text(a[0]).size()));
}
Value FnLeft(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  const std::string s = Text(a[0]);
  return Value::String(s.substr(0, std::min<size_t>(s.size(), size_t(Count(a[1])))));
}
Value FnRight(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  const std::string s = Text(a[0]);
  const size_t n = std::min<size_t>(s.size(), size_t(Count(a[1])));
  return Value::String(s.substr(s.size() - n));
}
Value FnMid(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  const std::string s = Text(a[0]);
  const int32_t start = ToLong(a[1]);
  if (start < 1) BadArgument();
  if (size_t(start) > s.size()) return Value::String("");
  const size_t n = Given(a, 2) ? size_t(Count(a[2])) : s.size();
  return Value::String(s.substr(size_t(start) - 1, n));
}
Value FnInStr(Args& a, BuiltinContext&) {
  // InStr(s1, s2) or InStr(start, s1, s2[, compare]).
  size_t first = 0;
  int32_t start = 1;
  if (a.size() >= 3) {
    start = ToLong(a[0]);
    if (start < 1) BadArgument();
    first = 1;
  }
  if (a[first].IsNull() || a[first + 1].IsNull()) return Value::Null();
  const bool fold = a.size() >= 4 && TextCompare(a, 3);
  const std::string s = Folded(Text(a[first]), fold), t = Folded(Text(a[first + 1]), fold);
  if (size_t(start) > s.size() + (t.empty() ? 1 : 0)) return Value::Long(0);
  const size_t at = s.find(t, size_t(start) - 1);
  return Value::Long(at == std::string::npos ? 0 : int32_t(at) + 1);
}
Value FnInStrRev(Args& a, BuiltinContext&) {
  if (a[0].IsNull() || a[1].IsNull()) return Value::Null();
  const bool fold = TextCompare(a, 3);
  const std::string s = Folded(Text(a[0]), fold), t = Folded(Text(a[1]), fold);
  int32_t start = Given(a, 2) ? ToLong(a[2]) : -1;
  if (start == 0 || start < -1) BadArgument();
  if (start == -1) start = int32_t(s.size());
  if (size_t(start) > s.size()) return Value::Long(0);
  if (t.empty()) return Value::Long(start);
  if (t.size() > size_t(start)) return Value::Long(0);
  const size_t at = s.rfind(t, size_t(start) - t.size());
  return Value::Long(at == std::string::npos ? 0 : int32_t(at) + 1);
}
Value FnUCase(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  std::string s = Text(a[0]);
  for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return Value::String(s);
}
Value FnLCase(Args& a, BuiltinContext&) {
  if (a[0].IsNull()) return a[0];
  return Value::String(LowerCase(Text(a[0])));
}
Value Trimmed(const Value& v, bool left, bool right) {
  if (v.IsNull()) return v;
  std::string s = Text(v);
  size_t b = 0, e = s.size();
  if (left) while (b < e && s[b] == ' ') ++b;
  if (right) while (e > b && s[e - 1] == ' ') --e;
  return Value::String(s.substr(b, e - b));
}
Value FnTrim(Args& a, BuiltinContext&) { return Trimmed(a[0], true, true); }
Value FnLTrim(Args& a, BuiltinContext&) { return Trimmed(a[0], true, false); }
Value FnRTrim(Args& a, BuiltinContext&) { return Trimmed(a[0], false, true); }
Value FnReplace(Args& a, BuiltinContext& c) {
  // Replace(s, find, with[, start[, count[, compare]]]): the result begins at start.
  if (a[0].IsNull() || a[1].IsNull() || a[2].IsNull()) return Value::Null();
  const std::string s = Text(a[0]), find = Text(a[1]), with = Text(a[2]);
  const int32_t start = Given(a, 3) ? ToLong(a[3]) : 1;
  const int32_t count = Given(a, 4) ? ToLong(a[4]) : -1;
  if (start < 1 || count < -1) BadArgument();
  if (size_t(start) > s.size()) return Value::String("");
  const bool fold = TextCompare(a, 5);
  const std::string hay = Folded(s, fold), needle = Folded(find, fold);
  std::string out;
  size_t pos = size_t(start) - 1;
  int32_t done = 0;
  while (!needle.empty() && (count < 0 || done < count)) {
    const size_t at = hay.find(needle, pos);
    if (at == std::string::npos) break;
    out.append(s, pos, at - pos);
    out += with;
    CheckStringLength(out.size(), c.limits);
    pos = at + needle.size();
    ++done;
  }
  out.append(s, pos, std::string::npos);
  CheckStringLength(out.size(), c.limits);
  return Value::String(out);
}
Value FnSplit(Args& a, BuiltinContext& c) {
  const std::string s = Text(a[0]);
  const std::string delim = a.size() > 1 && !a[1].IsEmpty() ? Text(a[1]) : std::string(" ");
  const int32_t limit = Given(a, 2) ? ToLong(a[2]) : -1;
  std::vector<Value> parts;
  if (s.empty()) return Value::ArrayOf({});
  if (delim.empty()) return Value::ArrayOf({Value::String(s)});
  const bool fold = TextCompare(a, 3);
  const std::string hay = Folded(s, fold), needle = Folded(delim, fold);
  size_t pos = 0;
  for (;;) {
    if (limit >= 0 && int32_t(parts.size()) == limit - 1) break;
    const size_t at = hay.find(needle, pos);
    if (at == std::string::npos) break;
    parts.push_back(Value::String(s.substr(pos, at - pos)));
    if (parts.size() > c.limits.maxArrayItems) throw ScriptError(7, "Out of memory");
    pos = at + needle.size();
  }
  if (limit != 0) parts.push_back(Value::String(s.substr(pos)));
  return Value::ArrayOf(std::move(parts));
}
Value FnJoin(Args& a, BuiltinContext& c) {
  if (!a[0].IsArray() || a[0].AsArray()->upper.size() != 1) throw ScriptError(13, "Type mismatch");
  const std::string delim = a.size() > 1 ? Text(a[1]) : std::string(" ");
  std::string out;
  bool first = true;
  for (const Value& item : a[0].AsArray()->items) {
    if (!first) out += delim;
    first = false;
    out += Text(item);
    CheckStringLength(out.size(), c.limits);
  }
  return Value::String(out);
}
Value FnSpace(Args& a, BuiltinContext& c) {
  const int32_t n = Count(a[0]);
  CheckStringLength(size_t(n), c.limits);
  return Value::String(std::string(size_t(n), ' '));
}
Value FnString(Args& a, BuiltinContext& c) {
  const int32_t n = Count(a[0]);
  CheckStringLength(size_t(n), c.limits);
  char ch;
  if (a[1].type() == Type::String) {
    if (a[1].AsString().empty()) BadArgument();
    ch = a[1].AsString()[0];
  } else {
    ch = char(ToLong(a[1]) & 0xFF);
  }
  return Value::String(std::string(size_t(n), ch));
}
Value FnStrComp(Args& a, BuiltinContext&) {
  if (a[0].IsNull() || a[1].IsNull()) return Value::Null();
  const bool fold = TextCompare(a, 2);
  const int r = Folded(Text(a[0]), fold).compare(Folded(Text(a[1]), fold));
  return Value::Integer(r < 0 ? -1 : (r > 0 ? 1 : 0));
}
Value FnStrReverse(Args& a, BuiltinContext&) {
  std::string s = Text(a[0]);
  std::reverse(s.begin(), s.end());
  return Value::String(s);
}
Value FnChr(Args& a, BuiltinContext&) {
  const int32_t n = ToLong(a[0]);
  if (n < 0 || n > 255) BadArgument();
  return Value::String(std::string(1, char(n)));
}
Value FnAsc(Args& a, BuiltinContext&) {
  const std::string s = Text(a[0]);
  if (s.empty()) BadArgument();
  return Value::Integer(static_cast<unsigned char>(s[0]));
}

Value FnIsEmpty(Args& a, BuiltinContext&) { return Value::Boolean(a[0].IsEmpty()); }
Value FnIsNull(Args& a, BuiltinContext&) { return Value::Boolean(a[0].IsNull()); }
Value FnIsNumeric(Args& a, BuiltinContext&) {
  double d = 0;
  if (a[0].type() == Type::String) return Value::Boolean(ParseNumber(a[0].AsString(), d));
  return Value::Boolean(a[0].IsNumeric());
}
Value FnIsArray(Args& a, BuiltinContext&) { return Value::Boolean(a[0].IsArray()); }
Value FnIsObject(Args& a, BuiltinContext&) { return Value::Boolean(a[0].IsObject()); }
Value FnVarType(Args& a, BuiltinContext&) { return Value::Integer(VarTypeOf(a[0])); }
Value FnTypeName(Args& a, BuiltinContext&) { return Value::String(TypeNameOf(a[0])); }

Value FnArray(Args& a, BuiltinContext&) {
  std::vector<Value> items;
  for (const Value& v : a) items.push_back(v.DeepCopy());
  return Value::ArrayOf(std::move(items));
}
Value Bound(Args& a, bool upper) {
  if (!a[0].IsArray()) throw ScriptError(13, "Type mismatch");
  const ArrayData& arr = *a[0].AsArray();
  const int32_t dim = a.size() > 1 ? ToLong(a[1]) : 1;
  if (dim < 1 || size_t(dim) > arr.upper.size()) throw ScriptError(9, "Subscript out of range");
  return Value::Long(upper ? arr.upper[size_t(dim) - 1] : 0);
}
Value FnUBound(Args& a, BuiltinContext&) { return Bound(a, true); }
Value FnLBound(Args& a, BuiltinContext&) { return Bound(a, false); }

Value FnCreateObject(Args& a, BuiltinContext& c) {
  auto object = c.host.CreateObject(Text(a[0]));
  if (!object) throw ScriptError(429, "ActiveX component can't create object");
  return Value::Object(std::move(object));
}
Value FnMsgBox(Args& a, BuiltinContext& c) { return c.host.MsgBox(a); }
Value FnInputBox(Args& a, BuiltinContext& c) { return c.host.InputBox(a); }

const std::map<std::string, BuiltinEntry>& Table() {
  static const std::map<std::string, BuiltinEntry> table = {
      {"cint", {FnCInt, 1, 1}}, {"clng", {FnCLng, 1, 1}}, {"cbyte", {FnCByte, 1, 1}}, {"cdbl", {FnCDbl, 1, 1}},
      {"csng", {FnCSng, 1, 1}}, {"cstr", {FnCStr, 1, 1}}, {"cbool", {FnCBool, 1, 1}}, {"int", {FnInt, 1, 1}},
      {"fix", {FnFix, 1, 1}}, {"abs", {FnAbs, 1, 1}}, {"sgn", {FnSgn, 1, 1}}, {"round", {FnRound, 1, 2}},
      {"sqr", {FnSqr, 1, 1}}, {"exp", {FnExp, 1, 1}}, {"log", {FnLog, 1, 1}}, {"sin", {FnSin, 1, 1}},
      {"cos", {FnCos, 1, 1}}, {"tan", {FnTan, 1, 1}}, {"atn", {FnAtn, 1, 1}}, {"hex", {FnHex, 1, 1}},
      {"oct", {FnOct, 1, 1}}, {"rnd", {FnRnd, 0, 1}}, {"randomize", {FnRandomize, 0, 1}}, {"timer", {FnTimer, 0, 0}},
      {"len", {FnLen, 1, 1}}, {"left", {FnLeft, 2, 2}}, {"right", {FnRight, 2, 2}}, {"mid", {FnMid, 2, 3}},
      {"instr", {FnInStr, 2, 4}}, {"instrrev", {FnInStrRev, 2, 4}}, {"ucase", {FnUCase, 1, 1}},
      {"lcase", {FnLCase, 1, 1}}, {"trim", {FnTrim, 1, 1}}, {"ltrim", {FnLTrim, 1, 1}}, {"rtrim", {FnRTrim, 1, 1}},
      {"replace", {FnReplace, 3, 6}}, {"split", {FnSplit, 1, 4}}, {"join", {FnJoin, 1, 2}},
      {"space", {FnSpace, 1, 1}}, {"string", {FnString, 2, 2}}, {"strcomp", {FnStrComp, 2, 3}},
      {"strreverse", {FnStrReverse, 1, 1}}, {"chr", {FnChr, 1, 1}}, {"chrw", {FnChr, 1, 1}}, {"asc", {FnAsc, 1, 1}},
      {"ascw", {FnAsc, 1, 1}}, {"isempty", {FnIsEmpty, 1, 1}}, {"isnull", {FnIsNull, 1, 1}},
      {"isnumeric", {FnIsNumeric, 1, 1}}, {"isarray", {FnIsArray, 1, 1}}, {"isobject", {FnIsObject, 1, 1}},
      {"vartype", {FnVarType, 1, 1}}, {"typename", {FnTypeName, 1, 1}}, {"array", {FnArray, 0, 1 << 16}},
      {"ubound", {FnUBound, 1, 2}}, {"lbound", {FnLBound, 1, 2}}, {"createobject", {FnCreateObject, 1, 2}},
      {"msgbox", {FnMsgBox, 1, 5}}, {"inputbox", {FnInputBox, 1, 7}},
  };
  return table;
}

}  // namespace builtins_detail

bool IsBuiltin(const std::string& key) { return builtins_detail::Table().count(key) != 0; }

Value CallBuiltin(const std::string& key, std::vector<Value>& args, BuiltinContext& context) {
  const auto& table = builtins_detail::Table();
  const auto it = table.find(key);
  if (it == table.end()) throw ScriptError(13, "Type mismatch");
  if (int(args.size()) < it->second.minArgs || int(args.size()) > it->second.maxArgs)
    throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
  return it->second.fn(args, context);
}

}  // namespace quorra::vbs
