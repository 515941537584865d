// Feeds arbitrary text to the script host's VBScript interpreter. Any input must end, by running
// out or with a ScriptError; a crash, a hang, a leak or any other exception is a fault. Loops are
// ended by a step budget, strings and arrays by size bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scripting/vbscript/vbs_interpreter.h"

namespace {

using quorra::vbs::Value;

// Answers every member with its first argument, so objects reach every path of the calls.
class EchoObject : public quorra::vbs::ScriptObject {
 public:
  Value Call(const std::string&, std::vector<Value>& args) override { return args.empty() ? Value() : args[0]; }
  void Put(const std::string&, const Value&) override {}
};

class QuietHost : public quorra::vbs::ScriptHost {
 public:
  std::shared_ptr<quorra::vbs::ScriptObject> CreateObject(const std::string& progId) override
  {
    return progId.empty() ? nullptr : std::make_shared<EchoObject>();
  }
  void Echo(const std::string&) override {}
  Value MsgBox(std::vector<Value>&) override { return Value::Integer(1); }
  Value InputBox(std::vector<Value>& args) override { return args.size() > 2 ? args[2] : Value::String("1"); }
  void Sleep(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorra::vbs::Limits limits;
  limits.maxSteps = 10000;
  limits.maxStringLength = 1 << 12;
  limits.maxArrayItems = 1 << 12;
  limits.maxCallDepth = 64;
  limits.fileAccess = false;  // no input may reach the files of the machine
  QuietHost host;
  quorra::vbs::Interpreter interpreter(host, limits);
  try {
    interpreter.Run(std::string(reinterpret_cast<const char*>(data), size), "fuzz.vbs");
  } catch (const quorra::vbs::ScriptError&) {
  }
  return 0;
}
