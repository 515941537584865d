#pragma once
// The values of the script host's VBScript interpreter: every variable is a Variant that holds
// Empty, Null, a Boolean, a Byte, a 16- or 32-bit integer, a Single, a Double, a Currency, a date,
// a string, an object reference or an array. The conversions follow VBScript's rules; failures
// raise ScriptError with VBScript's numbers.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorra::vbs {

class ScriptObject;
class Value;

// A run-time or compile error; `number` is VBScript's error number (13 type mismatch, ...).
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int number, const std::string& description, int line = 0)
      : std::runtime_error(description), number(number), line(line)
  {}
  int number;
  int line;
  // The Source, HelpFile and HelpContext that Err.Raise was given.
  std::string source, helpFile;
  int32_t helpContext = 0;
  // Set for the errors "On Error Resume Next" must not swallow (the step budget).
  bool fatal = false;
};

enum class Type { Empty, Null, Boolean, Byte, Integer, Long, Single, Double, Currency, Date, String, Object, Array };

// A VBScript array: upper bounds of each dimension (lower bounds are 0) and the items, first
// dimension fastest. `fixed` marks arrays declared with bounds, which ReDim refuses.
struct ArrayData {
  std::vector<int32_t> upper;
  std::vector<Value> items;
  bool fixed = false;
  // Items passed by reference to a running procedure: while any is, ReDim and Erase refuse.
  int locks = 0;
};

class Value {
 public:
  Value() = default;
  static Value Null();
  static Value Boolean(bool b);
  static Value Integer(int32_t i);  // stored as Integer when it fits 16 bits, else Long
  static Value Long(int32_t i);
  static Value Byte(uint8_t b);
  // 6 (overflow) beyond the Single range.
  static Value Single(double d);
  static Value Double(double d);
  static Value Date(double serial);  // days from 30 December 1899 (see vbs_dates.h)
  // Money to four decimal places (rounded half to even); 6 (overflow) beyond its range.
  static Value Currency(double amount);
  static Value String(std::string s);
  // A string given by its UTF-16 bytes (low byte first), as the byte functions make them: an odd
  // last byte is kept in the bytes; the characters every other function sees are the whole pairs.
  static Value StringOfBytes(std::string utf16);
  static Value Object(std::shared_ptr<ScriptObject> o);  // null: Nothing
  static Value Array(std::shared_ptr<ArrayData> a);
  // A one-dimensional array holding `items` (bounds 0 .. size - 1).
  static Value ArrayOf(std::vector<Value> items);

  Type type() const { return type_; }
  bool IsEmpty() const { return type_ == Type::Empty; }
  bool IsNull() const { return type_ == Type::Null; }
  bool IsNumeric() const;  // Boolean, integers, Single, Double, Currency, Empty
  bool IsObject() const { return type_ == Type::Object; }
  bool IsArray() const { return type_ == Type::Array; }
  bool IsDate() const { return type_ == Type::Date; }

  bool AsBool() const { return b_; }
  int32_t AsInt() const { return i_; }       // an Integer, a Long or a Byte
  double AsDoubleRaw() const { return d_; }  // a Single, a Double, a Currency, or a date's serial
  const std::string& AsString() const { return s_; }
  // Whether a string is plain ASCII, each of its characters one byte of AsString().
  bool IsAsciiString() const { return ascii_; }
  // A string's UTF-16 bytes, low byte first; whether it keeps bytes its characters do not show.
  std::string Utf16Bytes() const;
  bool HasRawBytes() const { return rawBytes_; }
  const std::shared_ptr<ScriptObject>& AsObject() const { return obj_; }
  const std::shared_ptr<ArrayData>& AsArray() const { return arr_; }

  // An array copied item by item: VBScript arrays are values, assignment copies them.
  Value DeepCopy() const;

 private:
  static Value Of(Type type);
  Type type_ = Type::Empty;
  bool b_ = false;
  int32_t i_ = 0;
  double d_ = 0;
  std::string s_;
  std::string bytes_;  // set only for the strings StringOfBytes keeps as bytes
  bool rawBytes_ = false;
  bool ascii_ = false;
  std::shared_ptr<ScriptObject> obj_;
  std::shared_ptr<ArrayData> arr_;
};

// What a script reaches through an object reference (the program's automation object, WScript,
// Err). Members are found by name without regard to case. `args` may be written by members that
// take arguments by reference; the interpreter copies them back into the script's variables.
class ScriptObject {
 public:
  virtual ~ScriptObject() = default;
  // A property read (no arguments) or a method call; an empty name is the default member, as in
  // "dict(key)".
  virtual Value Call(const std::string& name, std::vector<Value>& args) = 0;
  // The object read as a value ("x = obj", "obj & text", "WScript.Echo obj"): its default member
  // without arguments; objects without one raise what that call raises (438).
  Value DefaultValue();
  virtual void Put(const std::string& name, const Value& value) = 0;
  // An assignment to a member with arguments, "dict.Item(key) = v" or "dict(key) = v"; without
  // arguments it is Put. Objects whose members take no arguments refuse it (438).
  virtual void PutItem(const std::string& name, std::vector<Value>& args, const Value& value);
  // What For Each walks over; 451 for an object that is no collection.
  virtual std::vector<Value> Enumerate();
  // Whether a script that reads `name` without arguments calls it (JScript needs the parentheses
  // for methods); the program's object answers from its member table instead.
  virtual bool IsMethod(const std::string& name) const;
  // TypeName of a reference to the object.
  virtual std::string TypeName() const { return "Object"; }
};

// A value with an object read through its default member (91 for Nothing); other values as they are.
Value ValueOf(const Value& v);

// VBScript's conversions. Each raises ScriptError 13 (type mismatch) or 94 (invalid use of Null)
// as VBScript does; an object converts through its default member.
double ToDouble(const Value& v);
std::string ToStr(const Value& v);
bool ToBool(const Value& v);
// Rounded half to even, as CLng does; 6 (overflow) outside 32 bits.
int32_t ToLong(const Value& v);
int32_t RoundToLong(double d);
// A string read as a number the way VBScript reads one ("  2.5 ", "&H1F", "-1e3", "$1,234.50", "(5)");
// false if not.
bool ParseNumber(std::string_view text, double& out);
// A Double as CStr shows it: up to 15 significant digits, "1E+20" form for large and small values.
std::string FormatDouble(double d);
// A Single as CStr shows it: up to 7 significant digits.
std::string FormatSingle(double d);
// "Empty", "Integer", "String", ... as TypeName gives them; VarType's numbers.
std::string TypeNameOf(const Value& v);
int VarTypeOf(const Value& v);

bool EqualsNoCase(std::string_view a, std::string_view b);
// Case of text (see vbs_text.h): LowerCase is the one folding of every text compare.
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);

}  // namespace quorra::vbs
