#pragma once
// The VBScript interpreter of the script host: runs the subset of VBScript that scripts of this
// system are written in (Dim, Set, CreateObject, If, For, Do, While, Select Case, Sub, Function,
// Exit, On Error Resume Next, the operators, and the common conversion and string functions).
// It knows no window and no connection: CreateObject, WScript.Echo, MsgBox, InputBox and Sleep go
// to the ScriptHost it is given.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/vbscript/vbs_value.h"

namespace quorra::vbs {

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // The object CreateObject(progId) gives; null when none can be created (error 429).
  virtual std::shared_ptr<ScriptObject> CreateObject(const std::string& progId) = 0;
  // The object GetObject(, progId) reaches: one that already runs, never started for it; null
  // when none runs (error 429).
  virtual std::shared_ptr<ScriptObject> GetObject(const std::string&) { return nullptr; }
  // WScript.Echo: its arguments joined by blanks.
  virtual void Echo(const std::string& line) = 0;
  // The functions MsgBox and InputBox with the arguments the script gave (omitted trailing
  // arguments are left out, omitted ones between are Empty).
  virtual Value MsgBox(std::vector<Value>& args) = 0;
  virtual Value InputBox(std::vector<Value>& args) = 0;
  virtual void Sleep(int milliseconds) = 0;
  // The arguments the script was started with, after its own name (WScript.Arguments).
  virtual std::vector<std::string> Arguments() { return {}; }
};

// Bounds that keep any input finite. Scripts run without a step bound; the fuzz target sets one.
struct Limits {
  uint64_t maxSteps = 0;              // statements and loop turns; 0: no bound
  size_t maxStringLength = 1u << 28;  // longer strings raise error 7 (out of memory)
  size_t maxArrayItems = 1u << 26;
  int maxCallDepth = 200;  // deeper calls raise error 28 (out of stack space)
  bool fileAccess = true;  // false: "Scripting.FileSystemObject" can not be created (429)
};

class Interpreter {
 public:
  explicit Interpreter(ScriptHost& host, Limits limits = {});
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Parses and runs a whole script. Returns the code given to WScript.Quit, else 0; a compile or
  // run-time error that the script does not handle is thrown as ScriptError with its line.
  int Run(std::string_view source, const std::string& scriptPath = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorra::vbs
