#include "scripting/vbscript/vbs_interpreter.h"

#include <filesystem>
#include <map>
#include <unordered_map>

#include "scripting/vbscript/vbs_objects.h"
#include "scripting/vbscript/vbs_operators.h"
#include "scripting/vbscript/vbs_parser.h"

namespace quorra::vbs {
namespace interpreter_detail {

struct Slot {
  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot()
  {
    if (array) --array->locks;
  }
  // The variable's value, or for a parameter given an array's item by reference, that item.
  Value& value() { return array ? array->items[item] : own; }

  Value own;
  bool isConst = false;
  std::shared_ptr<ArrayData> array;  // locked (see ArrayData::locks) while the slot lives
  size_t item = 0;
};
using SlotPtr = std::shared_ptr<Slot>;

class ClassInstance;

struct Frame {
  std::unordered_map<std::string, SlotPtr> vars;
  bool resumeNext = false;
  ClassInstance* self = nullptr;  // in a class's procedure: the object it runs for (Me)
  std::vector<Value> with;        // the objects of the With statements being run, outermost first
  std::string resultKey;          // in a Function or Property Get: its name, the result variable
};

// What an object of a script's class asks of the interpreter that runs the script.
class ClassRunner {
 public:
  virtual ~ClassRunner() = default;
  virtual Value CallMember(ClassInstance& object, const std::string& name, std::vector<Value>& args) = 0;
  virtual void PutMember(ClassInstance& object, const std::string& name, std::vector<Value>& args,
                         const Value& value) = 0;
  virtual Value CallValues(const Procedure& proc, std::vector<Value>& args, ClassInstance* self) = 0;
  // An object let go: its Class_Terminate runs with its variables at the next statement's end.
  virtual void Released(const ClassDef& def, Frame fields) = 0;
};

// An object of a script's Class: its variables, with its procedures run by the interpreter.
class ClassInstance : public ScriptObject, public std::enable_shared_from_this<ClassInstance> {
 public:
  ClassInstance(const ClassDef& def, ClassRunner& runner, std::weak_ptr<void> alive, bool terminated = false)
      : def(def), runner_(runner), alive_(std::move(alive)), terminated_(terminated)
  {}
  ~ClassInstance() override
  {
    if (!terminated_ && def.methods.count("class_terminate") && !alive_.expired())
      runner_.Released(def, std::move(fields));
  }
  Value Call(const std::string& name, std::vector<Value>& args) override
  {
    return runner_.CallMember(*this, name, args);
  }
  void Put(const std::string& name, const Value& value) override
  {
    std::vector<Value> none;
    runner_.PutMember(*this, name, none, value);
  }
  void PutItem(const std::string& name, std::vector<Value>& args, const Value& value) override
  {
    runner_.PutMember(*this, name, args, value);
  }
  bool IsMethod(const std::string& name) const override { return def.methods.count(LowerCase(name)) != 0; }
  std::string TypeName() const override { return def.name; }
  // A reference for Me; during Class_Terminate, when no reference is left, one that owns nothing.
  std::shared_ptr<ScriptObject> Self()
  {
    if (auto owned = weak_from_this().lock()) return owned;
    return std::shared_ptr<ScriptObject>(std::shared_ptr<void>(), this);
  }

  const ClassDef& def;
  Frame fields;

 private:
  ClassRunner& runner_;
  std::weak_ptr<void> alive_;
  bool terminated_;
};

// GetRef's object: calling it calls the procedure.
class ProcedureRef : public ScriptObject {
 public:
  ProcedureRef(const Procedure& proc, ClassRunner& runner) : proc_(proc), runner_(runner) {}
  Value Call(const std::string& name, std::vector<Value>& args) override
  {
    if (!name.empty()) throw ScriptError(438, "Object doesn't support this property or method");
    return runner_.CallValues(proc_, args, nullptr);
  }
  void Put(const std::string&, const Value&) override
  {
    throw ScriptError(438, "Object doesn't support this property or method");
  }

 private:
  const Procedure& proc_;
  ClassRunner& runner_;
};

enum class Flow { Normal, ExitFor, ExitDo, ExitProc };

struct QuitSignal {
  int code;
};

// The language's text for an error number it raises, for Err.Raise without a description.
inline std::string KnownDescription(int32_t number)
{
  static const std::map<int32_t, const char*> texts = {
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {10, "This array is fixed or temporarily locked"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {28, "Out of stack space"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {58, "File already exists"},
      {62, "Input past end of file"},
      {70, "Permission denied"},
      {76, "Path not found"},
      {91, "Object variable not set"},
      {94, "Invalid use of Null"},
      {424, "Object required"},
      {429, "ActiveX component can't create object"},
      {438, "Object doesn't support this property or method"},
      {450, "Wrong number of arguments or invalid property assignment"},
      {451, "Object not a collection"},
      {457, "This key is already associated with an element of this collection"},
      {500, "Variable is undefined"},
      {501, "Illegal assignment"},
      {506, "Class not defined"},
  };
  const auto found = texts.find(number);
  return found == texts.end() ? std::string("Unknown runtime error") : std::string(found->second);
}

// The Err object of "On Error Resume Next".
class ErrObject : public ScriptObject {
 public:
  Value Call(const std::string& name, std::vector<Value>& args) override
  {
    if (name.empty() || EqualsNoCase(name, "number")) return Value::Long(number);
    if (EqualsNoCase(name, "description")) return Value::String(description);
    if (EqualsNoCase(name, "source")) return Value::String(source);
    if (EqualsNoCase(name, "helpfile")) return Value::String(helpFile);
    if (EqualsNoCase(name, "helpcontext")) return Value::Long(helpContext);
    if (EqualsNoCase(name, "clear")) {
      Clear();
      return {};
    }
    if (EqualsNoCase(name, "raise")) {
      if (args.empty()) throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
      const int32_t raised = ToLong(args[0]);
      ScriptError e(raised, args.size() > 2 && !args[2].IsEmpty() ? ToStr(args[2]) : KnownDescription(raised));
      if (args.size() > 1 && !args[1].IsEmpty()) e.source = ToStr(args[1]);
      if (args.size() > 3 && !args[3].IsEmpty()) e.helpFile = ToStr(args[3]);
      if (args.size() > 4 && !args[4].IsEmpty()) e.helpContext = ToLong(args[4]);
      throw e;
    }
    throw ScriptError(438, "Object doesn't support this property or method");
  }
  void Put(const std::string& name, const Value& value) override
  {
    if (EqualsNoCase(name, "number"))
      number = ToLong(value);
    else if (EqualsNoCase(name, "description"))
      description = ToStr(value);
    else if (EqualsNoCase(name, "source"))
      source = ToStr(value);
    else if (EqualsNoCase(name, "helpfile"))
      helpFile = ToStr(value);
    else if (EqualsNoCase(name, "helpcontext"))
      helpContext = ToLong(value);
    else
      throw ScriptError(438, "Object doesn't support this property or method");
  }
  void Clear()
  {
    number = 0;
    description.clear();
    source.clear();
    helpFile.clear();
    helpContext = 0;
  }
  int32_t number = 0;
  std::string description, source, helpFile;
  int32_t helpContext = 0;
};

// The WScript object: Echo, Sleep, Quit, the script's name and arguments, the host's name and
// version, and the objects a script creates through it.
class WScriptObject : public ScriptObject {
 public:
  WScriptObject(ScriptHost& host, const Limits& limits, std::string path)
      : host_(host), limits_(limits), path_(std::move(path))
  {}
  Value Call(const std::string& name, std::vector<Value>& args) override
  {
    if (EqualsNoCase(name, "getobject")) return GetNamedObject(args, host_, limits_);
    if (EqualsNoCase(name, "createobject")) {
      if (args.empty()) throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
      return CreateNamedObject(ToStr(args[0]), host_, limits_);
    }
    if (EqualsNoCase(name, "arguments")) {
      if (!arguments_) arguments_ = MakeArgumentsObject(host_.Arguments());
      if (args.empty()) return Value::Object(arguments_);
      return arguments_->Call("", args);
    }
    if (EqualsNoCase(name, "version")) return Value::String("5.8");
    if (name.empty() || EqualsNoCase(name, "name")) return Value::String("Windows Script Host");
    if (EqualsNoCase(name, "interactive")) return Value::Boolean(true);
    if (EqualsNoCase(name, "echo")) {
      std::string line;
      for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        line += args[i].IsNull() ? std::string("Null") : ToStr(args[i]);
      }
      host_.Echo(line);
      return {};
    }
    if (EqualsNoCase(name, "sleep")) {
      if (args.size() != 1) throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
      const int32_t ms = ToLong(args[0]);
      if (ms < 0) throw ScriptError(5, "Invalid procedure call or argument");
      host_.Sleep(ms);
      return {};
    }
    if (EqualsNoCase(name, "quit")) throw QuitSignal{args.empty() ? 0 : ToLong(args[0])};
    if (EqualsNoCase(name, "scriptfullname")) return Value::String(path_);
    if (EqualsNoCase(name, "fullname") || EqualsNoCase(name, "path")) {
      std::error_code error;
      const std::filesystem::path host = std::filesystem::read_symlink("/proc/self/exe", error);
      return Value::String(EqualsNoCase(name, "path") ? host.parent_path().string() : host.string());
    }
    if (EqualsNoCase(name, "scriptname")) {
      const size_t slash = path_.find_last_of("/\\");
      return Value::String(slash == std::string::npos ? path_ : path_.substr(slash + 1));
    }
    throw ScriptError(438, "Object doesn't support this property or method");
  }
  void Put(const std::string&, const Value&) override
  {
    throw ScriptError(438, "Object doesn't support this property or method");
  }

 private:
  ScriptHost& host_;
  const Limits& limits_;
  std::string path_;
  std::shared_ptr<ScriptObject> arguments_;
};

}  // namespace interpreter_detail

using namespace interpreter_detail;

struct Interpreter::Impl : ClassRunner {
  Impl(ScriptHost& h, Limits l) : host(h), limits(l) {}
  ~Impl() override { alive.reset(); }

  ScriptHost& host;
  Limits limits;
  Program program;
  Frame global;
  std::shared_ptr<ErrObject> err = std::make_shared<ErrObject>();
  std::shared_ptr<WScriptObject> wscript;
  uint64_t steps = 0;
  int depth = 0;
  uint32_t randomState = 0x50000;
  // Code run by Execute and ExecuteGlobal, kept while its procedures may be called.
  std::vector<std::unique_ptr<Program>> executed;
  // Objects of the script's classes that were let go and wait for their Class_Terminate.
  std::vector<std::pair<const ClassDef*, Frame>> released;
  // Expires before the variables go when the interpreter ends: objects let go then run nothing.
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  void Step()
  {
    if (limits.maxSteps && ++steps > limits.maxSteps) {
      ScriptError e(0, "Script ran past its step budget");
      e.fatal = true;
      throw e;
    }
  }

  // ---- variables
  SlotPtr FindSlot(const std::string& key, Frame& frame)
  {
    auto it = frame.vars.find(key);
    if (it != frame.vars.end()) return it->second;
    if (frame.self) {
      it = frame.self->fields.vars.find(key);
      if (it != frame.self->fields.vars.end()) return it->second;
    }
    if (&frame != &global) {
      it = global.vars.find(key);
      if (it != global.vars.end()) return it->second;
    }
    return nullptr;
  }
  // A variable or parameter of the running procedure: it hides a procedure of the same name.
  // The function's own name is left out, as with arguments it recurses.
  SlotPtr LocalSlot(const std::string& key, Frame& frame)
  {
    if (&frame == &global || key == frame.resultKey) return nullptr;
    auto it = frame.vars.find(key);
    return it != frame.vars.end() ? it->second : nullptr;
  }
  // The slot an assignment writes: an undeclared name is created unless Option Explicit is on.
  // An array one of whose items is passed by reference can not be replaced meanwhile.
  SlotPtr SlotForWrite(const std::string& key, Frame& frame)
  {
    if (SlotPtr s = FindSlot(key, frame)) {
      if (s->isConst) throw ScriptError(501, "Illegal assignment");
      if (s->value().IsArray() && s->value().AsArray()->locks)
        throw ScriptError(10, "This array is fixed or temporarily locked");
      return s;
    }
    if (program.optionExplicit) throw ScriptError(500, "Variable is undefined");
    if (FindProcedure(key) || IsBuiltin(key) || NamedConstant(key) || key == "wscript" || key == "err")
      throw ScriptError(501, "Illegal assignment");
    auto s = std::make_shared<Slot>();
    frame.vars[key] = s;
    return s;
  }

  // Declares every Dim of a body up front, as VBScript does, so Option Explicit accepts a use
  // that comes before its Dim.
  void Hoist(const Block& block, Frame& frame)
  {
    for (const auto& s : block) {
      if (s->kind == StmtKind::Dim) {
        for (const DimItem& d : s->dims) {
          if (!frame.vars.count(d.key)) frame.vars[d.key] = std::make_shared<Slot>();
        }
      }
      for (const Block& b : s->bodies) Hoist(b, frame);
      Hoist(s->body, frame);
    }
  }

  std::shared_ptr<ArrayData> NewArray(const std::vector<int32_t>& upper, bool fixed)
  {
    uint64_t count = 1;
    for (int32_t u : upper) {
      if (u < -1) throw ScriptError(9, "Subscript out of range");
      count *= uint64_t(u + 1);
      if (count > limits.maxArrayItems) throw ScriptError(7, "Out of memory");
    }
    auto a = std::make_shared<ArrayData>();
    a->upper = upper;
    a->items.resize(upper.empty() ? 0 : size_t(count));
    a->fixed = fixed;
    return a;
  }

  size_t ItemIndex(const ArrayData& a, const std::vector<Value>& index)
  {
    // "Dim a()" has no dimensions until ReDim gives it some: no index reaches an item.
    if (a.upper.empty() || index.size() != a.upper.size()) throw ScriptError(9, "Subscript out of range");
    size_t at = 0, stride = 1;
    for (size_t d = 0; d < index.size(); ++d) {
      const int32_t i = ToLong(index[d]);
      if (i < 0 || i > a.upper[d]) throw ScriptError(9, "Subscript out of range");
      at += size_t(i) * stride;
      stride *= size_t(a.upper[d]) + 1;
    }
    return at;
  }

  // ---- expressions
  std::vector<Value> EvalArgs(const std::vector<ExprPtr>& args, Frame& frame)
  {
    std::vector<Value> values;
    values.reserve(args.size());
    for (const ExprPtr& a : args) values.push_back(a ? Eval(*a, frame) : Value());
    return values;
  }

  // After a member call copies back the arguments that were plain variables: members may write
  // through arguments passed by reference. A name that is no variable yet, nor anything else the
  // script can reach by it, becomes one, as the use of an undeclared name does without Option
  // Explicit (with it, the argument's evaluation has already refused the name).
  void WriteBack(const std::vector<ExprPtr>& args, std::vector<Value>& values, Frame& frame)
  {
    for (size_t i = 0; i < args.size() && i < values.size(); ++i) {
      const Expr* a = args[i].get();
      if (!a || a->kind != ExprKind::Name || a->parenthesized) continue;
      SlotPtr s = FindSlot(a->key, frame);
      if (!s && IsUndeclaredVariable(a->key, frame)) s = SlotForWrite(a->key, frame);
      if (s && !s->isConst) s->value() = std::move(values[i]);
    }
  }

  // A name that reads as an empty variable: nothing of the script, the language or the host goes by it.
  bool IsUndeclaredVariable(const std::string& key, Frame& frame)
  {
    return !program.optionExplicit && !(key == "me" && frame.self) && !ClassProcedure(key, frame) &&
           !FindProcedure(key) && key != "wscript" && key != "err" && !NamedConstant(key) && !IsBuiltin(key);
  }

  Value CallObject(const Value& target, const std::string& name, const std::vector<ExprPtr>& args, Frame& frame)
  {
    if (!target.IsObject() || !target.AsObject()) throw ScriptError(424, "Object required");
    std::vector<Value> values = EvalArgs(args, frame);
    Value result = target.AsObject()->Call(name, values);
    WriteBack(args, values, frame);
    return result;
  }

  // The array an argument "y(i)" (not in parentheses) indexes, as the call would read it: a
  // variable of the procedure, else one no procedure of that name hides; null for anything else.
  std::shared_ptr<ArrayData> ArrayOfItem(const Expr* a, Frame& frame)
  {
    if (!a || a->kind != ExprKind::Call || a->parenthesized || a->a->kind != ExprKind::Name) return nullptr;
    const std::string& key = a->a->key;
    SlotPtr s = LocalSlot(key, frame);
    if (!s && !ClassProcedure(key, frame) && !FindProcedure(key)) s = FindSlot(key, frame);
    return s && s->value().IsArray() ? s->value().AsArray() : nullptr;
  }

  Value CallProcedure(const Procedure& proc, const std::vector<ExprPtr>& args, Frame& caller,
                      ClassInstance* self = nullptr)
  {
    if (args.size() != proc.params.size())
      throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
    if (depth >= limits.maxCallDepth) throw ScriptError(28, "Out of stack space");
    Frame frame;
    frame.self = self;
    for (size_t i = 0; i < args.size(); ++i) {
      const Expr* a = args[i].get();
      if (!proc.byVal[i] && a && a->kind == ExprKind::Name && !a->parenthesized &&
          (LocalSlot(a->key, caller) || (!FindProcedure(a->key) && !IsBuiltin(a->key)))) {
        SlotPtr s = FindSlot(a->key, caller);
        if (!s) s = SlotForWrite(a->key, caller);
        frame.vars[proc.params[i]] = s;  // by reference: the caller's variable itself
        continue;
      }
      if (!proc.byVal[i]) {
        if (std::shared_ptr<ArrayData> array = ArrayOfItem(a, caller)) {
          // By reference too: the array's item itself, the array locked until the call ends.
          auto s = std::make_shared<Slot>();
          s->item = ItemIndex(*array, EvalArgs(a->args, caller));
          s->array = std::move(array);
          ++s->array->locks;
          frame.vars[proc.params[i]] = s;
          continue;
        }
      }
      auto s = std::make_shared<Slot>();
      s->value() = a ? Eval(*a, caller).DeepCopy() : Value();
      frame.vars[proc.params[i]] = s;
    }
    return RunProcedure(proc, frame);
  }

  Value RunProcedure(const Procedure& proc, Frame& frame)
  {
    SlotPtr result;
    if (proc.isFunction) {
      result = std::make_shared<Slot>();
      frame.resultKey = LowerCase(proc.name);
      frame.vars[frame.resultKey] = result;
    }
    Hoist(proc.body, frame);
    ++depth;
    try {
      ExecBlock(proc.body, frame);
    } catch (...) {
      --depth;
      throw;
    }
    --depth;
    return result ? result->value() : Value();
  }

  // A Sub, Function or Property Get of the class whose procedure runs in `frame`.
  const Procedure* ClassProcedure(const std::string& key, const Frame& frame) const
  {
    if (!frame.self) return nullptr;
    const ClassDef& def = frame.self->def;
    auto it = def.methods.find(key);
    if (it != def.methods.end()) return &it->second;
    it = def.getters.find(key);
    return it != def.getters.end() ? &it->second : nullptr;
  }

  Value EvalName(const Expr& e, Frame& frame)
  {
    if (SlotPtr s = FindSlot(e.key, frame)) return s->value();
    if (e.key == "me" && frame.self) return Value::Object(frame.self->Self());
    if (const Procedure* member = ClassProcedure(e.key, frame)) return CallProcedure(*member, {}, frame, frame.self);
    if (const Procedure* proc = FindProcedure(e.key)) return CallProcedure(*proc, {}, frame);
    if (e.key == "wscript") return Value::Object(wscript);
    if (e.key == "err") return Value::Object(err);
    if (const Value* constant = NamedConstant(e.key)) return *constant;
    if (IsBuiltin(e.key)) {
      std::vector<Value> none;
      BuiltinContext context{host, limits, randomState};
      return CallBuiltin(e.key, none, context);
    }
    if (program.optionExplicit) throw ScriptError(500, "Variable is undefined");
    return {};
  }

  Value EvalCall(const Expr& e, Frame& frame)
  {
    const Expr& callee = *e.a;
    if (callee.kind == ExprKind::Member) return CallObject(Eval(*callee.a, frame), callee.name, e.args, frame);
    if (callee.kind == ExprKind::Name) {
      if (SlotPtr s = LocalSlot(callee.key, frame)) return CallValue(s->value(), e.args, frame);
      // Inside a function its own name is the result variable, but with arguments it recurses.
      if (const Procedure* member = ClassProcedure(callee.key, frame))
        return CallProcedure(*member, e.args, frame, frame.self);
      if (Value v; CallLanguageFunction(callee.key, e.args, frame, v)) return v;
      if (const Procedure* proc = FindProcedure(callee.key)) return CallProcedure(*proc, e.args, frame);
      if (SlotPtr s = FindSlot(callee.key, frame)) return CallValue(s->value(), e.args, frame);
      if (IsBuiltin(callee.key)) {
        std::vector<Value> values = EvalArgs(e.args, frame);
        // Trailing omitted arguments are left out, as if never written.
        while (!values.empty() && !e.args[values.size() - 1]) values.pop_back();
        BuiltinContext context{host, limits, randomState};
        return CallBuiltin(callee.key, values, context);
      }
      if (program.optionExplicit) throw ScriptError(500, "Variable is undefined");
      throw ScriptError(13, "Type mismatch");
    }
    return CallValue(Eval(callee, frame), e.args, frame);
  }

  // "v(args)" on a value: an array's item or an object's default member.
  Value CallValue(const Value& v, const std::vector<ExprPtr>& args, Frame& frame)
  {
    if (v.IsArray()) {
      const ArrayData& a = *v.AsArray();
      return a.items[ItemIndex(a, EvalArgs(args, frame))];
    }
    if (v.IsObject()) return CallObject(v, "", args, frame);
    throw ScriptError(13, "Type mismatch");
  }

  // A number or text written in the script: a literal (a negative number too), a Const or one of
  // the language's named constants.
  bool IsWritten(const Expr& e, Frame& frame)
  {
    const Value* value = nullptr;
    if (e.kind == ExprKind::Literal) {
      value = &e.literal;
    } else if (e.kind == ExprKind::Unary && (e.op == Op::Neg || e.op == Op::Plus) && e.a->kind == ExprKind::Literal) {
      value = &e.a->literal;
    } else if (e.kind == ExprKind::Name) {
      if (SlotPtr s = FindSlot(e.key, frame)) {
        if (!s->isConst) return false;
        value = &s->value();
      } else if (!ClassProcedure(e.key, frame) && !FindProcedure(e.key)) {
        value = NamedConstant(e.key);
      }
    }
    // True and False are not numbers as written; Empty compares the same however it is written.
    return value && (value->type() == Type::String || (value->IsNumeric() && value->type() != Type::Boolean));
  }

  Value Eval(const Expr& e, Frame& frame)
  {
    switch (e.kind) {
      case ExprKind::Literal:
        return e.literal;
      case ExprKind::Name:
        return EvalName(e, frame);
      case ExprKind::Member: {
        std::vector<Value> none;
        const Value target = Eval(*e.a, frame);
        if (!target.IsObject() || !target.AsObject()) throw ScriptError(424, "Object required");
        return target.AsObject()->Call(e.name, none);
      }
      case ExprKind::Call:
        return EvalCall(e, frame);
      case ExprKind::Unary:
        return ApplyUnary(e.op, Eval(*e.a, frame));
      case ExprKind::Binary: {
        const Value a = Eval(*e.a, frame);
        const Value b = Eval(*e.b, frame);
        // Only a comparison asks how its operands were written.
        if (e.op < Op::Eq || e.op > Op::Ge) return ApplyBinary(e.op, a, b, limits);
        return ApplyBinary(e.op, a, b, limits, Written{IsWritten(*e.a, frame), IsWritten(*e.b, frame)});
      }
      case ExprKind::New:
        return NewObject(e.key, frame);
      case ExprKind::With: {
        const size_t at = size_t(e.literal.AsInt());
        if (at >= frame.with.size()) throw ScriptError(424, "Object required");
        return frame.with[at];
      }
    }
    return {};
  }

  // ---- classes
  Value NewObject(const std::string& key, Frame& frame)
  {
    const ClassDef* def = FindClass(key);
    if (!def) throw ScriptError(506, "Class not defined");
    auto object = std::make_shared<ClassInstance>(*def, *this, alive);
    for (const DimItem& d : def->fields) {
      auto slot = std::make_shared<Slot>();
      if (d.isArray) {
        std::vector<int32_t> upper;
        for (const ExprPtr& b : d.bounds) upper.push_back(ToLong(Eval(*b, frame)));
        slot->value() = Value::Array(NewArray(upper, !upper.empty()));
      }
      object->fields.vars[d.key] = slot;
    }
    for (const DimItem& c : def->constants) {
      auto slot = std::make_shared<Slot>();
      slot->value() = Eval(*c.bounds[0], frame).DeepCopy();
      slot->isConst = true;
      object->fields.vars[c.key] = slot;
    }
    auto init = def->methods.find("class_initialize");
    if (init != def->methods.end()) {
      std::vector<Value> none;
      CallValues(init->second, none, object.get());
    }
    return Value::Object(object);
  }
  // A class or procedure of the script or of the code it ran through Execute.
  template <class T>
  const T* FindDefinition(std::map<std::string, T> Program::*table, const std::string& key) const
  {
    auto it = (program.*table).find(key);
    if (it != (program.*table).end()) return &it->second;
    for (const auto& p : executed) {
      it = ((*p).*table).find(key);
      if (it != ((*p).*table).end()) return &it->second;
    }
    return nullptr;
  }
  const ClassDef* FindClass(const std::string& key) const { return FindDefinition(&Program::classes, key); }
  const Procedure* FindProcedure(const std::string& key) const { return FindDefinition(&Program::procedures, key); }

  Value CallValues(const Procedure& proc, std::vector<Value>& args, ClassInstance* self) override
  {
    if (args.size() != proc.params.size())
      throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
    if (depth >= limits.maxCallDepth) throw ScriptError(28, "Out of stack space");
    Frame frame;
    frame.self = self;
    std::vector<SlotPtr> slots;
    for (size_t i = 0; i < args.size(); ++i) {
      auto s = std::make_shared<Slot>();
      s->value() = args[i].DeepCopy();
      frame.vars[proc.params[i]] = s;
      slots.push_back(s);
    }
    Value result = RunProcedure(proc, frame);
    // Arguments taken by reference go back to the caller's variables.
    for (size_t i = 0; i < args.size(); ++i) {
      if (!proc.byVal[i]) args[i] = slots[i]->value();
    }
    return result;
  }

  Value CallMember(ClassInstance& object, const std::string& name, std::vector<Value>& args) override
  {
    const ClassDef& def = object.def;
    const std::string key = name.empty() ? def.defaultMember : LowerCase(name);
    auto method = def.methods.find(key);
    if (method != def.methods.end() && method->second.isPublic) return CallValues(method->second, args, &object);
    auto getter = def.getters.find(key);
    if (getter != def.getters.end() && getter->second.isPublic) {
      // "o.p(k)" on a property without parameters indexes what the property gives.
      if (getter->second.params.empty() && !args.empty()) {
        std::vector<Value> none;
        return ItemOf(CallValues(getter->second, none, &object), args);
      }
      return CallValues(getter->second, args, &object);
    }
    if (const SlotPtr field = PublicField(object, key))
      return args.empty() ? field->value() : ItemOf(field->value(), args);
    throw ScriptError(438, "Object doesn't support this property or method");
  }

  // "m(k)" on the value a member holds: an array's item or the default member of an object.
  Value ItemOf(const Value& held, std::vector<Value>& args)
  {
    if (held.IsArray()) {
      const ArrayData& a = *held.AsArray();
      return a.items[ItemIndex(a, args)];
    }
    if (held.IsObject() && held.AsObject()) return held.AsObject()->Call("", args);
    throw ScriptError(438, "Object doesn't support this property or method");
  }
  void PutItemOf(const Value& held, std::vector<Value>& args, const Value& value)
  {
    if (held.IsArray()) {
      ArrayData& a = *held.AsArray();
      a.items[ItemIndex(a, args)] = value.DeepCopy();
      return;
    }
    if (held.IsObject() && held.AsObject()) {
      held.AsObject()->PutItem("", args, value);
      return;
    }
    throw ScriptError(438, "Object doesn't support this property or method");
  }

  void PutMember(ClassInstance& object, const std::string& name, std::vector<Value>& args, const Value& value) override
  {
    const ClassDef& def = object.def;
    const std::string key = name.empty() ? def.defaultMember : LowerCase(name);
    // "Set o.p = x" reaches Property Set, "o.p = x" Property Let.
    const auto letter = def.letters.find(key), setter = def.setters.find(key);
    const Procedure* proc = nullptr;
    if (value.IsObject() && setter != def.setters.end())
      proc = &setter->second;
    else if (letter != def.letters.end())
      proc = &letter->second;
    else if (setter != def.setters.end())
      proc = &setter->second;
    if (proc && proc->isPublic && proc->params.size() == args.size() + 1) {
      std::vector<Value> all = args;
      all.push_back(value);
      CallValues(*proc, all, &object);
      return;
    }
    // "o.p(k) = v" on a property without parameters writes into what the property gives.
    const auto getter = def.getters.find(key);
    if (!args.empty() && getter != def.getters.end() && getter->second.isPublic && getter->second.params.empty()) {
      std::vector<Value> none;
      PutItemOf(CallValues(getter->second, none, &object), args, value);
      return;
    }
    if (proc && proc->isPublic) {
      std::vector<Value> all = args;
      all.push_back(value);
      CallValues(*proc, all, &object);
      return;
    }
    if (const SlotPtr field = PublicField(object, key)) {
      if (args.empty()) {
        field->value() = value.DeepCopy();
        return;
      }
      PutItemOf(field->value(), args, value);
      return;
    }
    throw ScriptError(438, "Object doesn't support this property or method");
  }

  SlotPtr PublicField(ClassInstance& object, const std::string& key)
  {
    const ClassDef& def = object.def;
    for (size_t i = 0; i < def.fields.size(); ++i) {
      if (def.fields[i].key == key && def.fieldPublic[i]) return object.fields.vars[key];
    }
    return nullptr;
  }

  void Released(const ClassDef& def, Frame fields) override { released.emplace_back(&def, std::move(fields)); }

  // Runs Class_Terminate of the objects let go since the last statement.
  void RunTerminates()
  {
    while (!released.empty()) {
      auto [def, fields] = std::move(released.back());
      released.pop_back();
      auto object = std::make_shared<ClassInstance>(*def, *this, alive, true);
      object->fields = std::move(fields);
      std::vector<Value> none;
      try {
        CallValues(def->methods.at("class_terminate"), none, object.get());
      } catch (const ScriptError& e) {
        if (e.fatal) throw;
      }
    }
  }

  // ---- Eval, Execute, ExecuteGlobal and GetRef, which reach the running script.
  bool CallLanguageFunction(const std::string& key, const std::vector<ExprPtr>& args, Frame& frame, Value& result)
  {
    if (key != "eval" && key != "execute" && key != "executeglobal" && key != "getref") return false;
    if (FindSlot(key, frame) || FindProcedure(key)) return false;
    if (args.size() != 1 || !args[0])
      throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
    const std::string text = ToStr(Eval(*args[0], frame));
    if (key == "getref") {
      const Procedure* proc = FindProcedure(LowerCase(text));
      if (!proc) throw ScriptError(5, "Invalid procedure call or argument");
      result = Value::Object(std::make_shared<ProcedureRef>(*proc, *this));
      return true;
    }
    try {
      if (key == "eval") {
        const ExprPtr e = ParseExpression(text);
        result = Eval(*e, frame);
        return true;
      }
      auto code = std::make_unique<Program>(ParseProgram(text));
      Program& added = *code;
      for (auto& [name, proc] : added.procedures) {
        if (FindProcedure(name) || FindClass(name)) throw ScriptError(1041, "Name redefined");
      }
      for (auto& [name, def] : added.classes) {
        if (FindProcedure(name) || FindClass(name)) throw ScriptError(1041, "Name redefined");
      }
      executed.push_back(std::move(code));
      Frame& target = key == "executeglobal" ? global : frame;
      Hoist(added.main, target);
      result = {};
      if (ExecBlock(added.main, target) == Flow::ExitProc) return true;
    } catch (ScriptError& e) {
      e.line = 0;  // the error belongs to the line that runs the text
      throw;
    }
    return true;
  }

  // ---- statements
  void Assign(const Expr& target, Value value, bool isSet, Frame& frame)
  {
    if (isSet) {
      if (!value.IsObject()) throw ScriptError(424, "Object required");
    } else if (value.IsObject()) {
      // Without Set the variable takes the object's default value.
      value = ValueOf(value);
    }
    value = value.DeepCopy();
    switch (target.kind) {
      case ExprKind::Name:
        SlotForWrite(target.key, frame)->value() = std::move(value);
        return;
      case ExprKind::Member: {
        const Value object = Eval(*target.a, frame);
        if (!object.IsObject() || !object.AsObject()) throw ScriptError(424, "Object required");
        object.AsObject()->Put(target.name, value);
        return;
      }
      case ExprKind::Call:
        if (target.a->kind == ExprKind::Name) {
          SlotPtr s = FindSlot(target.a->key, frame);
          if (s && s->value().IsArray()) {
            std::vector<Value> index = EvalArgs(target.args, frame);
            ArrayData& a = *s->value().AsArray();
            a.items[ItemIndex(a, index)] = std::move(value);
            return;
          }
          // "dict(key) = v": the object's default member.
          if (s && s->value().IsObject() && s->value().AsObject()) {
            std::vector<Value> args = EvalArgs(target.args, frame);
            s->value().AsObject()->PutItem("", args, value);
            return;
          }
        } else if (target.a->kind == ExprKind::Member) {
          const Value object = Eval(*target.a->a, frame);
          if (!object.IsObject() || !object.AsObject()) throw ScriptError(424, "Object required");
          std::vector<Value> args = EvalArgs(target.args, frame);
          object.AsObject()->PutItem(target.a->name, args, value);
          return;
        } else if (target.a->kind == ExprKind::Call) {
          // "outer(k1)(k2) = v": the default member of the object the first call gives.
          const Value object = Eval(*target.a, frame);
          if (object.IsObject() && object.AsObject()) {
            std::vector<Value> args = EvalArgs(target.args, frame);
            object.AsObject()->PutItem("", args, value);
            return;
          }
        }
        throw ScriptError(13, "Type mismatch");
      default:
        throw ScriptError(501, "Illegal assignment");
    }
  }

  void Dim(const Stmt& s, Frame& frame)
  {
    for (const DimItem& d : s.dims) {
      SlotPtr slot;
      auto it = frame.vars.find(d.key);
      if (it != frame.vars.end()) {
        slot = it->second;
      } else {
        slot = std::make_shared<Slot>();
        frame.vars[d.key] = slot;
      }
      if (!d.isArray) continue;
      std::vector<int32_t> upper;
      for (const ExprPtr& b : d.bounds) upper.push_back(ToLong(Eval(*b, frame)));
      slot->value() = Value::Array(NewArray(upper, !upper.empty()));
    }
  }

  void ReDim(const Stmt& s, Frame& frame)
  {
    for (const DimItem& d : s.dims) {
      SlotPtr slot = FindSlot(d.key, frame);
      if (!slot) {
        if (program.optionExplicit) throw ScriptError(500, "Variable is undefined");
        slot = std::make_shared<Slot>();
        frame.vars[d.key] = slot;
      }
      if (slot->value().IsArray() && (slot->value().AsArray()->fixed || slot->value().AsArray()->locks))
        throw ScriptError(10, "This array is fixed or temporarily locked");
      std::vector<int32_t> upper;
      for (const ExprPtr& b : d.bounds) upper.push_back(ToLong(Eval(*b, frame)));
      auto fresh = NewArray(upper, false);
      if (s.preserve && slot->value().IsArray()) {
        const ArrayData& old = *slot->value().AsArray();
        if (!old.upper.empty()) {
          // Only the last dimension may change size when the contents are kept.
          if (old.upper.size() != upper.size()) throw ScriptError(9, "Subscript out of range");
          for (size_t i = 0; i + 1 < upper.size(); ++i) {
            if (old.upper[i] != upper[i]) throw ScriptError(9, "Subscript out of range");
          }
          const size_t keep = std::min(old.items.size(), fresh->items.size());
          for (size_t i = 0; i < keep; ++i) fresh->items[i] = old.items[i];
        }
      }
      slot->value() = Value::Array(std::move(fresh));
    }
  }

  Flow ExecFor(const Stmt& s, Frame& frame)
  {
    const Value from = Eval(*s.from, frame);
    const Value to = Eval(*s.to, frame);
    const Value step = s.step ? Eval(*s.step, frame) : Value::Integer(1);
    const double end = ToDouble(to), stepValue = ToDouble(step);
    SlotPtr counter = SlotForWrite(s.var, frame);
    counter->value() = ApplyUnary(Op::Plus, from);
    for (;;) {
      Step();
      const double c = ToDouble(counter->value());
      if (stepValue >= 0 ? c > end : c < end) break;
      const Flow f = ExecBlock(s.body, frame);
      if (f == Flow::ExitFor) break;
      if (f != Flow::Normal) return f;
      counter->value() = ApplyBinary(Op::Add, counter->value(), step, limits);
      if (stepValue == 0) continue;  // VBScript loops for ever on step 0; the step budget ends it
    }
    return Flow::Normal;
  }

  Flow ExecForEach(const Stmt& s, Frame& frame)
  {
    const Value collection = Eval(*s.from, frame);
    std::vector<Value> items;
    if (collection.IsObject() && collection.AsObject())
      items = collection.AsObject()->Enumerate();
    else if (collection.IsArray())
      items = collection.AsArray()->items;
    else
      throw ScriptError(451, "Object not a collection");
    SlotPtr var = SlotForWrite(s.var, frame);
    for (const Value& item : items) {
      Step();
      var->value() = item.DeepCopy();
      const Flow f = ExecBlock(s.body, frame);
      if (f == Flow::ExitFor) break;
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }

  bool Condition(const Expr& e, Frame& frame)
  {
    const Value v = Eval(e, frame);
    return v.IsNull() ? false : ToBool(v);
  }

  // A condition that heads a block: resuming after an error in it goes on with the statement after
  // the condition, the first of the block, so the block is entered.
  bool HeadCondition(const Expr& e, Frame& frame, bool entered)
  {
    try {
      return Condition(e, frame);
    } catch (const ScriptError& error) {
      if (error.fatal || !frame.resumeNext) throw;
      Resume(error);
      return entered;
    }
  }

  Flow ExecLoop(const Stmt& s, Frame& frame)
  {
    for (;;) {
      Step();
      if (s.cond && s.preTest && HeadCondition(*s.cond, frame, !s.until) == s.until) break;
      const Flow f = ExecBlock(s.body, frame);
      if (f == Flow::ExitDo && s.kind == StmtKind::Do) break;
      if (f != Flow::Normal) return f;
      if (s.cond && !s.preTest && Condition(*s.cond, frame) == s.until) break;
    }
    return Flow::Normal;
  }

  Flow Exec(const Stmt& s, Frame& frame)
  {
    switch (s.kind) {
      case StmtKind::Assign:
        Assign(*s.target, Eval(*s.value, frame), false, frame);
        return Flow::Normal;
      case StmtKind::Set:
        Assign(*s.target, Eval(*s.value, frame), true, frame);
        return Flow::Normal;
      case StmtKind::Call:
        Eval(*s.target, frame);
        return Flow::Normal;
      case StmtKind::Dim:
        Dim(s, frame);
        return Flow::Normal;
      case StmtKind::ReDim:
        ReDim(s, frame);
        return Flow::Normal;
      case StmtKind::Const: {
        auto define = [&](const std::string& key, const Expr& value) {
          if (frame.vars.count(key) && frame.vars[key]->isConst) throw ScriptError(1041, "Name redefined");
          auto slot = std::make_shared<Slot>();
          slot->value() = Eval(value, frame).DeepCopy();
          slot->isConst = true;
          frame.vars[key] = slot;
        };
        define(s.var, *s.value);
        for (const DimItem& d : s.dims) define(d.key, *d.bounds[0]);
        return Flow::Normal;
      }
      case StmtKind::If:
        for (size_t i = 0; i < s.conditions.size(); ++i) {
          if (HeadCondition(*s.conditions[i], frame, true)) return ExecBlock(s.bodies[i], frame);
        }
        return ExecBlock(s.body, frame);
      case StmtKind::For:
        return ExecFor(s, frame);
      case StmtKind::ForEach:
        return ExecForEach(s, frame);
      case StmtKind::Do:
      case StmtKind::While:
        return ExecLoop(s, frame);
      case StmtKind::Select: {
        const Value tested = Eval(*s.from, frame);
        for (size_t i = 0; i < s.caseLists.size(); ++i) {
          bool match = s.caseLists[i].empty();
          for (const ExprPtr& c : s.caseLists[i]) {
            const Value eq =
                CompareEqual(tested, Eval(*c, frame), Written{IsWritten(*s.from, frame), IsWritten(*c, frame)});
            if (!eq.IsNull() && eq.AsBool()) {
              match = true;
              break;
            }
          }
          if (match) return ExecBlock(s.bodies[i], frame);
        }
        return Flow::Normal;
      }
      case StmtKind::ExitFor:
        return Flow::ExitFor;
      case StmtKind::ExitDo:
        return Flow::ExitDo;
      case StmtKind::ExitSub:
      case StmtKind::ExitFunction:
        return Flow::ExitProc;
      case StmtKind::OnErrorResumeNext:
        frame.resumeNext = true;
        err->Clear();
        return Flow::Normal;
      case StmtKind::OnErrorGoto0:
        frame.resumeNext = false;
        err->Clear();
        return Flow::Normal;
      case StmtKind::With: {
        frame.with.push_back(Eval(*s.value, frame));
        struct Pop {
          std::vector<Value>& with;
          ~Pop() { with.pop_back(); }
        } pop{frame.with};
        return ExecBlock(s.body, frame);
      }
      case StmtKind::Erase: {
        SlotPtr slot = FindSlot(s.var, frame);
        if (!slot || !slot->value().IsArray()) throw ScriptError(13, "Type mismatch");
        ArrayData& a = *slot->value().AsArray();
        if (a.locks) throw ScriptError(10, "This array is fixed or temporarily locked");
        if (a.fixed) {
          for (Value& v : a.items) v = Value();
        } else {
          a.upper.clear();
          a.items.clear();
        }
        return Flow::Normal;
      }
    }
    return Flow::Normal;
  }

  Flow ExecBlock(const Block& block, Frame& frame)
  {
    for (const auto& s : block) {
      Step();
      try {
        const Flow f = Exec(*s, frame);
        if (!released.empty()) RunTerminates();
        if (f != Flow::Normal) return f;
      } catch (ScriptError& e) {
        if (e.line == 0) e.line = s->line;
        if (e.fatal || !frame.resumeNext) throw;
        Resume(e);
      }
    }
    return Flow::Normal;
  }

  // "On Error Resume Next" passes over `e`: Err tells of it.
  void Resume(const ScriptError& e)
  {
    err->number = e.number;
    err->description = e.what();
    err->source = e.source.empty() ? "Microsoft VBScript runtime error" : e.source;
    err->helpFile = e.helpFile;
    err->helpContext = e.helpContext;
  }
};

Interpreter::Interpreter(ScriptHost& host, Limits limits) : impl_(std::make_unique<Impl>(host, limits)) {}
Interpreter::~Interpreter() = default;

int Interpreter::Run(std::string_view source, const std::string& scriptPath)
{
  impl_->program = ParseProgram(source);
  impl_->wscript = std::make_shared<WScriptObject>(impl_->host, impl_->limits, scriptPath);
  impl_->global = Frame();
  impl_->Hoist(impl_->program.main, impl_->global);
  int code = 0;
  try {
    impl_->ExecBlock(impl_->program.main, impl_->global);
  } catch (const QuitSignal& quit) {
    code = quit.code;
  }
  // The objects the script's variables still hold end with it, and run their Class_Terminate.
  try {
    auto vars = std::move(impl_->global.vars);
    impl_->global.vars.clear();
    vars.clear();
    impl_->RunTerminates();
  } catch (const QuitSignal&) {
  }
  return code;
}

}  // namespace quorra::vbs
