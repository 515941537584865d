// VBScript's built-in functions: conversions, arithmetic, strings, arrays, type checks, and the
// functions the host serves (CreateObject, MsgBox, InputBox).
#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "scripting/vbscript/vbs_dates.h"
#include "scripting/vbscript/vbs_objects.h"
#include "scripting/vbscript/vbs_operators.h"
#include "scripting/vbscript/vbs_text.h"

namespace quorra::vbs {
namespace builtins_detail {

using Args = std::vector<Value>;
using BuiltinFn = Value (*)(Args&, BuiltinContext&);

// One row of Table(). Both bounds are inclusive, and CallBuiltin checks them before the call. That
// is why the functions index a[0] up to a[minArgs - 1] without looking at the size, and must ask
// Given or a.size() about the arguments beyond. Lowering minArgs without changing the function
// would let it read past the end of the list.
struct BuiltinEntry {
  BuiltinFn fn;
  int minArgs;
  int maxArgs;
};

// Raises the run-time error 5 the functions here share for an argument out of range. Being
// noreturn, it may end a function that returns a value, as it does in IntervalOf.
[[noreturn]] void BadArgument()
{
  throw ScriptError(5, "Invalid procedure call or argument");
}

// An optional argument counts as left out both when the list ends before it and when it holds
// Empty, so either way the caller takes its default. Null is not Empty: it counts as given and
// goes on to the conversion.
bool Given(const Args& a, size_t i)
{
  return i < a.size() && !a[i].IsEmpty();
}

// Text arguments; Null gives Null results in the functions that allow it (checked by callers).
std::string Text(const Value& v)
{
  return ToStr(v);
}

// A length or repeat count. Negative numbers are refused here, so the callers can cast the result
// to size_t without it turning into a huge number.
int32_t Count(const Value& v)
{
  const int32_t n = ToLong(v);
  if (n < 0) BadArgument();
  return n;
}

// Whether a comparison argument asks for text comparison (1) rather than binary (0).
bool TextCompare(const Args& a, size_t i)
{
  // A number other than 1 means a binary comparison; it raises no error.
  return Given(a, i) && ToLong(a[i]) == 1;
}

// A text argument's characters, folded for a text compare.
std::u16string Chars(const Value& v, bool fold = false)
{
  std::u16string units = Units(Text(v));
  return fold ? Folded(std::move(units)) : units;
}
// The UTF-16 bytes the byte functions see, their ASCII letters folded for a text compare.
std::string FoldedBytes(std::string bytes, bool fold)
{
  if (fold) {
    for (char& c : bytes) c = c >= 'A' && c <= 'Z' ? char(c + 0x20) : c;
  }
  return bytes;
}

// Puts a whole result back into the type of the argument it came from, so Int of a Date stays a
// Date. A Boolean becomes an Integer, and types not named here, such as String, give a Double. The
// casts are unchecked: d must already fit the type, which holds for a value that was only floored,
// truncated or made positive, except for the lowest Integer and Long, which FnAbs takes out first.
Value IntegerTyped(double d, const Value& like)
{
  if (like.type() == Type::Byte) return Value::Byte(uint8_t(d));
  if (like.type() == Type::Long) return Value::Long(int32_t(d));
  if (like.type() == Type::Integer || like.type() == Type::Boolean) return Value::Integer(int32_t(d));
  if (like.type() == Type::Single) return Value::Single(d);
  if (like.IsDate()) return Value::Date(d);
  if (like.type() == Type::Currency) return Value::Currency(d);
  return Value::Double(d);
}

// The range is tested on the converted Long, so 32768 raises error 6 instead of wrapping to
// -32768.
Value FnCInt(Args& a, BuiltinContext&)
{
  const int32_t v = ToLong(a[0]);
  if (v < -32768 || v > 32767) throw ScriptError(6, "Overflow");
  return Value::Integer(v);
}
Value FnCLng(Args& a, BuiltinContext&)
{
  return Value::Long(ToLong(a[0]));
}
Value FnCByte(Args& a, BuiltinContext&)
{
  const int32_t v = ToLong(a[0]);
  if (v < 0 || v > 255) throw ScriptError(6, "Overflow");
  return Value::Byte(uint8_t(v));
}
Value FnCDbl(Args& a, BuiltinContext&)
{
  return Value::Double(ToDouble(a[0]));
}
Value FnCCur(Args& a, BuiltinContext&)
{
  return Value::Currency(ToDouble(a[0]));
}
Value FnCSng(Args& a, BuiltinContext&)
{
  return Value::Single(ToDouble(a[0]));
}
Value FnCStr(Args& a, BuiltinContext&)
{
  return Value::String(ToStr(a[0]));
}
Value FnCBool(Args& a, BuiltinContext&)
{
  return Value::Boolean(ToBool(a[0]));
}
// Rounds down, towards minus infinity: Int(-2.5) is -3, where Fix(-2.5) is -2. The two agree for
// numbers from zero up.
Value FnInt(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return IntegerTyped(std::floor(ToDouble(a[0])), a[0]);
}
// Cuts the fraction off, rounding towards zero: Fix(-2.5) is -2.
Value FnFix(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return IntegerTyped(std::trunc(ToDouble(a[0])), a[0]);
}
Value FnAbs(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  // The lowest Integer or Long has no opposite of its type: negation widens it.
  const Type t = a[0].type();
  if ((t == Type::Integer || t == Type::Long) && a[0].AsInt() < 0) return ApplyUnary(Op::Neg, a[0]);
  return IntegerTyped(std::fabs(ToDouble(a[0])), a[0]);
}
Value FnSgn(Args& a, BuiltinContext&)
{
  const double d = ToDouble(a[0]);
  return Value::Integer(d > 0 ? 1 : (d < 0 ? -1 : 0));
}
// Scales, rounds to a whole number and scales back. In the default rounding mode nearbyint takes
// halves to the even neighbour, so Round(2.5) is 2 and Round(3.5) is 4.
Value FnRound(Args& a, BuiltinContext&)
{
  const double d = ToDouble(a[0]);
  const int32_t places = Given(a, 1) ? ToLong(a[1]) : 0;
  if (places < 0 || places > 15) BadArgument();
  const double scale = std::pow(10.0, places);
  const double r = std::nearbyint(d * scale) / scale;
  // Without decimals a whole-numbered type comes back untouched and keeps its type. With decimals
  // asked for, the same Integer falls through and is returned as a Double.
  if (places == 0 && (a[0].type() == Type::Integer || a[0].type() == Type::Long || a[0].type() == Type::Byte))
    return a[0];
  if (a[0].type() == Type::Single) return Value::Single(r);
  return Value::Double(r);
}
Value FnSqr(Args& a, BuiltinContext&)
{
  const double d = ToDouble(a[0]);
  if (d < 0) BadArgument();
  return Value::Double(std::sqrt(d));
}
Value FnExp(Args& a, BuiltinContext&)
{
  // A large argument makes exp infinite (Exp(710) does), which is reported as error 6. A large
  // negative one just runs down to 0.
  const double r = std::exp(ToDouble(a[0]));
  if (std::isinf(r)) throw ScriptError(6, "Overflow");
  return Value::Double(r);
}
Value FnLog(Args& a, BuiltinContext&)
{
  const double d = ToDouble(a[0]);
  // Zero is refused along with the negatives, since its logarithm would be minus infinity.
  if (d <= 0) BadArgument();
  return Value::Double(std::log(d));
}
Value FnSin(Args& a, BuiltinContext&)
{
  return Value::Double(std::sin(ToDouble(a[0])));
}
Value FnCos(Args& a, BuiltinContext&)
{
  return Value::Double(std::cos(ToDouble(a[0])));
}
Value FnTan(Args& a, BuiltinContext&)
{
  return Value::Double(std::tan(ToDouble(a[0])));
}
Value FnAtn(Args& a, BuiltinContext&)
{
  return Value::Double(std::atan(ToDouble(a[0])));
}
// Takes the digits from the lowest up and puts each in front: 26 in base 16 gives "A", then "1"
// before it, so "1A". The loop runs once even for 0, which therefore gives "0" and not an empty
// text. The value is unsigned, so a negative number passed in as its bit pattern shows all its
// bits.
std::string Radix(uint32_t v, int base)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), digits[v % unsigned(base)]);
    v /= unsigned(base);
  } while (v);
  return s;
}
// Hex and Oct show Integer values as 16-bit patterns, as VBScript does (Hex(-1) is "FFFF").
uint32_t Pattern(const Value& v)
{
  const int32_t n = ToLong(v);
  const bool wide =
      v.type() == Type::Long || v.type() == Type::Double || v.type() == Type::Single || v.type() == Type::String;
  // Only negative numbers of the narrow types are cut to 16 bits. The same -1 held in a Long goes
  // on to the next line and shows as "FFFFFFFF".
  if (!wide && n >= -32768 && n < 0) return uint16_t(n);
  return uint32_t(n);
}
Value FnHex(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::String(Radix(Pattern(a[0]), 16));
}
Value FnOct(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::String(Radix(Pattern(a[0]), 8));
}
// Rnd gives a Single: 0 repeats the last number, a negative number starts the sequence again
// from a seed made of its Single bits, so the same negative number gives the same numbers.
Value FnRnd(Args& a, BuiltinContext& c)
{
  // Without an argument Rnd acts as for a positive number: it moves on to the next number of the
  // sequence.
  const double x = a.empty() ? 1.0 : ToDouble(a[0]);
  if (x < 0) {
    const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(x));
    // The top byte of the Single, with its sign and most of the exponent, is added into the low
    // bits before the cut to 24 bits. For Rnd(-1) the bits are BF800000; adding BF and masking
    // gives the seed 8000BF.
    c.randomState = (bits + (bits >> 24)) & 0xFFFFFFu;
  }
  // One step of a linear congruential generator modulo 2^24. The product may wrap at 32 bits
  // without harm, because the mask keeps only the low 24. A negative argument steps too, after
  // seeding: Rnd(-1) goes from 8000BF to 3758214, and the result is 3758214 / 16777216, about
  // 0.224007. Changing the constants changes the sequence every script gets for a given seed.
  if (x != 0) c.randomState = (c.randomState * 1140671485u + 12820163u) & 0xFFFFFFu;
  // The state is below 2^24, so the result is at least 0 and below 1.
  return Value::Single(double(c.randomState) / 16777216.0);
}
Value FnRandomize(Args& a, BuiltinContext& c)
{
  // With an argument the low 24 bits of the number become the state as they are, without the
  // mixing a negative Rnd argument gets. Without one the clock is read in whole seconds, so two
  // calls within the same second set the same state.
  c.randomState = a.empty() ? uint32_t(std::time(nullptr)) & 0xFFFFFFu : uint32_t(ToLong(a[0])) & 0xFFFFFFu;
  return {};
}
// Seconds since local midnight, with milliseconds. The clock is read once, and both the
// broken-down local time and the milliseconds come from that reading, so they belong to the same
// moment. The value falls back to 0 at midnight, so a difference taken across midnight is
// negative.
Value FnTimer(Args&, BuiltinContext&)
{
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return Value::Single(local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + double(ms) / 1000.0);
}

Value FnLen(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  // In a string known to be ASCII each character is one byte, so the size is the length and no
  // text has to be copied or counted. Other values are turned to text and counted in UTF-16 units.
  if (a[0].type() == Type::String && a[0].IsAsciiString()) return Value::Long(int32_t(a[0].AsString().size()));
  return Value::Long(int32_t(UnitCount(Text(a[0]))));
}
// A string's UTF-16 bytes, two to a character, low byte first: what the byte functions (AscB,
// ChrB, LenB, LeftB, RightB, MidB, InStrB) work on.
std::string BytesOf(const Value& v)
{
  // A value that is not a string is first turned into its text, so the byte functions see the
  // number 12 as the four bytes of "12".
  return v.type() == Type::String ? v.Utf16Bytes() : Value::String(Text(v)).Utf16Bytes();
}

// Left ('L'), Right ('R') and Mid ('M') on the characters or, as LeftB, RightB and MidB, on the bytes.
template <char Which, bool Bytes>
Value FnSlice(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  const std::string s = Bytes ? BytesOf(a[0]) : Text(a[0]);
  // Where the `index`th character (or byte) begins; npos past the end.
  const bool oneByteEach = Bytes || (a[0].type() == Type::String && a[0].IsAsciiString());
  // Turns a count of characters or bytes into an offset in the stored text. The npos for a count
  // past the end serves as a length for substr, which then takes everything there is: Left("abc",
  // 10) is "abc".
  auto at = [=](std::string_view from, size_t index) {
    if (oneByteEach) return index <= from.size() ? index : std::string_view::npos;
    return OffsetOfUnit(from, index);
  };
  // The byte functions hand back raw UTF-16 bytes, which must be wrapped as such; passing them to
  // Value::String would read them as text.
  auto result = [](std::string part) {
    return Bytes ? Value::StringOfBytes(std::move(part)) : Value::String(std::move(part));
  };
  // In Mid the second argument is the start, not a length, so it is not read as a count here and n
  // stays unused.
  const size_t n = Which == 'M' ? 0 : size_t(Count(a[1]));
  if (Which == 'L') return result(s.substr(0, at(s, n)));
  // The count is limited to the size before it is subtracted, since the unsigned subtraction would
  // wrap: Right("abc", 5) starts at 3 - 3 = 0 and gives the whole text.
  if (Which == 'R') return result(s.substr(oneByteEach ? s.size() - std::min(n, s.size()) : OffsetOfLastUnits(s, n)));
  const int32_t start = ToLong(a[1]);
  if (start < 1) BadArgument();
  const size_t first = at(s, size_t(start) - 1);
  // A start past the last character gives an empty text and no error: Mid("abc", 4) ends here with
  // first equal to the size.
  if (first == std::string_view::npos || first == s.size()) return Value::String("");
  if (!Given(a, 2)) return result(s.substr(first));
  // The length is measured from `first`, not from the start of the text. Mid("abcdef", 2, 3) has
  // first 1, then three characters of "bcdef", so "bcd". A length beyond the end becomes npos and
  // takes the rest.
  return result(s.substr(first, at(std::string_view(s).substr(first), size_t(Count(a[2])))));
}

// InStr(s1, s2) or InStr(start, s1, s2[, compare]), on the characters or, as InStrB, on the bytes.
Value Find(Args& a, bool bytes)
{
  size_t first = 0;
  int32_t start = 1;
  // The number of arguments decides what the first one is: from three on it is the start. The
  // comparison argument is therefore reached only when a start is passed too.
  if (a.size() >= 3) {
    start = ToLong(a[0]);
    if (start < 1) BadArgument();
    first = 1;
  }
  // Null in either text makes the result Null, but only after the start was checked: a start below
  // 1 raises error 5 even then.
  if (a[first].IsNull() || a[first + 1].IsNull()) return Value::Null();
  const bool fold = a.size() >= 4 && TextCompare(a, 3);
  auto find = [start](const auto& s, const auto& t) {
    // An empty search text is found at the start itself, even one place past the end: InStr(4,
    // "abc", "") is 4, and a start of 5 gives 0. A search text with characters needs a start
    // inside the text.
    if (size_t(start) > s.size() + (t.empty() ? 1 : 0)) return Value::Long(0);
    const size_t at = s.find(t, size_t(start) - 1);
    return Value::Long(at == std::string::npos ? 0 : int32_t(at) + 1);
  };
  // Positions here count bytes from 1. In "ab" the letter b begins after the two bytes of a, so
  // InStrB("ab", "b") is 3.
  if (bytes) return find(FoldedBytes(BytesOf(a[first]), fold), FoldedBytes(BytesOf(a[first + 1]), fold));
  if (!fold) {
    // Each character's bytes begin where no other's end: the bytes are found where the characters are.
    const std::string s = Text(a[first]), t = Text(a[first + 1]);
    const bool oneByteEach = a[first].type() == Type::String && a[first].IsAsciiString();
    // Only the text searched in decides how the start turns into an offset. A start beyond the end
    // must become npos in both branches, as the next line turns that into 0.
    const size_t from = !oneByteEach                    ? OffsetOfUnit(s, size_t(start) - 1)
                        : size_t(start) - 1 <= s.size() ? size_t(start) - 1
                                                        : std::string::npos;
    if (from == std::string::npos || (from == s.size() && !t.empty())) return Value::Long(0);
    const size_t at = s.find(t, from);
    if (at == std::string::npos) return Value::Long(0);
    // The match was found at a byte offset and is turned back into a character position by
    // counting the units before it. If é is stored in two bytes, the b of "éb" lies at offset 2,
    // one unit precedes it, and the result is 2.
    return Value::Long(int32_t(oneByteEach ? at : UnitCount(std::string_view(s).substr(0, at))) + 1);
  }
  return find(Chars(a[first], fold), Chars(a[first + 1], fold));
}
Value FnInStr(Args& a, BuiltinContext&)
{
  return Find(a, false);
}
Value FnInStrB(Args& a, BuiltinContext&)
{
  return Find(a, true);
}

// Gives the low byte of the first character's UTF-16 unit, as that byte comes first: AscB("A") is
// 65.
Value FnAscB(Args& a, BuiltinContext&)
{
  const std::string b = BytesOf(a[0]);
  if (b.empty()) BadArgument();
  return Value::Integer(static_cast<unsigned char>(b[0]));
}
// Makes a string of a single byte, half a UTF-16 character, which is why it is built as bytes and
// not as text.
Value FnChrB(Args& a, BuiltinContext&)
{
  const int32_t n = ToLong(a[0]);
  if (n < 0 || n > 255) BadArgument();
  return Value::StringOfBytes(std::string(1, char(n)));
}
// Two bytes for each UTF-16 unit: LenB("abc") is 6.
Value FnLenB(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::Long(int32_t(BytesOf(a[0]).size()));
}

// Searches backwards. The start is counted from the left and names the last character a match may
// cover; the result is also counted from the left, with 0 for not found. Null in either text gives
// Null before the start is looked at.
Value FnInStrRev(Args& a, BuiltinContext&)
{
  if (a[0].IsNull() || a[1].IsNull()) return Value::Null();
  const bool fold = TextCompare(a, 3);
  const std::u16string s = Chars(a[0], fold), t = Chars(a[1], fold);
  int32_t start = Given(a, 2) ? ToLong(a[2]) : -1;
  if (start == 0 || start < -1) BadArgument();
  // -1, also the default, means the end of the text. For an empty text the start becomes 0 here,
  // which the check above would have refused as an argument.
  if (start == -1) start = int32_t(s.size());
  if (size_t(start) > s.size()) return Value::Long(0);
  if (t.empty()) return Value::Long(start);
  // Keeps the subtraction below from wrapping when the search text is longer than the part
  // searched.
  if (t.size() > size_t(start)) return Value::Long(0);
  // rfind wants the last place a match may begin, so the length is taken off the start.
  // InStrRev("abcabc", "bc", 5) may begin at offset 3 at the latest: the match at 4 is passed
  // over, the one at 1 is taken, and the result is 2.
  const size_t at = s.rfind(t, size_t(start) - t.size());
  return Value::Long(at == std::string::npos ? 0 : int32_t(at) + 1);
}
Value FnUCase(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::String(UpperCase(Text(a[0])));
}
Value FnLCase(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::String(LowerCase(Text(a[0])));
}
// Shared by Trim, LTrim and RTrim. Only the space character is removed; tabs and line breaks stay.
// The right end stops at b, so a text of nothing but spaces gives an empty text.
Value Trimmed(const Value& v, bool left, bool right)
{
  if (v.IsNull()) return v;
  std::string s = Text(v);
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == ' ') ++b;
  if (right)
    while (e > b && s[e - 1] == ' ') --e;
  return Value::String(s.substr(b, e - b));
}
Value FnTrim(Args& a, BuiltinContext&)
{
  return Trimmed(a[0], true, true);
}
Value FnLTrim(Args& a, BuiltinContext&)
{
  return Trimmed(a[0], true, false);
}
Value FnRTrim(Args& a, BuiltinContext&)
{
  return Trimmed(a[0], false, true);
}
Value FnReplace(Args& a, BuiltinContext& c)
{
  // Replace(s, find, with[, start[, count[, compare]]]): the result begins at start.
  if (a[0].IsNull() || a[1].IsNull() || a[2].IsNull()) return Value::Null();
  const std::u16string s = Chars(a[0]), find = Chars(a[1]), with = Chars(a[2]);
  const int32_t start = Given(a, 3) ? ToLong(a[3]) : 1;
  const int32_t count = Given(a, 4) ? ToLong(a[4]) : -1;
  // A count of -1 replaces every match, and 0 replaces none but still cuts off the text before the
  // start.
  if (start < 1 || count < -1) BadArgument();
  if (size_t(start) > s.size()) return Value::String("");
  const bool fold = TextCompare(a, 5);
  // The search runs on folded copies while the output is copied from the unfolded text at the same
  // positions, so the kept parts retain their case. This relies on Folded giving one unit for each
  // unit; a folding that changed the length would shift every later piece.
  const std::u16string hay = fold ? Folded(s) : s, needle = fold ? Folded(find) : find;
  std::u16string out;
  size_t pos = size_t(start) - 1;
  int32_t done = 0;
  // An empty search text would match at the same place for ever, so the loop is skipped and the
  // text passes through. Replace("aaa", "a", "b", 2, 1) starts at offset 1, writes "b", stops at
  // the count and adds the last "a": "ba".
  while (!needle.empty() && (count < 0 || done < count)) {
    const size_t at = hay.find(needle, pos);
    if (at == std::string::npos) break;
    out.append(s, pos, at - pos);
    out += with;
    // Checked after each replacement and not only at the end, so a result that grows too long
    // stops the loop early.
    CheckStringLength(out.size(), c.limits);
    pos = at + needle.size();
    ++done;
  }
  out.append(s, pos, std::u16string::npos);
  CheckStringLength(out.size(), c.limits);
  return Value::String(FromUnits(out));
}
Value FnSplit(Args& a, BuiltinContext& c)
{
  const std::u16string s = Chars(a[0]);
  const std::u16string delim = a.size() > 1 && !a[1].IsEmpty() ? Chars(a[1]) : std::u16string(u" ");
  const int32_t limit = Given(a, 2) ? ToLong(a[2]) : -1;
  std::vector<Value> parts;
  // An empty text gives an array without items, not one holding an empty text.
  if (s.empty()) return Value::ArrayOf({});
  // An empty delimiter cannot cut anything, so the whole text becomes the only item.
  if (delim.empty()) return Value::ArrayOf({Value::String(FromUnits(s))});
  const bool fold = TextCompare(a, 3);
  const std::u16string hay = fold ? Folded(s) : s, needle = fold ? Folded(delim) : delim;
  size_t pos = 0;
  for (;;) {
    // Leaves one place for the rest of the text. Split("a,b,c", ",", 2) stops after "a", and the
    // last item is "b,c". With a negative limit the test is skipped and every delimiter cuts.
    if (limit >= 0 && int32_t(parts.size()) == limit - 1) break;
    const size_t at = hay.find(needle, pos);
    if (at == std::string::npos) break;
    parts.push_back(Value::String(FromUnits(s.substr(pos, at - pos))));
    if (parts.size() > c.limits.maxArrayItems) throw ScriptError(7, "Out of memory");
    pos = at + needle.size();
  }
  // The piece after the last delimiter is added even when it is empty: Split("a,", ",") gives "a"
  // and "".
  if (limit != 0) parts.push_back(Value::String(FromUnits(s.substr(pos))));
  return Value::ArrayOf(std::move(parts));
}
Value FnJoin(Args& a, BuiltinContext& c)
{
  // Only an array of one dimension can be joined; any other value, Null included, raises error 13.
  if (!a[0].IsArray() || a[0].AsArray()->upper.size() != 1) throw ScriptError(13, "Type mismatch");
  const std::string delim = a.size() > 1 ? Text(a[1]) : std::string(" ");
  std::string out;
  bool first = true;
  // The delimiter goes before each item except the first, so an array without items gives an empty
  // text. The length is checked item by item, before the text can grow far past the limit.
  for (const Value& item : a[0].AsArray()->items) {
    if (!first) out += delim;
    first = false;
    out += Text(item);
    CheckStringLength(out.size(), c.limits);
  }
  return Value::String(out);
}
Value FnSpace(Args& a, BuiltinContext& c)
{
  const int32_t n = Count(a[0]);
  // The limit is checked before the text is built, so a huge count fails without the memory being
  // asked for.
  CheckStringLength(size_t(n), c.limits);
  return Value::String(std::string(size_t(n), ' '));
}
Value FnString(Args& a, BuiltinContext& c)
{
  const int32_t n = Count(a[0]);
  CheckStringLength(size_t(n), c.limits);
  char16_t ch;
  if (a[1].type() == Type::String) {
    if (a[1].AsString().empty()) BadArgument();
    // Only the first character of the text is repeated: String(3, "xyz") is "xxx".
    ch = Units(a[1].AsString())[0];
  } else {
    // A number is cut to its low byte instead of being refused: 321 becomes 65, the letter A.
    ch = UnitOfByte(static_cast<unsigned char>(ToLong(a[1]) & 0xFF));
  }
  std::string one;
  AppendUnit(one, ch);
  std::string out;
  out.reserve(one.size() * size_t(n));
  for (int32_t i = 0; i < n; ++i) out += one;
  return Value::String(out);
}
Value FnStrComp(Args& a, BuiltinContext&)
{
  if (a[0].IsNull() || a[1].IsNull()) return Value::Null();
  const std::string x = Text(a[0]), y = Text(a[1]);
  // Both comparisons promise only the sign of their result, not its size, so the next line reduces
  // it to -1, 0 or 1. The binary one compares the stored bytes.
  const int r = TextCompare(a, 2) ? CollateText(x, y) : x.compare(y);
  return Value::Integer(r < 0 ? -1 : (r > 0 ? 1 : 0));
}
Value FnStrReverse(Args& a, BuiltinContext&)
{
  std::u16string s = Chars(a[0]);
  std::reverse(s.begin(), s.end());
  return Value::String(FromUnits(s));
}
Value OneChar(char16_t unit)
{
  std::string s;
  AppendUnit(s, unit);
  return Value::String(std::move(s));
}
// Chr and Asc take the code page's character codes, ChrW and AscW the UTF-16 ones (above 32767
// also as the negative Integer AscW gives back).
Value FnChr(Args& a, BuiltinContext&)
{
  const int32_t n = ToLong(a[0]);
  if (n < 0 || n > 255) BadArgument();
  return OneChar(UnitOfByte(static_cast<unsigned char>(n)));
}
Value FnChrW(Args& a, BuiltinContext&)
{
  const int32_t n = ToLong(a[0]);
  // Both ways of writing a unit above 32767 are accepted: -1 and 65535 give the same character,
  // because the cast to 16 unsigned bits wraps the negative number.
  if (n < -32768 || n > 65535) BadArgument();
  return OneChar(char16_t(uint16_t(n)));
}
// The first UTF-16 unit, for Asc and AscW. An empty text has none and raises error 5.
char16_t FirstChar(const Value& v)
{
  const std::string s = Text(v);
  if (s.empty()) BadArgument();
  return Units(s)[0];
}
Value FnAsc(Args& a, BuiltinContext&)
{
  const int code = ByteOfUnit(FirstChar(a[0]));
  // A character for which ByteOfUnit gives a negative result is answered with 63, the code of the
  // question mark.
  return Value::Integer(code < 0 ? '?' : code);
}
Value FnAscW(Args& a, BuiltinContext&)
{
  // The cast to a signed 16-bit number turns units above 32767 negative: the unit FF21, 65313,
  // comes out as -223. ChrW takes it back in that form.
  return Value::Integer(int16_t(FirstChar(a[0])));
}

// Keeps the items that contain the wanted text or, with the third argument false, those that do
// not. Matching uses the folded text, but the kept item is the unfolded one, and it is always a
// string even when the array held a number. An empty wanted text is found in every item, so it
// keeps all of them or none.
Value FnFilter(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) throw ScriptError(94, "Invalid use of Null");
  if (!a[0].IsArray() || a[0].AsArray()->upper.size() != 1) throw ScriptError(13, "Type mismatch");
  const bool include = Given(a, 2) ? ToBool(a[2]) : true;
  const bool fold = TextCompare(a, 3);
  const std::u16string wanted = Chars(a[1], fold);
  std::vector<Value> kept;
  for (const Value& item : a[0].AsArray()->items) {
    const std::string text = Text(item);
    const std::u16string chars = fold ? Folded(Units(text)) : Units(text);
    if ((chars.find(wanted) != std::u16string::npos) == include) kept.push_back(Value::String(text));
  }
  return Value::ArrayOf(std::move(kept));
}
// Escape leaves ASCII letters, digits and @*_+-./ as they are and writes every other character
// %XX, or %uXXXX beyond 255.
Value FnEscape(Args& a, BuiltinContext& c)
{
  if (a[0].IsNull()) return a[0];
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char16_t u : Chars(a[0])) {
    // The test for units below 80 hex comes first because isalnum is defined only for values an
    // unsigned char can hold; it also leaves letters beyond ASCII to be escaped.
    if (u < 0x80 && (std::isalnum(u) || std::string_view("@*_+-./").find(char(u)) != std::string_view::npos)) {
      out += char(u);
    } else if (u < 0x100) {
      // A space becomes %20 and é, unit E9, becomes %E9. The euro sign, unit 20AC, takes the
      // longer form below: %u20AC.
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += "%u";
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 15];
    }
    CheckStringLength(out.size(), c.limits);
  }
  return Value::String(out);
}
Value FnUnescape(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  const std::string s = Text(a[0]);
  // Reads exactly `count` hex digits. On false the value may be half read, so it must be used only
  // after true. The bounds test comes first, so an escape cut off by the end of the text simply
  // fails.
  auto hexAt = [&](size_t at, size_t count, unsigned& value) {
    if (at + count > s.size()) return false;
    value = 0;
    for (size_t k = at; k < at + count; ++k) {
      if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
      value = value * 16 +
              unsigned(std::isdigit(static_cast<unsigned char>(s[k])) ? s[k] - '0' : std::toupper(s[k]) - 'A' + 10);
    }
    return true;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned v = 0;
    // The long form is tried first. If its four digits are not there, the short form fails as
    // well, since u is no hex digit, and the percent sign is copied as it stands. A malformed
    // escape is thus kept and raises no error: "%41%zz" gives "A%zz".
    if (s[i] == '%' && i + 1 < s.size() && (s[i + 1] == 'u' || s[i + 1] == 'U') && hexAt(i + 2, 4, v)) {
      AppendUnit(out, char16_t(v));
      // Five here and one from the loop step over the six characters of %uXXXX; in the short form
      // two and one step over three.
      i += 5;
    } else if (s[i] == '%' && hexAt(i + 1, 2, v)) {
      AppendUnit(out, char16_t(v));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return Value::String(out);
}
Value FnRGB(Args& a, BuiltinContext&)
{
  int32_t rgb = 0;
  // Runs from the last argument to the first, so the first ends up in the lowest byte. RGB(255,
  // 128, 0) goes 0, then 128, then 128 * 256 + 255 = 33023. Parts above 255 count as 255, and
  // negative ones raise error 5.
  for (int i = 2; i >= 0; --i) {
    const int32_t v = ToLong(a[size_t(i)]);
    if (v < 0) BadArgument();
    rgb = rgb * 256 + std::min(v, 255);
  }
  return Value::Long(rgb);
}
Value FnScriptEngine(Args&, BuiltinContext&)
{
  return Value::String("VBScript");
}
Value FnScriptEngineMajorVersion(Args&, BuiltinContext&)
{
  return Value::Long(5);
}
Value FnScriptEngineMinorVersion(Args&, BuiltinContext&)
{
  return Value::Long(8);
}
Value FnScriptEngineBuildVersion(Args&, BuiltinContext&)
{
  return Value::Long(16384);
}
// The locale is always English (United States), whose formats the functions above use.
Value FnGetLocale(Args&, BuiltinContext&)
{
  // setlocale is entered in the table with this function too: its argument is not read, and the
  // answer stays the same.
  return Value::Long(1033);
}

Value FnIsEmpty(Args& a, BuiltinContext&)
{
  return Value::Boolean(a[0].IsEmpty());
}
Value FnIsNull(Args& a, BuiltinContext&)
{
  return Value::Boolean(a[0].IsNull());
}
Value FnIsNumeric(Args& a, BuiltinContext&)
{
  double d = 0;
  // A string is numeric when it can be read as a number; the number itself is dropped. Other
  // values are judged by their type alone.
  if (a[0].type() == Type::String) return Value::Boolean(ParseNumber(a[0].AsString(), d));
  return Value::Boolean(a[0].IsNumeric());
}
Value FnIsArray(Args& a, BuiltinContext&)
{
  return Value::Boolean(a[0].IsArray());
}
Value FnIsObject(Args& a, BuiltinContext&)
{
  return Value::Boolean(a[0].IsObject());
}
// An object with a default property answers the type of that property's value.
Value FnVarType(Args& a, BuiltinContext&)
{
  // An object variable that refers to nothing has no property to ask, so it goes straight to its
  // own type code.
  if (a[0].IsObject() && a[0].AsObject()) {
    try {
      return Value::Integer(VarTypeOf(ValueOf(a[0])));
    } catch (const ScriptError& e) {
      // Failing to get the default property is not an error here: the object's own type code is
      // answered below. Fatal errors must go on, or the script would run on after one.
      if (e.fatal) throw;
    }
  }
  return Value::Integer(VarTypeOf(a[0]));
}
Value FnTypeName(Args& a, BuiltinContext&)
{
  return Value::String(TypeNameOf(a[0]));
}

Value FnArray(Args& a, BuiltinContext&)
{
  std::vector<Value> items;
  // Deep copies, so an array passed as an item does not share its items with the new array; a
  // later change to one leaves the other alone.
  for (const Value& v : a) items.push_back(v.DeepCopy());
  return Value::ArrayOf(std::move(items));
}
// Dimensions are counted from 1 and the first is the default. LBound is 0 for every dimension, yet
// it goes through the same check, so asking for a dimension the array does not have raises error 9
// there too.
Value Bound(Args& a, bool upper)
{
  if (!a[0].IsArray()) throw ScriptError(13, "Type mismatch");
  const ArrayData& arr = *a[0].AsArray();
  const int32_t dim = a.size() > 1 ? ToLong(a[1]) : 1;
  if (dim < 1 || size_t(dim) > arr.upper.size()) throw ScriptError(9, "Subscript out of range");
  return Value::Long(upper ? arr.upper[size_t(dim) - 1] : 0);
}
Value FnUBound(Args& a, BuiltinContext&)
{
  return Bound(a, true);
}
Value FnLBound(Args& a, BuiltinContext&)
{
  return Bound(a, false);
}

// ---- Dates

// A value as a date: dates, numbers (days), and texts that read as dates or numbers.
double DateOf(const Value& v)
{
  if (v.IsDate()) return v.AsDoubleRaw();
  double serial = 0;
  if (v.type() == Type::String) {
    // A text is tried as a date first and as a plain number of days only when that fails. The
    // order matters for a text that both readers would accept.
    if (ParseDate(v.AsString(), serial)) return serial;
    if (ParseNumber(v.AsString(), serial)) return serial;
    throw ScriptError(13, "Type mismatch");
  }
  serial = ToDouble(v);
  // The bounds let through the days from 1 January 100 (-657434) to 31 December 9999 (2958465).
  // Written as a negated test, it also refuses a value that is not a number.
  if (!(serial > -657435.0 && serial < 2958466.0)) throw ScriptError(13, "Type mismatch");
  return serial;
}
// Builds a date from its parts and turns a refusal by MakeDate into error 5.
Value DateResult(int64_t year, int64_t month, int64_t day, double seconds)
{
  double serial = 0;
  if (!MakeDate(year, month, day, seconds, serial)) BadArgument();
  return Value::Date(serial);
}
// A whole-number argument of the date functions (DateSerial(2026, 1.5, 1) rounds as CLng does).
int64_t Whole(const Value& v)
{
  return ToLong(v);
}

Value FnDate(Args&, BuiltinContext&)
{
  return Value::Date(std::floor(NowSerial()));
}
Value FnTime(Args&, BuiltinContext&)
{
  // One reading of the clock serves both terms; reading it twice could put them on two sides of
  // midnight.
  const double now = NowSerial();
  return Value::Date(now - std::floor(now));
}
Value FnNow(Args&, BuiltinContext&)
{
  return Value::Date(NowSerial());
}
Value FnDateSerial(Args& a, BuiltinContext&)
{
  int64_t year = Whole(a[0]);
  // Years of one or two digits are put into a century: 0 to 29 become 2000 to 2029, and 30 to 99
  // become 1930 to 1999. Other years are taken as written.
  if (year >= 0 && year <= 29)
    year += 2000;
  else if (year >= 30 && year <= 99)
    year += 1900;
  return DateResult(year, Whole(a[1]), Whole(a[2]), 0);
}
Value FnTimeSerial(Args& a, BuiltinContext&)
{
  // The parts are simply added up, so they may exceed their usual range: TimeSerial(1, 90, 0) is
  // 3600 + 5400 = 9000 seconds, half past two. The sum is made in doubles, which large arguments
  // cannot overflow.
  const double seconds = double(Whole(a[0])) * 3600.0 + double(Whole(a[1])) * 60.0 + double(Whole(a[2]));
  return DateValue(SerialFromLinear(seconds / 86400.0));
}
Value FnCDate(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) throw ScriptError(94, "Invalid use of Null");
  return Value::Date(DateOf(a[0]));
}
Value FnIsDate(Args& a, BuiltinContext&)
{
  double serial = 0;
  if (a[0].IsDate()) return Value::Boolean(true);
  return Value::Boolean(a[0].type() == Type::String && ParseDate(a[0].AsString(), serial));
}
// Drops the time by splitting the date and building it again from year, month and day only.
Value FnDateValue(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  const DateParts p = SplitDate(DateOf(a[0]));
  return DateResult(p.year, p.month, p.day, 0);
}
Value FnTimeValue(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  const DateParts p = SplitDate(DateOf(a[0]));
  // Drops the day and keeps the time as a fraction of a day: noon is 43200 / 86400 = 0.5.
  return Value::Date((p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0);
}
// Year, Month, Day, Hour, Minute, Second: one part of a date; Null gives Null.
template <int DateParts::*Part>
Value FnPart(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  // The template argument names the field of DateParts to read, so the six functions share this
  // body and differ only in their table rows.
  return Value::Integer(SplitDate(DateOf(a[0])).*Part);
}
// The first day of the week an argument asks for: 1 Sunday .. 7 Saturday (0 the system's: Sunday).
int FirstDay(const Args& a, size_t i)
{
  const int32_t d = Given(a, i) ? ToLong(a[i]) : 1;
  if (d < 0 || d > 7) BadArgument();
  return d == 0 ? 1 : d;
}
// Renumbers a weekday (1 Sunday to 7 Saturday) so that firstDay becomes 1. Sunday in a week that
// begins on Monday is (1 - 2 + 7) % 7 + 1 = 7. The added 7 keeps the remainder from going
// negative.
int WeekdayFrom(int weekday, int firstDay)
{
  return (weekday - firstDay + 7) % 7 + 1;
}
Value FnWeekday(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::Integer(WeekdayFrom(SplitDate(DateOf(a[0])).weekday, FirstDay(a, 1)));
}
Value FnMonthName(Args& a, BuiltinContext&)
{
  const int32_t m = ToLong(a[0]);
  if (m < 1 || m > 12) BadArgument();
  return Value::String(MonthNameOf(m, Given(a, 1) && ToBool(a[1])));
}
Value FnWeekdayName(Args& a, BuiltinContext&)
{
  const int32_t d = ToLong(a[0]);
  if (d < 1 || d > 7) BadArgument();
  const int first = FirstDay(a, 2);
  // The reverse of WeekdayFrom: day d of a week beginning at `first` is turned back into Sunday's
  // numbering. WeekdayName(1, False, 2) gives (0 + 1) % 7 + 1 = 2, Monday.
  return Value::String(WeekdayNameOf((d - 1 + first - 1) % 7 + 1, Given(a, 1) && ToBool(a[1])));
}

// The interval names of DateAdd, DateDiff and DatePart.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };
// Matches the whole name, ignoring case. The short names are easily mixed up: "m" is the month and
// "n" the minute, "y" is the day of the year and "yyyy" the year. An unknown name raises error 5.
Interval IntervalOf(const Value& v)
{
  static const std::pair<const char*, Interval> names[] = {
      {"yyyy", Interval::Year}, {"q", Interval::Quarter}, {"m", Interval::Month}, {"y", Interval::DayOfYear},
      {"d", Interval::Day},     {"w", Interval::Weekday}, {"ww", Interval::Week}, {"h", Interval::Hour},
      {"n", Interval::Minute},  {"s", Interval::Second},
  };
  const std::string name = LowerCase(ToStr(v));
  for (const auto& [n, interval] : names) {
    if (name == n) return interval;
  }
  BadArgument();
}
// Whole seconds from 30 December 1899 at midnight.
int64_t SecondsOf(double serial)
{
  const DateParts p = SplitDate(serial);
  return p.dayNumber * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
}
// Division rounded down, where / rounds towards zero: FloorDiv(-1, 12) is -1 and not 0. DateAdd
// and DateDiff need this for months before January and for moments before 30 December 1899.
int64_t FloorDiv(int64_t a, int64_t b)
{
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The first day of week 1 of `year` (as a day number) by the rule for the first week of the year.
int64_t FirstWeekStart(int year, int firstDay, int firstWeek)
{
  double jan1 = 0;
  MakeDate(year, 1, 1, 0, jan1);
  const DateParts p = SplitDate(jan1);
  // 1 January 2026 is a Thursday. With weeks from Monday, 3 days come before it: rules 1 and 2
  // start week 1 on 29 December 2025, and rule 3 on 5 January. At most 3 days before means at
  // least four days of that week lie in the new year, which is the test of rule 2.
  const int intoWeek = WeekdayFrom(p.weekday, firstDay) - 1;  // days of the week before 1 January
  if (firstWeek == 3) return intoWeek == 0 ? p.dayNumber : p.dayNumber + 7 - intoWeek;             // first full week
  if (firstWeek == 2) return intoWeek <= 3 ? p.dayNumber - intoWeek : p.dayNumber + 7 - intoWeek;  // four days
  return p.dayNumber - intoWeek;  // the week of 1 January
}
int WeekOfYear(const DateParts& p, int firstDay, int firstWeek)
{
  int64_t start = FirstWeekStart(p.year, firstDay, firstWeek);
  // Days before week 1 belong to the last week of the year before. With weeks from Sunday and rule
  // 3, week 1 of 2026 starts on 4 January, so 1 January is counted from 5 January 2025: 361 / 7 +
  // 1 = week 52.
  if (p.dayNumber < start) start = FirstWeekStart(p.year - 1, firstDay, firstWeek);
  return int((p.dayNumber - start) / 7) + 1;
}
// The rule for the first week of the year: 1 the week holding 1 January, 2 the first with four
// days, 3 the first full one. 0 and a missing argument both mean 1; other numbers raise error 5.
int FirstWeek(const Args& a, size_t i)
{
  const int32_t w = Given(a, i) ? ToLong(a[i]) : 1;
  if (w < 0 || w > 3) BadArgument();
  return w == 0 ? 1 : w;
}

Value FnDateAdd(Args& a, BuiltinContext&)
{
  const Interval interval = IntervalOf(a[0]);
  if (a[1].IsNull() || a[2].IsNull()) throw ScriptError(94, "Invalid use of Null");
  // A fraction in the count is dropped, not rounded: adding 1.9 months adds one.
  const double count = std::trunc(ToDouble(a[1]));
  // Keeps the cast and the multiplications below within 64 bits. The negated form refuses a count
  // that is not a number as well.
  if (!(std::fabs(count) < 1e8)) BadArgument();
  const int64_t n = int64_t(count);
  const double serial = DateOf(a[2]);
  const DateParts p = SplitDate(serial);
  const double timeOfDay = p.hour * 3600.0 + p.minute * 60.0 + p.second;
  int64_t months = 0;
  switch (interval) {
    case Interval::Year:
      months = n * 12;
      break;
    case Interval::Quarter:
      months = n * 3;
      break;
    case Interval::Month:
      months = n;
      break;
    // Every other interval has a fixed length and is added as seconds. Only year, quarter and
    // month go on past the switch to the calendar arithmetic.
    default: {
      double seconds = 0;
      switch (interval) {
        case Interval::Week:
          seconds = double(n) * 7 * 86400;
          break;
        case Interval::Hour:
          seconds = double(n) * 3600;
          break;
        case Interval::Minute:
          seconds = double(n) * 60;
          break;
        case Interval::Second:
          seconds = double(n);
          break;
        // Day, day of year and weekday all add plain days; "w" does not skip weekends.
        default:
          seconds = double(n) * 86400;
          break;
      }
      // In a date serial before 30 December 1899 the fraction still counts forward from midnight:
      // -1.25 is six in the morning of 29 December. Adding must therefore be done on the linear
      // scale, where that moment is -0.75, and the sum turned back.
      const double linear = LinearFromSerial(serial) + seconds / 86400.0;
      const DateParts r = SplitDate(SerialFromLinear(linear));
      if (r.year < 100 || r.year > 9999 || std::fabs(linear) > 3e6) BadArgument();
      return Value::Date(SerialFromLinear(linear));
    }
  }
  // Whole months keep the day, or take the month's last day when it has fewer.
  int64_t month = p.month - 1 + months;
  // Months are counted from 0 here so that they divide evenly into years. One month before January
  // 2026 is month -1: FloorDiv gives -1, so the year is 2025, and -1 + 12 + 1 makes it month 12.
  const int64_t year = p.year + FloorDiv(month, 12);
  month = month - FloorDiv(month, 12) * 12 + 1;
  double first = 0, next = 0;
  if (year < 100 || year > 9999 || !MakeDate(year, month, 1, 0, first) || !MakeDate(year, month + 1, 1, 0, next))
    BadArgument();
  // The length of the month is the distance between its first day and that of the next. In
  // December the next month is passed as 13, which MakeDate has to carry into the following year.
  const int64_t lastDay = int64_t(LinearFromSerial(next) - LinearFromSerial(first));
  // 31 January 2026 plus one month meets a February of 28 days and becomes 28 February. The time
  // of day, taken out at the top, is put back.
  return DateResult(year, month, std::min<int64_t>(p.day, lastDay), timeOfDay);
}

// Mostly counts the boundaries crossed and not the full spans elapsed: from 31 December to 1
// January is one year, one quarter and one month. The result is negative when the second date is
// the earlier one. Null in either date gives Null, while DateAdd raises an error for it.
Value FnDateDiff(Args& a, BuiltinContext&)
{
  const Interval interval = IntervalOf(a[0]);
  if (a[1].IsNull() || a[2].IsNull()) return Value::Null();
  const DateParts p1 = SplitDate(DateOf(a[1])), p2 = SplitDate(DateOf(a[2]));
  const int64_t s1 = SecondsOf(DateOf(a[1])), s2 = SecondsOf(DateOf(a[2]));
  int64_t r = 0;
  switch (interval) {
    case Interval::Year:
      r = p2.year - p1.year;
      break;
    case Interval::Quarter:
      r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3);
      break;
    case Interval::Month:
      r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month);
      break;
    case Interval::DayOfYear:
    case Interval::Day:
      r = p2.dayNumber - p1.dayNumber;
      break;
    case Interval::Weekday:
      // Full spans of seven days, cut towards zero. From a Saturday to the next day this is 0,
      // while "ww" below gives 1 when weeks begin on Sunday.
      r = (p2.dayNumber - p1.dayNumber) / 7;
      break;
    case Interval::Week: {
      // Weeks counted by the first days of the week between the two dates.
      const int first = FirstDay(a, 3);
      // The day number on which the date's week begins. Two such days always lie a multiple of 7
      // apart, so the division below is exact.
      auto weekStart = [&](const DateParts& p) { return p.dayNumber - (WeekdayFrom(p.weekday, first) - 1); };
      r = (weekStart(p2) - weekStart(p1)) / 7;
      break;
    }
    case Interval::Hour:
      // Counts the full hours passed on the clock: from 10:59 to 11:00 is 1. Rounding down keeps
      // this true for moments before 30 December 1899, whose seconds are negative.
      r = FloorDiv(s2, 3600) - FloorDiv(s1, 3600);
      break;
    case Interval::Minute:
      r = FloorDiv(s2, 60) - FloorDiv(s1, 60);
      break;
    case Interval::Second:
      r = s2 - s1;
      break;
  }
  // The result must fit a Long. Counted in seconds, that is passed after about 68 years.
  if (r < INT32_MIN || r > INT32_MAX) throw ScriptError(6, "Overflow");
  return Value::Long(int32_t(r));
}

// The arguments for the first day and the first week are read only for "w" and "ww", so a bad
// value there goes unnoticed with the other intervals.
Value FnDatePart(Args& a, BuiltinContext&)
{
  const Interval interval = IntervalOf(a[0]);
  if (a[1].IsNull()) return Value::Null();
  const DateParts p = SplitDate(DateOf(a[1]));
  switch (interval) {
    case Interval::Year:
      return Value::Integer(p.year);
    case Interval::Quarter:
      return Value::Integer((p.month - 1) / 3 + 1);
    case Interval::Month:
      return Value::Integer(p.month);
    case Interval::DayOfYear: {
      double jan1 = 0;
      MakeDate(p.year, 1, 1, 0, jan1);
      // The distance from 1 January plus one, so that 1 January is day 1.
      return Value::Integer(int32_t(p.dayNumber - SplitDate(jan1).dayNumber + 1));
    }
    case Interval::Day:
      return Value::Integer(p.day);
    case Interval::Weekday:
      return Value::Integer(WeekdayFrom(p.weekday, FirstDay(a, 2)));
    case Interval::Week:
      return Value::Integer(WeekOfYear(p, FirstDay(a, 2), FirstWeek(a, 3)));
    case Interval::Hour:
      return Value::Integer(p.hour);
    case Interval::Minute:
      return Value::Integer(p.minute);
    case Interval::Second:
      return Value::Integer(p.second);
  }
  return {};
}

Value FnFormatDateTime(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  const int32_t format = Given(a, 1) ? ToLong(a[1]) : 0;
  if (format < 0 || format > 4) BadArgument();
  return Value::String(FormatDate(DateOf(a[0]), format));
}

// ---- Number formats, in the C locale's English forms: "." before the decimals, "," between
// thousands, two decimals, a leading zero, a minus sign; money in dollars, negative in parentheses.

// A tristate argument (-1 true, 0 false, -2 or omitted the default).
bool Tristate(const Args& a, size_t i, bool fallback)
{
  if (!Given(a, i)) return fallback;
  // Numbers other than -1, 0 and -2 raise error 5, so a script passing 1 for true is refused.
  const int32_t t = ToLong(a[i]);
  if (t == -2) return fallback;
  if (t != -1 && t != 0) BadArgument();
  return t == -1;
}

// The digits of |x| rounded half away from zero at `decimals` places, read from its shortest
// decimal form as the reference rounds it ("1.005" to two places is "1.01").
std::string FixedDigits(double x, int decimals)
{
  char buf[64];
  // Sixteen significant digits hide the error of the binary form: 1.005 is stored slightly below
  // its value but prints as 1.005000000000000, so its last digit is seen as a 5. More digits here
  // would bring the error back and round it down.
  std::snprintf(buf, sizeof buf, "%.15e", std::fabs(x));
  // Mantissa digits and the decimal exponent.
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) digits += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The value is 0.digits * 10^(exponent + 1); the digits before the point count pointAt.
  int pointAt = exponent + 1;
  // Small numbers get the zeros between the point and their first digit. 0.005 is "5" with the
  // exponent -3, so pointAt is -2; two zeros go in front, giving "005" with nothing before the
  // point.
  if (pointAt < 0) {
    digits.insert(0, size_t(-pointAt), '0');
    pointAt = 0;
  }
  // Pads with zeros so that the digit deciding the rounding, at index `keep` below, exists.
  if (int(digits.size()) < pointAt + decimals + 1)
    digits.append(size_t(pointAt + decimals + 1 - int(digits.size())), '0');
  const size_t keep = size_t(pointAt + decimals);
  // The first digit dropped decides. For 1.005 to two places the digits are "1005" with pointAt 1,
  // so keep is 3 and the 5 there sets the carry; "100" becomes "101", read as 1.01.
  bool carry = digits[keep] >= '5';
  digits.resize(keep);
  for (size_t i = keep; carry && i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      carry = false;
    }
  }
  // The carry ran through every digit, all nines: 9.99 to one place becomes "00", then "100" with
  // the point one place further on, so "10.0".
  if (carry) {
    digits.insert(digits.begin(), '1');
    ++pointAt;
  }
  // Empty for a number below 1 that did not round up to it, so the text may begin with the point.
  // FormatAmount puts the zero there.
  std::string whole = digits.substr(0, size_t(pointAt));
  const std::string fraction = digits.substr(size_t(pointAt));
  return whole + (decimals > 0 ? "." + fraction : std::string());
}

// The body of FormatNumber, FormatCurrency and FormatPercent. From index `at` the arguments are
// the decimals, the leading zero, the parentheses and the grouping. The digits are made without a
// sign, and the sign is added last, around the finished text.
std::string FormatAmount(double x, const Args& a, size_t at, bool money, bool percent)
{
  int32_t decimals = Given(a, at) ? ToLong(a[at]) : -1;
  if (decimals < -1 || decimals > 99) BadArgument();
  if (decimals == -1) decimals = 2;
  const bool leadingZero = Tristate(a, at + 1, true);
  // Only money has parentheses as its default for negative amounts; numbers and percentages get a
  // minus sign.
  const bool parens = Tristate(a, at + 2, money);
  const bool group = Tristate(a, at + 3, true);
  if (percent) x *= 100;
  // Tested after the multiplication, because a large finite number may become infinite through the
  // factor of 100.
  if (!std::isfinite(x)) throw ScriptError(6, "Overflow");
  std::string text = FixedDigits(x, decimals);
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point), fraction = point == std::string::npos ? "" : text.substr(point);
  // Whether the number shows as zero after rounding: -0.001 to two places is "0.00" and must not
  // get a minus sign or parentheses.
  const bool zero =
      whole.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of(".0") == std::string::npos;
  if (whole.empty()) whole = "0";
  // The zero is dropped only when decimals follow, giving ".50" for 0.5. Without decimals the text
  // would otherwise be empty.
  if (whole == "0" && !leadingZero && !fraction.empty()) whole.clear();
  if (group) {
    // Goes from right to left, so an inserted comma does not move the places still to come:
    // "1234567" becomes "1234,567" and then "1,234,567".
    for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(size_t(i), ",");
  }
  std::string body = (money ? "$" : "") + whole + fraction + (percent ? "%" : "");
  // The sign goes outside the dollar sign: "($5.00)" or "-$5.00".
  if (x < 0 && !zero) body = parens ? "(" + body + ")" : "-" + body;
  return body;
}
Value FnFormatNumber(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::String(FormatAmount(ToDouble(a[0]), a, 1, false, false));
}
Value FnFormatCurrency(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::String(FormatAmount(ToDouble(a[0]), a, 1, true, false));
}
Value FnFormatPercent(Args& a, BuiltinContext&)
{
  if (a[0].IsNull()) return a[0];
  return Value::String(FormatAmount(ToDouble(a[0]), a, 1, false, true));
}

Value FnCreateObject(Args& a, BuiltinContext& c)
{
  return CreateNamedObject(Text(a[0]), c.host, c.limits);
}
Value FnGetObject(Args& a, BuiltinContext& c)
{
  return GetNamedObject(a, c.host, c.limits);
}
Value FnMsgBox(Args& a, BuiltinContext& c)
{
  // The arguments go to the host as they are, without conversion or defaults; only their number
  // has been checked.
  return c.host.MsgBox(a);
}
Value FnInputBox(Args& a, BuiltinContext& c)
{
  return c.host.InputBox(a);
}

// The functions by name, built once at the first call. The keys are lower case and the map
// compares them exactly, so a caller must lower the name first. Each row's bounds have to agree
// with what its function reads.
const std::map<std::string, BuiltinEntry>& Table()
{
  static const std::map<std::string, BuiltinEntry> table = {
      {"cint", {FnCInt, 1, 1}},
      {"clng", {FnCLng, 1, 1}},
      {"cbyte", {FnCByte, 1, 1}},
      {"cdbl", {FnCDbl, 1, 1}},
      {"ccur", {FnCCur, 1, 1}},
      {"csng", {FnCSng, 1, 1}},
      {"cstr", {FnCStr, 1, 1}},
      {"cbool", {FnCBool, 1, 1}},
      {"int", {FnInt, 1, 1}},
      {"fix", {FnFix, 1, 1}},
      {"abs", {FnAbs, 1, 1}},
      {"sgn", {FnSgn, 1, 1}},
      {"round", {FnRound, 1, 2}},
      {"sqr", {FnSqr, 1, 1}},
      {"exp", {FnExp, 1, 1}},
      {"log", {FnLog, 1, 1}},
      {"sin", {FnSin, 1, 1}},
      {"cos", {FnCos, 1, 1}},
      {"tan", {FnTan, 1, 1}},
      {"atn", {FnAtn, 1, 1}},
      {"hex", {FnHex, 1, 1}},
      {"oct", {FnOct, 1, 1}},
      {"rnd", {FnRnd, 0, 1}},
      {"randomize", {FnRandomize, 0, 1}},
      {"timer", {FnTimer, 0, 0}},
      {"len", {FnLen, 1, 1}},
      {"left", {FnSlice<'L', false>, 2, 2}},
      {"right", {FnSlice<'R', false>, 2, 2}},
      {"mid", {FnSlice<'M', false>, 2, 3}},
      {"instr", {FnInStr, 2, 4}},
      {"instrb", {FnInStrB, 2, 4}},
      {"ascb", {FnAscB, 1, 1}},
      {"chrb", {FnChrB, 1, 1}},
      {"lenb", {FnLenB, 1, 1}},
      {"leftb", {FnSlice<'L', true>, 2, 2}},
      {"rightb", {FnSlice<'R', true>, 2, 2}},
      {"midb", {FnSlice<'M', true>, 2, 3}},
      {"instrrev", {FnInStrRev, 2, 4}},
      {"ucase", {FnUCase, 1, 1}},
      {"lcase", {FnLCase, 1, 1}},
      {"trim", {FnTrim, 1, 1}},
      {"ltrim", {FnLTrim, 1, 1}},
      {"rtrim", {FnRTrim, 1, 1}},
      {"replace", {FnReplace, 3, 6}},
      {"split", {FnSplit, 1, 4}},
      {"join", {FnJoin, 1, 2}},
      {"space", {FnSpace, 1, 1}},
      {"string", {FnString, 2, 2}},
      {"strcomp", {FnStrComp, 2, 3}},
      {"strreverse", {FnStrReverse, 1, 1}},
      {"chr", {FnChr, 1, 1}},
      {"chrw", {FnChrW, 1, 1}},
      {"asc", {FnAsc, 1, 1}},
      {"ascw", {FnAscW, 1, 1}},
      {"isempty", {FnIsEmpty, 1, 1}},
      {"isnull", {FnIsNull, 1, 1}},
      {"isnumeric", {FnIsNumeric, 1, 1}},
      {"isarray", {FnIsArray, 1, 1}},
      {"isobject", {FnIsObject, 1, 1}},
      {"vartype", {FnVarType, 1, 1}},
      {"typename", {FnTypeName, 1, 1}},
      {"array", {FnArray, 0, 1 << 16}},
      {"ubound", {FnUBound, 1, 2}},
      {"lbound", {FnLBound, 1, 2}},
      {"createobject", {FnCreateObject, 1, 2}},
      {"getobject", {FnGetObject, 0, 2}},
      {"msgbox", {FnMsgBox, 1, 5}},
      {"inputbox", {FnInputBox, 1, 7}},
      {"filter", {FnFilter, 2, 4}},
      {"escape", {FnEscape, 1, 1}},
      {"unescape", {FnUnescape, 1, 1}},
      {"rgb", {FnRGB, 3, 3}},
      {"scriptengine", {FnScriptEngine, 0, 0}},
      {"scriptenginemajorversion", {FnScriptEngineMajorVersion, 0, 0}},
      {"scriptengineminorversion", {FnScriptEngineMinorVersion, 0, 0}},
      {"scriptenginebuildversion", {FnScriptEngineBuildVersion, 0, 0}},
      {"getlocale", {FnGetLocale, 0, 0}},
      {"setlocale", {FnGetLocale, 0, 1}},
      {"date", {FnDate, 0, 0}},
      {"time", {FnTime, 0, 0}},
      {"now", {FnNow, 0, 0}},
      {"dateserial", {FnDateSerial, 3, 3}},
      {"timeserial", {FnTimeSerial, 3, 3}},
      {"cdate", {FnCDate, 1, 1}},
      {"isdate", {FnIsDate, 1, 1}},
      {"datevalue", {FnDateValue, 1, 1}},
      {"timevalue", {FnTimeValue, 1, 1}},
      {"year", {FnPart<&DateParts::year>, 1, 1}},
      {"month", {FnPart<&DateParts::month>, 1, 1}},
      {"day", {FnPart<&DateParts::day>, 1, 1}},
      {"hour", {FnPart<&DateParts::hour>, 1, 1}},
      {"minute", {FnPart<&DateParts::minute>, 1, 1}},
      {"second", {FnPart<&DateParts::second>, 1, 1}},
      {"weekday", {FnWeekday, 1, 2}},
      {"monthname", {FnMonthName, 1, 2}},
      {"weekdayname", {FnWeekdayName, 1, 3}},
      {"dateadd", {FnDateAdd, 3, 3}},
      {"datediff", {FnDateDiff, 3, 5}},
      {"datepart", {FnDatePart, 2, 4}},
      {"formatdatetime", {FnFormatDateTime, 1, 2}},
      {"formatnumber", {FnFormatNumber, 1, 5}},
      {"formatcurrency", {FnFormatCurrency, 1, 5}},
      {"formatpercent", {FnFormatPercent, 1, 5}},
  };
  return table;
}

}  // namespace builtins_detail

// Creates an object by name for CreateObject and GetObject. The built-in kinds are tried first, so
// the host is asked only for names CreateStandardObject does not know. A name nobody knows raises
// error 429.
Value CreateNamedObject(const std::string& progId, ScriptHost& host, const Limits& limits)
{
  // With file access switched off the file system object is refused before anything is created,
  // with the same error as an unknown name. The comparison ignores case, so no spelling of the
  // name in other letters gets past it.
  if (!limits.fileAccess && EqualsNoCase(progId, "Scripting.FileSystemObject"))
    throw ScriptError(429, "ActiveX component can't create object");
  auto object = CreateStandardObject(progId);
  if (!object) object = host.CreateObject(progId);
  if (!object) throw ScriptError(429, "ActiveX component can't create object");
  return Value::Object(std::move(object));
}

Value GetNamedObject(const std::vector<Value>& args, ScriptHost& host, const Limits& limits)
{
  using builtins_detail::Given;
  // The second argument, the class name, is required here; without it there is nothing to look
  // for.
  if (!Given(args, 1)) throw ScriptError(429, "ActiveX component can't create object");
  // The presence of the first argument chooses the way: when it is given, a new object of the
  // class is created, and when it is left out the host is asked for one through GetObject.
  if (Given(args, 0)) return CreateNamedObject(ToStr(args[1]), host, limits);
  auto object = host.GetObject(ToStr(args[1]));
  if (!object) throw ScriptError(429, "ActiveX component can't create object");
  return Value::Object(std::move(object));
}

// Whether the name is a function of the table. The key must be in lower case, as for CallBuiltin.
bool IsBuiltin(const std::string& key)
{
  return builtins_detail::Table().count(key) != 0;
}

// The single way into the functions above. It finds the row, checks the number of arguments and
// only then calls, since the functions rely on their required arguments being there. An unknown
// name raises error 13 and a wrong count error 450; errors raised inside a function pass through
// to the caller.
Value CallBuiltin(const std::string& key, std::vector<Value>& args, BuiltinContext& context)
{
  const auto& table = builtins_detail::Table();
  const auto it = table.find(key);
  if (it == table.end()) throw ScriptError(13, "Type mismatch");
  if (int(args.size()) < it->second.minArgs || int(args.size()) > it->second.maxArgs)
    throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
  return it->second.fn(args, context);
}

}  // namespace quorra::vbs
