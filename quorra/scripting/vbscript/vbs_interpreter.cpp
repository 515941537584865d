#include "scripting/vbscript/vbs_interpreter.h"

#include <unordered_map>

#include "scripting/vbscript/vbs_operators.h"
#include "scripting/vbscript/vbs_parser.h"

namespace quorra::vbs {
namespace interpreter_detail {

struct Slot {
  Value value;
  bool isConst = false;
};
using SlotPtr = std::shared_ptr<Slot>;

struct Frame {
  std::unordered_map<std::string, SlotPtr> vars;
  bool resumeNext = false;
};

enum class Flow { Normal, ExitFor, ExitDo, ExitProc };

struct QuitSignal {
  int code;
};

// The Err object of "On Error Resume Next".
class ErrObject : public ScriptObject {
 public:
  Value Call(const std::string& name, std::vector<Value>& args) override {
    if (EqualsNoCase(name, "number")) return Value::Long(number);
    if (EqualsNoCase(name, "description")) return Value::String(description);
    if (EqualsNoCase(name, "source")) return Value::String(source);
    if (EqualsNoCase(name, "clear")) {
      Clear();
      return {};
    }
    if (EqualsNoCase(name, "raise")) {
      if (args.empty()) throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
      ScriptError e(ToLong(args[0]), args.size() > 2 ? ToStr(args[2]) : std::string("Unknown runtime error"));
      throw e;
    }
    throw ScriptError(438, "Object doesn't support this property or method");
  }
  void Put(const std::string& name, const Value& value) override {
    if (EqualsNoCase(name, "number")) number = ToLong(value);
    else if (EqualsNoCase(name, "description")) description = ToStr(value);
    else if (EqualsNoCase(name, "source")) source = ToStr(value);
    else throw ScriptError(438, "Object doesn't support this property or method");
  }
  void Clear() {
    number = 0;
    description.clear();
    source.clear();
  }
  int32_t number = 0;
  std::string description, source;
};

// The WScript object: Echo, Sleep, Quit and the script's name.
class WScriptObject : public ScriptObject {
 public:
  WScriptObject(ScriptHost& host, std::string path) : host_(host), path_(std::move(path)) {}
  Value Call(const std::string& name, std::vector<Value>& args) override {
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
    if (EqualsNoCase(name, "scriptname")) {
      const size_t slash = path_.find_last_of("/\\");
      return Value::String(slash == std::string::npos ? path_ : path_.substr(slash + 1));
    }
    throw ScriptError(438, "Object doesn't support this property or method");
  }
  void Put(const std::string&, const Value&) override {
    throw ScriptError(438, "Object doesn't support this property or method");
  }

 private:
  ScriptHost& host_;
  std::string path_;
};

}  // namespace interpreter_detail

using namespace interpreter_detail;

struct Interpreter::Impl {
  Impl(ScriptHost& h, Limits l) : host(h), limits(l) {}

  ScriptHost& host;
  Limits limits;
  Program program;
  Frame global;
  std::shared_ptr<ErrObject> err = std::make_shared<ErrObject>();
  std::shared_ptr<WScriptObject> wscript;
  uint64_t steps = 0;
  int depth = 0;
  uint32_t randomState = 0x50000;

  void Step() {
    if (limits.maxSteps && ++steps > limits.maxSteps) {
      ScriptError e(0, "Script ran past its step budget");
      e.fatal = true;
      throw e;
    }
  }

  // ---- variables
  SlotPtr FindSlot(const std::string& key, Frame& frame) {
    auto it = frame.vars.find(key);
    if (it != frame.vars.end()) return it->second;
    if (&frame != &global) {
      it = global.vars.find(key);
      if (it != global.vars.end()) return it->second;
    }
    return nullptr;
  }
  // The slot an assignment writes: an undeclared name is created unless Option Explicit is on.
  SlotPtr SlotForWrite(const std::string& key, Frame& frame) {
    if (SlotPtr s = FindSlot(key, frame)) {
      if (s->isConst) throw ScriptError(501, "Illegal assignment");
      return s;
    }
    if (program.optionExplicit) throw ScriptError(500, "Variable is undefined");
    if (program.procedures.count(key) || IsBuiltin(key) || key == "wscript" || key == "err")
      throw ScriptError(501, "Illegal assignment");
    auto s = std::make_shared<Slot>();
    frame.vars[key] = s;
    return s;
  }

  // Declares every Dim of a body up front, as VBScript does, so Option Explicit accepts a use
  // that comes before its Dim.
  void Hoist(const Block& block, Frame& frame) {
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

  std::shared_ptr<ArrayData> NewArray(const std::vector<int32_t>& upper, bool fixed) {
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

  size_t ItemIndex(const ArrayData& a, const std::vector<Value>& index) {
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
  std::vector<Value> EvalArgs(const std::vector<ExprPtr>& args, Frame& frame) {
    std::vector<Value> values;
    values.reserve(args.size());
    for (const ExprPtr& a : args) values.push_back(a ? Eval(*a, frame) : Value());
    return values;
  }

  // After a member call copies back the arguments that were plain variables: members may write
  // through arguments passed by reference.
  void WriteBack(const std::vector<ExprPtr>& args, std::vector<Value>& values, Frame& frame) {
    for (size_t i = 0; i < args.size() && i < values.size(); ++i) {
      const Expr* a = args[i].get();
      if (!a || a->kind != ExprKind::Name || a->parenthesized) continue;
      SlotPtr s = FindSlot(a->key, frame);
      if (s && !s->isConst) s->value = std::move(values[i]);
    }
  }

  Value CallObject(const Value& target, const std::string& name, const std::vector<ExprPtr>& args, Frame& frame) {
    if (!target.IsObject() || !target.AsObject()) throw ScriptError(424, "Object required");
    std::vector<Value> values = EvalArgs(args, frame);
    Value result = target.AsObject()->Call(name, values);
    WriteBack(args, values, frame);
    return result;
  }

  Value CallProcedure(const Procedure& proc, const std::vector<ExprPtr>& args, Frame& caller) {
    if (args.size() != proc.params.size())
      throw ScriptError(450, "Wrong number of arguments or invalid property assignment");
    if (depth >= limits.maxCallDepth) throw ScriptError(28, "Out of stack space");
    Frame frame;
    for (size_t i = 0; i < args.size(); ++i) {
      const Expr* a = args[i].get();
      if (!proc.byVal[i] && a && a->kind == ExprKind::Name && !a->parenthesized && !program.procedures.count(a->key) &&
          !IsBuiltin(a->key)) {
        SlotPtr s = FindSlot(a->key, caller);
        if (!s) s = SlotForWrite(a->key, caller);
        frame.vars[proc.params[i]] = s;  // by reference: the caller's variable itself
        continue;
      }
      auto s = std::make_shared<Slot>();
      s->value = a ? Eval(*a, caller).DeepCopy() : Value();
      frame.vars[proc.params[i]] = s;
    }
    SlotPtr result;
    if (proc.isFunction) {
      result = std::make_shared<Slot>();
      frame.vars[LowerCase(proc.name)] = result;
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
    return result ? result->value : Value();
  }

  Value EvalName(const Expr& e, Frame& frame) {
    if (SlotPtr s = FindSlot(e.key, frame)) return s->value;
    auto proc = program.procedures.find(e.key);
    if (proc != program.procedures.end()) return CallProcedure(proc->second, {}, frame);
    if (e.key == "wscript") return Value::Object(wscript);
    if (e.key == "err") return Value::Object(err);
    if (IsBuiltin(e.key)) {
      std::vector<Value> none;
      BuiltinContext context{host, limits, randomState};
      return CallBuiltin(e.key, none, context);
    }
    if (program.optionExplicit) throw ScriptError(500, "Variable is undefined");
    return {};
  }

  Value EvalCall(const Expr& e, Frame& frame) {
    const Expr& callee = *e.a;
    if (callee.kind == ExprKind::Member) return CallObject(Eval(*callee.a, frame), callee.name, e.args, frame);
    if (callee.kind == ExprKind::Name) {
      // Inside a function its own name is the result variable, but with arguments it recurses.
      auto proc = program.procedures.find(callee.key);
      if (proc != program.procedures.end()) return CallProcedure(proc->second, e.args, frame);
      if (SlotPtr s = FindSlot(callee.key, frame)) {
        if (s->value.IsArray()) {
          const ArrayData& a = *s->value.AsArray();
          return a.items[ItemIndex(a, EvalArgs(e.args, frame))];
        }
        if (s->value.IsObject()) return CallObject(s->value, "", e.args, frame);
        throw ScriptError(13, "Type mismatch");
      }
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
    const Value v = Eval(callee, frame);
    if (v.IsArray()) {
      const ArrayData& a = *v.AsArray();
      return a.items[ItemIndex(a, EvalArgs(e.args, frame))];
    }
    if (v.IsObject()) return CallObject(v, "", e.args, frame);
    throw ScriptError(13, "Type mismatch");
  }

  Value Eval(const Expr& e, Frame& frame) {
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
        return ApplyBinary(e.op, a, Eval(*e.b, frame), limits);
      }
    }
    return {};
  }

  // ---- statements
  void Assign(const Expr& target, Value value, bool isSet, Frame& frame) {
    if (isSet) {
      if (!value.IsObject()) throw ScriptError(424, "Object required");
    } else if (value.IsObject()) {
      // A plain assignment would read the object's default member, which none of ours has.
      if (!value.AsObject()) throw ScriptError(91, "Object variable not set");
      throw ScriptError(438, "Object doesn't support this property or method");
    }
    value = value.DeepCopy();
    switch (target.kind) {
      case ExprKind::Name:
        SlotForWrite(target.key, frame)->value = std::move(value);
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
          if (s && s->value.IsArray()) {
            std::vector<Value> index = EvalArgs(target.args, frame);
            ArrayData& a = *s->value.AsArray();
            a.items[ItemIndex(a, index)] = std::move(value);
            return;
          }
        }
        throw ScriptError(13, "Type mismatch");
      default:
        throw ScriptError(501, "Illegal assignment");
    }
  }

  void Dim(const Stmt& s, Frame& frame) {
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
      slot->value = Value::Array(NewArray(upper, !upper.empty()));
    }
  }

  void ReDim(const Stmt& s, Frame& frame) {
    for (const DimItem& d : s.dims) {
      SlotPtr slot = FindSlot(d.key, frame);
      if (!slot) {
        if (program.optionExplicit) throw ScriptError(500, "Variable is undefined");
        slot = std::make_shared<Slot>();
        frame.vars[d.key] = slot;
      }
      if (slot->value.IsArray() && slot->value.AsArray()->fixed)
        throw ScriptError(10, "This array is fixed or temporarily locked");
      std::vector<int32_t> upper;
      for (const ExprPtr& b : d.bounds) upper.push_back(ToLong(Eval(*b, frame)));
      auto fresh = NewArray(upper, false);
      if (s.preserve && slot->value.IsArray()) {
        const ArrayData& old = *slot->value.AsArray();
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
      slot->value = Value::Array(std::move(fresh));
    }
  }

  Flow ExecFor(const Stmt& s, Frame& frame) {
    const Value from = Eval(*s.from, frame);
    const Value to = Eval(*s.to, frame);
    const Value step = s.step ? Eval(*s.step, frame) : Value::Integer(1);
    const double end = ToDouble(to), stepValue = ToDouble(step);
    SlotPtr counter = SlotForWrite(s.var, frame);
    counter->value = ApplyUnary(Op::Plus, from);
    for (;;) {
      Step();
      const double c = ToDouble(counter->value);
      if (stepValue >= 0 ? c > end : c < end) break;
      const Flow f = ExecBlock(s.body, frame);
      if (f == Flow::ExitFor) break;
      if (f != Flow::Normal) return f;
      counter->value = ApplyBinary(Op::Add, counter->value, step, limits);
      if (stepValue == 0) continue;  // VBScript loops for ever on step 0; the step budget ends it
    }
    return Flow::Normal;
  }

  Flow ExecForEach(const Stmt& s, Frame& frame) {
    const Value collection = Eval(*s.from, frame);
    if (!collection.IsArray()) throw ScriptError(451, "Object not a collection");
    const std::vector<Value> items = collection.AsArray()->items;
    SlotPtr var = SlotForWrite(s.var, frame);
    for (const Value& item : items) {
      Step();
      var->value = item.DeepCopy();
      const Flow f = ExecBlock(s.body, frame);
      if (f == Flow::ExitFor) break;
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }

  bool Condition(const Expr& e, Frame& frame) {
    const Value v = Eval(e, frame);
    return v.IsNull() ? false : ToBool(v);
  }

  Flow ExecLoop(const Stmt& s, Frame& frame) {
    for (;;) {
      Step();
      if (s.cond && s.preTest && Condition(*s.cond, frame) == s.until) break;
      const Flow f = ExecBlock(s.body, frame);
      if (f == Flow::ExitDo && s.kind == StmtKind::Do) break;
      if (f != Flow::Normal) return f;
      if (s.cond && !s.preTest && Condition(*s.cond, frame) == s.until) break;
    }
    return Flow::Normal;
  }

  Flow Exec(const Stmt& s, Frame& frame) {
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
          slot->value = Eval(value, frame).DeepCopy();
          slot->isConst = true;
          frame.vars[key] = slot;
        };
        define(s.var, *s.value);
        for (const DimItem& d : s.dims) define(d.key, *d.bounds[0]);
        return Flow::Normal;
      }
      case StmtKind::If:
        for (size_t i = 0; i < s.conditions.size(); ++i) {
          if (Condition(*s.conditions[i], frame)) return ExecBlock(s.bodies[i], frame);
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
            const Value eq = CompareEqual(tested, Eval(*c, frame));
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
      case StmtKind::Erase: {
        SlotPtr slot = FindSlot(s.var, frame);
        if (!slot || !slot->value.IsArray()) throw ScriptError(13, "Type mismatch");
        ArrayData& a = *slot->value.AsArray();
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

  Flow ExecBlock(const Block& block, Frame& frame) {
    for (const auto& s : block) {
      Step();
      try {
        const Flow f = Exec(*s, frame);
        if (f != Flow::Normal) return f;
      } catch (ScriptError& e) {
        if (e.line == 0) e.line = s->line;
        if (e.fatal || !frame.resumeNext) throw;
        err->number = e.number;
        err->description = e.what();
      }
    }
    return Flow::Normal;
  }
};

Interpreter::Interpreter(ScriptHost& host, Limits limits) : impl_(std::make_unique<Impl>(host, limits)) {}
Interpreter::~Interpreter() = default;

int Interpreter::Run(std::string_view source, const std::string& scriptPath) {
  impl_->program = ParseProgram(source);
  impl_->wscript = std::make_shared<WScriptObject>(impl_->host, scriptPath);
  impl_->global = Frame();
  impl_->Hoist(impl_->program.main, impl_->global);
  try {
    impl_->ExecBlock(impl_->program.main, impl_->global);
  } catch (const QuitSignal& quit) {
    return quit.code;
  }
  return 0;
}

}  // namespace quorra::vbs
