#pragma once
// VBScript's operators and built-in functions on Variant values, used by the interpreter.
#include <cstdint>
#include <string>
#include <vector>

#include "scripting/vbscript/vbs_interpreter.h"
#include "scripting/vbscript/vbs_parser.h"

namespace quorra::vbs {

// Which operands of a comparison are written in the script as a number or a text (a literal, a
// Const or a named constant) rather than held in a variable or computed. A text compared with a
// written number is read as a number (error 13 when it is not one); a number compared with a
// written text is read as a text; between a number and a text that are neither, the number is the
// smaller.
struct Written {
  bool a = false;
  bool b = false;
};

Value ApplyBinary(Op op, const Value& a, const Value& b, const Limits& limits, Written written = {});
Value ApplyUnary(Op op, const Value& a);
// "=" as Select Case and the operator use it: Null when either side is Null.
Value CompareEqual(const Value& a, const Value& b, Written written = {});

struct BuiltinContext {
  ScriptHost& host;
  const Limits& limits;
  uint32_t& randomState;
};

bool IsBuiltin(const std::string& key);
// CreateObject(progId): the objects every script may create, else the host's; error 429 when
// neither has it.
Value CreateNamedObject(const std::string& progId, ScriptHost& host, const Limits& limits);
// GetObject([path][, progId]): without a path the object that already runs under `progId`, error
// 429 when none does; with a path, as CreateObject. Files are not opened as objects.
Value GetNamedObject(const std::vector<Value>& args, ScriptHost& host, const Limits& limits);
// Calls the built-in function `key` (lower case); ScriptError 450 on a wrong argument count.
Value CallBuiltin(const std::string& key, std::vector<Value>& args, BuiltinContext& context);

// VBScript's named constant `key` (lower case: "vbcrlf", "vbyes", ...); null for other names.
const Value* NamedConstant(const std::string& key);

// A date value within the years 100 to 9999; error 6 (overflow) outside them.
Value DateValue(double serial);

// Raises error 7 when a string would grow past the bound.
void CheckStringLength(size_t length, const Limits& limits);

}  // namespace quorra::vbs
