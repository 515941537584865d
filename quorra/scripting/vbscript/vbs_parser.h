#pragma once
// The syntax tree of a VBScript file and the parser that builds it. The parser refuses nesting
// deeper than a fixed limit so that no input can exhaust the stack of the tree walk.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/vbscript/vbs_value.h"

namespace quorra::vbs {

enum class Op {
  Add,
  Sub,
  Mul,
  Div,
  IntDiv,
  Mod,
  Pow,
  Concat,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Is,
  And,
  Or,
  Xor,
  Eqv,
  Imp,
  Not,
  Neg,
  Plus,
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
  Literal,  // literal
  Name,     // name (lower case in `key`)
  Member,   // object.name: `a` is the object
  Call,     // a(args): a function call, an array index or an object member with arguments
  Unary,    // op a
  Binary,   // a op b
  New,      // New name: a new object of the script's class `key`
  With,     // the object of the enclosing With statement number `depth` (0 the outermost)
};

struct Expr {
  ExprKind kind = ExprKind::Literal;
  int line = 0;
  int depth = 1;  // height of this subtree
  Value literal;
  std::string name;  // as written (object members are looked up with it)
  std::string key;   // lower case
  Op op = Op::Add;
  ExprPtr a, b;
  std::vector<ExprPtr> args;
  // The argument was written in parentheses of its own, "f (x)": passed by value.
  bool parenthesized = false;
};

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

enum class StmtKind {
  Assign,
  Set,
  Call,
  Dim,
  ReDim,
  Const,
  If,
  For,
  ForEach,
  Do,
  While,
  Select,
  ExitFor,
  ExitDo,
  ExitSub,
  ExitFunction,
  OnErrorResumeNext,
  OnErrorGoto0,
  Erase,
  With,
};

struct DimItem {
  std::string key;
  std::vector<ExprPtr> bounds;
  bool isArray = false;  // "Dim a()" or "Dim a(3)"
};

struct Stmt {
  StmtKind kind = StmtKind::Call;
  int line = 0;
  ExprPtr target;  // Assign, Set: the place; Call: the call; For: unused; Erase: the array
  ExprPtr value;   // Assign, Set, Const: the value
  std::vector<DimItem> dims;
  bool preserve = false;
  // If: conditions and bodies; Select: the case lists (empty list: Case Else) and bodies.
  std::vector<ExprPtr> conditions;
  std::vector<std::vector<ExprPtr>> caseLists;
  std::vector<Block> bodies;
  Block body;              // For, ForEach, Do, While; If: the Else body
  std::string var;         // For, ForEach, Const: the variable (lower case)
  ExprPtr from, to, step;  // For; Select: `from` is the tested value
  // Do: the condition, whether it is tested before the body, and whether it is "Until".
  ExprPtr cond;
  bool preTest = true;
  bool until = false;
};

struct Procedure {
  std::string name;
  bool isFunction = false;  // also a Property Get: it gives a value
  bool isPublic = true;
  std::vector<std::string> params;  // lower case
  std::vector<bool> byVal;
  Block body;
};

// A script's Class: its variables, Subs and Functions, and its properties' Get, Let and Set
// procedures, each by lower-case name; the Public member marked Default answers "object(args)".
struct ClassDef {
  std::string name;
  std::vector<DimItem> fields;
  std::vector<bool> fieldPublic;
  std::vector<DimItem> constants;  // the value is the first of `bounds`
  std::map<std::string, Procedure> methods, getters, letters, setters;
  std::string defaultMember;
};

struct Program {
  Block main;
  std::map<std::string, Procedure> procedures;  // by lower-case name
  std::map<std::string, ClassDef> classes;      // by lower-case name
  bool optionExplicit = false;
};

// Parses a whole file; ScriptError (1002 "Syntax error" and its kin) with the line on failure.
Program ParseProgram(std::string_view source);
// Parses one expression, as Eval reads its text.
ExprPtr ParseExpression(std::string_view source);

}  // namespace quorra::vbs
