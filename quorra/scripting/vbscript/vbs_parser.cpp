/*
 * Turns VBScript source text into a syntax tree in two passes. Tokenize first reads the whole text
 * into a token list, so an unclosed string or a bad character is reported before any parsing
 * starts. Parser then walks that list by recursive descent: blocks read statements, statements
 * read expressions and inner blocks, and each method leaves the position at the first token it
 * does not own. Procedures and classes are stored in the Program's tables, while other statements
 * go into the block being read. Counters and a set of declared names record what is open around
 * the current token. Errors leave as ScriptError.
 */
#include "scripting/vbscript/vbs_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "scripting/vbscript/vbs_dates.h"

namespace quorra::vbs {
namespace parser_detail {

// Deeper nesting than this is refused: the tree walk recurses once per level.
constexpr int kMaxExprDepth = 200;
// Counts the script's own top level as 1. ParseBlock, ParseLineStatements and ParseClass all add
// to the same counter, so mixing the forms does not get round the bound.
constexpr int kMaxBlockDepth = 64;

// Keywords have no kind of their own: they arrive as Ident and the parser compares their text.
// Newline stands for a line break and for ":" alike. A date literal is a Number.
enum class Tok { Ident, Number, String, Symbol, Newline, End };

// Owns its text, so the token list stays usable after the source buffer is gone.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier as written, symbol, or string contents
  Value number;
  int line = 1;
  bool colon = false;        // a Newline token that was ":"
  bool spaceBefore = false;  // whitespace precedes the token
};

// Declared noreturn so that functions with a result, such as ParsePrimary, may end in a call to
// it.
[[noreturn]] void Fail(int number, const char* text, int line)
{
  throw ScriptError(number, text, line);
}

// The cast matters: isalpha is undefined for a negative value, which a plain char above 127 can
// be.
bool IsIdentStart(char c)
{
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
// An underscore may continue a name but not start one; a leading "_" is left for the line
// continuation test in Tokenize.
bool IsIdentChar(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Gives a list that ends in a Newline and an End token, even for empty input. The parser relies on
// both: the Newline closes the last statement, and Peek and Next stop at End.
std::vector<Token> Tokenize(std::string_view src)
{
  std::vector<Token> out;
  int line = 1;
  size_t i = 0;
  const size_t n = src.size();
  // Set by blanks and cleared by the next token pushed. A line continuation does not clear it, so
  // a token after one still counts as having a blank before it.
  bool space = false;
  // Stamps the token with the current line. A line break is pushed before the line count goes up,
  // so a Newline token carries the number of the line it ends.
  auto push = [&](Token t) {
    t.line = line;
    t.spaceBefore = space;
    space = false;
    out.push_back(std::move(t));
  };
  // True after ":" as well, since that is also a Newline token.
  auto atStatementStart = [&] { return out.empty() || out.back().kind == Tok::Newline; };
  while (i < n) {
    const char c = src[i];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
      ++i;
      space = true;
      continue;
    }
    if (c == '\r' || c == '\n') {
      // "\r\n" is one line break; taken as two, it would put later line numbers out by one for
      // each such line.
      if (c == '\r' && i + 1 < n && src[i + 1] == '\n') ++i;
      ++i;
      Token t;
      t.kind = Tok::Newline;
      push(t);
      ++line;
      continue;
    }
    // Stops in front of the line break, so the main loop still emits the Newline that ends the
    // statement before the comment.
    if (c == '\'') {
      while (i < n && src[i] != '\r' && src[i] != '\n') ++i;
      continue;
    }
    if (c == '_' && space) {  // a line continuation when only blanks follow on the line
      size_t j = i + 1;
      while (j < n && (src[j] == ' ' || src[j] == '\t')) ++j;
      if (j >= n || src[j] == '\r' || src[j] == '\n') {
        if (j < n && src[j] == '\r' && j + 1 < n && src[j + 1] == '\n') ++j;
        // Steps over the line break without pushing a Newline, which is what joins the two lines.
        // The line count still goes up, so errors name the physical line.
        i = j + 1;
        ++line;
        continue;
      }
    }
    if (c == ':') {
      Token t;
      t.kind = Tok::Newline;
      t.colon = true;
      push(t);
      ++i;
      continue;
    }
    if (c == '"') {
      std::string s;
      ++i;
      for (;;) {
        if (i >= n || src[i] == '\r' || src[i] == '\n') Fail(1033, "Unterminated string constant", line);
        if (src[i] == '"') {
          // A doubled quote stands for one quote and does not close the text: "a""b" reads as a"b.
          if (i + 1 < n && src[i + 1] == '"') {
            s += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        s += src[i++];
      }
      Token t;
      t.kind = Tok::String;
      t.text = std::move(s);
      push(std::move(t));
      continue;
    }
    // Tested ahead of the plain "&" symbol, and only when a hex digit follows the letter, so "a
    // &horse" still reads as "&" and a name. After "&o" a digit 8 or 9 passes this test but leaves
    // no octal digits to convert, which gives error 1031.
    if (c == '&' && i + 1 < n && (src[i + 1] == 'h' || src[i + 1] == 'H' || src[i + 1] == 'o' || src[i + 1] == 'O') &&
        i + 2 < n && std::isxdigit(static_cast<unsigned char>(src[i + 2]))) {
      const bool hex = src[i + 1] == 'h' || src[i + 1] == 'H';
      size_t j = i + 2;
      while (j < n && (hex ? std::isxdigit(static_cast<unsigned char>(src[j])) : (src[j] >= '0' && src[j] <= '7'))) ++j;
      uint64_t v = 0;
      const auto r = std::from_chars(src.data() + i + 2, src.data() + j, v, hex ? 16 : 8);
      if (r.ec != std::errc() || v > 0xFFFFFFFFull) Fail(1031, "Invalid number", line);
      if (j < n && src[j] == '&') ++j;  // the Long type suffix
      Token t;
      t.kind = Tok::Number;
      // The bits are reinterpreted as signed in 16 or 32 bits by the size of the value: &HFFFF is
      // -1 and &H8000 is -32768, while &H10000 is 65536 and &HFFFFFFFF is -1 again. The casts go
      // through the unsigned type of the same width to keep those bits.
      t.number = v <= 0xFFFF ? Value::Integer(int16_t(uint16_t(v))) : Value::Long(int32_t(uint32_t(v)));
      push(std::move(t));
      i = j;
      continue;
    }
    // Decides whether a "." starts a number. Right after a name, literal or ")" with no blank
    // between, as in "a.5", the dot is a symbol; in "f .5" the blank makes it the number 0.5.
    const bool afterOperand =
        !out.empty() && (out.back().kind == Tok::Ident || out.back().kind == Tok::Number ||
                         out.back().kind == Tok::String || (out.back().kind == Tok::Symbol && out.back().text == ")"));
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(src[i + 1])) && !(afterOperand && !space))) {
      size_t j = i;
      bool isFloat = false;
      while (j < n && std::isdigit(static_cast<unsigned char>(src[j]))) ++j;
      if (j < n && src[j] == '.') {
        isFloat = true;
        ++j;
        while (j < n && std::isdigit(static_cast<unsigned char>(src[j]))) ++j;
      }
      if (j < n && (src[j] == 'e' || src[j] == 'E')) {
        // Looks ahead with its own index so that an "e" without digits after it is not swallowed:
        // in "1Else" the number ends at "1" and "Else" becomes the next token.
        size_t k = j + 1;
        if (k < n && (src[k] == '+' || src[k] == '-')) ++k;
        if (k < n && std::isdigit(static_cast<unsigned char>(src[k]))) {
          isFloat = true;
          j = k;
          while (j < n && std::isdigit(static_cast<unsigned char>(src[j]))) ++j;
        }
      }
      double d = 0;
      // from_chars always takes "." as the decimal point, whatever the locale of the process.
      const auto r = std::from_chars(src.data() + i, src.data() + j, d, std::chars_format::general);
      if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves d unset here: strtod tells a literal no Double holds (an error before the
        // script runs) from one too small for it (which reads as nought or the nearest tiny value).
        d = std::strtod(std::string(src.substr(i, j - i)).c_str(), nullptr);
        if (std::isinf(d)) Fail(6, "Overflow", line);
      } else if (r.ec != std::errc()) {
        Fail(1031, "Invalid number", line);
      }
      Token t;
      t.kind = Tok::Number;
      // A whole number up to 2147483647 is converted through int32_t; the test keeps that cast in
      // range. A larger one such as 2147483648, or one written with a point or an exponent such as
      // 1e2, becomes a Double.
      if (!isFloat && d <= 2147483647.0)
        t.number = Value::Integer(int32_t(d));
      else
        t.number = Value::Double(d);
      push(std::move(t));
      i = j;
      continue;
    }
    if (IsIdentStart(c) || c == '[') {
      std::string name;
      // A name in brackets may hold characters a plain name cannot: [my name] gives the text "my
      // name". The closing bracket has to be on the same line.
      if (c == '[') {
        size_t j = i + 1;
        while (j < n && src[j] != ']' && src[j] != '\r' && src[j] != '\n') ++j;
        if (j >= n || src[j] != ']') Fail(1010, "Expected identifier", line);
        name.assign(src.substr(i + 1, j - i - 1));
        i = j + 1;
      } else {
        size_t j = i;
        while (j < n && IsIdentChar(src[j])) ++j;
        name.assign(src.substr(i, j - i));
        i = j;
      }
      // "Rem" opens a comment only where a statement may start, so in "obj.rem" it stays a name.
      if (EqualsNoCase(name, "rem") && atStatementStart()) {
        while (i < n && src[i] != '\r' && src[i] != '\n') ++i;
        continue;
      }
      Token t;
      t.kind = Tok::Ident;
      t.text = std::move(name);
      push(std::move(t));
      continue;
    }
    if (c == '#') {  // a date literal, #1/2/2026 3:04 PM#
      size_t j = i + 1;
      while (j < n && src[j] != '#' && src[j] != '\r' && src[j] != '\n') ++j;
      double serial = 0;
      // The text between the marks goes to ParseDate whole; a missing closing mark and an
      // unreadable date give the same error.
      if (j >= n || src[j] != '#' || !ParseDate(src.substr(i + 1, j - i - 1), serial)) Fail(1002, "Syntax error", line);
      Token t;
      t.kind = Tok::Number;
      t.number = Value::Date(serial);
      push(std::move(t));
      i = j + 1;
      continue;
    }
    static const char* const twoChar[] = {"<>", "<=", ">="};
    // Starts as the single character and is replaced when the next one completes a pair. Only
    // adjacent characters pair up, so "< =" stays two symbols.
    std::string sym(1, c);
    for (const char* two : twoChar) {
      if (i + 1 < n && src[i] == two[0] && src[i + 1] == two[1]) sym = two;
    }
    if (std::string_view("()<>=+-*/\\^&,.").find(c) == std::string_view::npos) Fail(1032, "Invalid character", line);
    Token t;
    t.kind = Tok::Symbol;
    t.text = sym;
    push(std::move(t));
    i += sym.size();
  }
  // Lets a script whose last line has no line break end its last statement like the others.
  Token end;
  end.kind = Tok::Newline;
  push(end);
  Token eof;
  eof.kind = Tok::End;
  push(eof);
  return out;
}

// Holds the token list and the state of one parse, so each source gets its own Parser. An error
// thrown midway leaves the counters and the scope pointer as they were at that point, and the
// object cannot be used further.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  Program ParseAll()
  {
    Program prog;
    prog_ = &prog;
    prog.main = ParseBlock();
    // The top-level block stops at the end of the input or at a word that closes a block. Here
    // such a word has nothing to close, as with a lone "Wend".
    if (Peek().kind != Tok::End) {
      FailOnStrayCloser();
      Fail(1002, "Syntax error", Peek().line);
    }
    return prog;
  }

 private:
  // Clamps to the last token, so looking past the end keeps giving End. The list must not be
  // empty, or the size minus one would wrap round.
  const Token& Peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
  // Returns the token it steps over and stays put on End. The reference remains valid because the
  // list is not changed while parsing, which callers use when they copy the text after the step.
  const Token& Next()
  {
    const Token& tok = t_[pos_];
    if (pos_ + 1 < t_.size()) ++pos_;
    return tok;
  }
  bool IsWord(const char* word, size_t ahead = 0) const
  {
    return Peek(ahead).kind == Tok::Ident && EqualsNoCase(Peek(ahead).text, word);
  }
  bool IsSym(const char* s) const { return Peek().kind == Tok::Symbol && Peek().text == s; }
  bool AcceptWord(const char* word)
  {
    if (!IsWord(word)) return false;
    Next();
    return true;
  }
  bool AcceptSym(const char* s)
  {
    if (!IsSym(s)) return false;
    Next();
    return true;
  }
  void ExpectWord(const char* word)
  {
    if (!AcceptWord(word)) Fail(1002, "Syntax error", Peek().line);
  }
  void ExpectSym(const char* s)
  {
    if (!AcceptSym(s)) Fail(s[0] == ')' ? 1006 : 1002, s[0] == ')' ? "Expected ')'" : "Syntax error", Peek().line);
  }
  // A "Loop" or "Next" where no block of its kind is open.
  void FailOnStrayCloser() const
  {
    // Returns normally when a block of that kind is open further out, and the caller then raises
    // its own error. "Do" closed by "Next" gives 1055 on its own, but "Expected 'Loop'" inside a
    // For.
    if (IsWord("loop") && openDo_ == 0) Fail(1038, "'loop' without 'do'", Peek().line);
    if (IsWord("next") && openFor_ == 0) Fail(1055, "Unexpected 'Next'", Peek().line);
  }
  // A name declared by Dim, Public, Private or Const, or a parameter, in the scope being read.
  void Declare(const std::string& key, int line)
  {
    // Keys come in lower case, so "Dim A" and "Const a" in one scope clash. The insert is both the
    // test and the record.
    if (!scope_->insert(key).second) Fail(1041, "Name redefined", line);
  }
  // The word that closes a block ("Wend", "Loop", "Next"), or the block's own error.
  void ExpectCloser(const char* word, int number, const char* text)
  {
    if (AcceptWord(word)) return;
    // Tried before the block's own error because a stray "Loop" or "Next" has a more exact
    // message.
    FailOnStrayCloser();
    Fail(number, text, Peek().line);
  }
  // "End <word>" closing a block; `number` and `text` tell a missing <word>.
  void ExpectEnd(const char* word, int number, const char* text)
  {
    // "End" is consumed before the second word is checked, so the two parts fail with different
    // numbers: no "End" at all is 1014, and "End Sub" where "End If" is due gives the caller's
    // number.
    ExpectCloser("end", 1014, "Expected 'End'");
    if (!AcceptWord(word)) Fail(number, text, Peek().line);
  }
  std::string ExpectIdent()
  {
    // Keywords are refused here, so each place that reads a name through this method gives error
    // 1010 for "Dim next". Words missing from the IsReserved list, such as "property", remain
    // usable as names.
    if (Peek().kind != Tok::Ident || IsReserved(Peek().text)) Fail(1010, "Expected identifier", Peek().line);
    return Next().text;
  }
  static bool IsReserved(const std::string& word)
  {
    static const char* const words[] = {
        "and",    "or",       "not",   "xor",     "eqv",    "imp",   "mod",    "is",       "then",     "else",
        "elseif", "end",      "if",    "for",     "next",   "to",    "step",   "do",       "loop",     "while",
        "wend",   "until",    "dim",   "redim",   "set",    "call",  "sub",    "function", "exit",     "select",
        "case",   "const",    "each",  "in",      "on",     "error", "resume", "option",   "explicit", "byval",
        "byref",  "preserve", "erase", "private", "public", "let",   "class",  "with",     "new"};
    for (const char* w : words) {
      if (EqualsNoCase(word, w)) return true;
    }
    return false;
  }
  bool AtStatementEnd() const
  {
    // "Else" ends a statement only inside a one-line If: in "If c Then f Else g" it keeps "f" from
    // taking "Else" as its argument.
    return Peek().kind == Tok::Newline || Peek().kind == Tok::End || (singleLineIf_ > 0 && IsWord("else"));
  }
  void EndStatement()
  {
    if (!AtStatementEnd()) Fail(1025, "Expected end of statement", Peek().line);
  }
  void SkipNewlines()
  {
    while (Peek().kind == Tok::Newline) Next();
  }

  bool AtBlockEnd() const
  {
    if (Peek().kind == Tok::End) return true;
    // These words stop any block, whichever kind it is. The method that opened the block then
    // checks that the word is its own.
    static const char* const enders[] = {"end", "next", "loop", "wend", "else", "elseif", "case"};
    for (const char* w : enders) {
      if (IsWord(w)) return true;
    }
    return false;
  }

  Block ParseBlock()
  {
    // Bounds the recursion between ParseBlock and ParseStatement. The counter is 1 while top-level
    // statements are read, and ParseProcedure, ParseClass and "Option" test for that value.
    if (++blockDepth_ > kMaxBlockDepth) Fail(1002, "Syntax error", Peek().line);
    Block block;
    for (;;) {
      SkipNewlines();
      if (AtBlockEnd()) break;
      // A null statement is one that left nothing to run in sequence: a procedure, a class or
      // "Option Explicit", already recorded in the Program.
      if (auto s = ParseStatement()) block.push_back(std::move(s));
      EndStatement();
    }
    --blockDepth_;
    return block;
  }

  ExprPtr Make(ExprKind kind, int line)
  {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = line;
    return e;
  }
  // Sets the height of a node from its children, so it has to run after they are attached. It
  // catches what exprNesting_ does not: "1+1+1+..." is read in a loop without deep recursion, yet
  // each "+" puts the tree so far one level lower.
  void SetDepth(Expr& e)
  {
    int d = 0;
    if (e.a) d = std::max(d, e.a->depth);
    if (e.b) d = std::max(d, e.b->depth);
    for (const auto& arg : e.args) {
      if (arg) d = std::max(d, arg->depth);
    }
    e.depth = d + 1;
    if (e.depth > kMaxExprDepth) Fail(1002, "Syntax error", e.line);
  }
  ExprPtr Binary(Op op, ExprPtr a, ExprPtr b)
  {
    // The line is taken from the left operand before that operand is moved into the node.
    auto e = Make(ExprKind::Binary, a->line);
    e->op = op;
    e->a = std::move(a);
    e->b = std::move(b);
    SetDepth(*e);
    return e;
  }
  ExprPtr Unary(Op op, ExprPtr a)
  {
    auto e = Make(ExprKind::Unary, a->line);
    e->op = op;
    e->a = std::move(a);
    SetDepth(*e);
    return e;
  }

  // Expressions: each level of binary operators, lowest precedence first; "Not" sits between
  // "And" and the comparisons, unary minus below "^".
  struct OperatorLevel {
    std::vector<std::pair<const char*, Op>> ops;
  };
  static const std::vector<OperatorLevel>& Levels()
  {
    static const std::vector<OperatorLevel> levels = {
        {{{"imp", Op::Imp}}},
        {{{"eqv", Op::Eqv}}},
        {{{"xor", Op::Xor}}},
        {{{"or", Op::Or}}},
        {{{"and", Op::And}}},
        {{{"=", Op::Eq}, {"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge}, {"<", Op::Lt}, {">", Op::Gt}, {"is", Op::Is}}},
        {{{"&", Op::Concat}}},
        {{{"+", Op::Add}, {"-", Op::Sub}}},
        {{{"mod", Op::Mod}}},
        {{{"\\", Op::IntDiv}}},
        {{{"*", Op::Mul}, {"/", Op::Div}}},
    };
    return levels;
  }
  // Index of the comparison row in Levels; it has to change with the table when a row is added or
  // removed above that one.
  static constexpr size_t kNotLevel = 5;

  ExprPtr ParseExpr()
  {
    // Bounds the parser's own recursion through parentheses and arguments, which would otherwise
    // use up the stack before any node exists for SetDepth to measure.
    if (++exprNesting_ > kMaxExprDepth) Fail(1002, "Syntax error", Peek().line);
    ExprPtr e = ParseLevel(0);
    --exprNesting_;
    return e;
  }
  bool AcceptOperator(const char* token)
  {
    return std::isalpha(static_cast<unsigned char>(token[0])) ? AcceptWord(token) : AcceptSym(token);
  }
  // Reads one row of the table and the tighter rows below it. The right operand comes from the
  // next level and the loop folds to the left, so "10 - 4 - 3" is (10 - 4) - 3, which is 3.
  ExprPtr ParseLevel(size_t level)
  {
    if (level == kNotLevel && AcceptWord("not")) {
      if (++exprNesting_ > kMaxExprDepth) Fail(1002, "Syntax error", Peek().line);
      // The operand is read at this same level, so "Not a = b" is Not (a = b), "Not Not a" works,
      // and "Not a And b" is (Not a) And b.
      ExprPtr e = Unary(Op::Not, ParseLevel(level));
      --exprNesting_;
      return e;
    }
    if (level == Levels().size()) return ParseUnary();
    ExprPtr e = ParseLevel(level + 1);
    for (;;) {
      bool matched = false;
      for (const auto& [token, op] : Levels()[level].ops) {
        if (AcceptOperator(token)) {
          e = Binary(op, std::move(e), ParseLevel(level + 1));
          matched = true;
          break;
        }
      }
      if (!matched) return e;
    }
  }
  // Unary minus binds looser than "^": -2 ^ 2 is -4.
  ExprPtr ParseUnary()
  {
    if (IsSym("-") || IsSym("+")) {
      const Op op = Next().text == "-" ? Op::Neg : Op::Plus;
      // A run of signs such as "- - - a" recurses here without passing through ParseExpr, so it
      // needs its own count.
      if (++exprNesting_ > kMaxExprDepth) Fail(1002, "Syntax error", Peek().line);
      ExprPtr e = Unary(op, ParseUnary());
      --exprNesting_;
      return e;
    }
    return ParsePow();
  }
  // Folds to the left: "2 ^ 3 ^ 2" is 8 ^ 2, which is 64. An exponent may carry one sign that
  // covers just the next operand, so "2 ^ -1 ^ 2" is (2 ^ -1) ^ 2, which is 0.25.
  ExprPtr ParsePow()
  {
    ExprPtr e = ParsePostfix();
    while (AcceptSym("^")) {
      ExprPtr rhs;
      if (IsSym("-") || IsSym("+")) {
        const Op op = Next().text == "-" ? Op::Neg : Op::Plus;
        rhs = Unary(op, ParsePostfix());
      } else {
        rhs = ParsePostfix();
      }
      e = Binary(Op::Pow, std::move(e), std::move(rhs));
    }
    return e;
  }

  ExprPtr ParsePrimary()
  {
    const Token& tok = Peek();
    if (tok.kind == Tok::Number) {
      auto e = Make(ExprKind::Literal, tok.line);
      e->literal = Next().number;
      return e;
    }
    if (tok.kind == Tok::String) {
      auto e = Make(ExprKind::Literal, tok.line);
      e->literal = Value::String(Next().text);
      return e;
    }
    if (tok.kind == Tok::Symbol && tok.text == "(") {
      Next();
      ExprPtr e = ParseExpr();
      ExpectSym(")");
      // Keeps the fact that the expression stood in parentheses, which the shape of the tree no
      // longer shows; ParseSimple sets the same mark for "f(x)".
      e->parenthesized = true;
      return e;
    }
    // ".name" inside With: a member of the With statement's object.
    if (tok.kind == Tok::Symbol && tok.text == "." && withDepth_ > 0) {
      Next();
      if (Peek().kind != Tok::Ident) Fail(1010, "Expected identifier", Peek().line);
      auto object = Make(ExprKind::With, tok.line);
      // Set by hand because this leaf does not go through SetDepth, and the Member node built on
      // it reads the value.
      object->depth = 1;
      // The index of the With block counted from the outermost: 0 in a single With, 1 in one
      // nested inside it.
      object->literal = Value::Integer(withDepth_ - 1);
      auto m = Make(ExprKind::Member, tok.line);
      m->name = Next().text;
      m->key = LowerCase(m->name);
      m->a = std::move(object);
      SetDepth(*m);
      return m;
    }
    if (tok.kind == Tok::Ident) {
      auto e = Make(ExprKind::Literal, tok.line);
      if (IsWord("true"))
        e->literal = Value::Boolean(true);
      else if (IsWord("false"))
        e->literal = Value::Boolean(false);
      else if (IsWord("empty"))
        e->literal = Value();
      else if (IsWord("null"))
        e->literal = Value::Null();
      else if (IsWord("nothing"))
        e->literal = Value::Object(nullptr);
      else if (IsWord("new")) {
        Next();
        e->kind = ExprKind::New;
        e->name = ExpectIdent();
        e->key = LowerCase(e->name);
        return e;
      } else if (IsWord("me")) {
        e->kind = ExprKind::Name;
        e->name = Next().text;
        e->key = "me";
        return e;
      } else {
        e->kind = ExprKind::Name;
        e->name = ExpectIdent();
        e->key = LowerCase(e->name);
        return e;
      }
      // Consumes the word of a literal such as True or Nothing; the branches for New, Me and names
      // have returned by now, having consumed their own tokens.
      Next();
      return e;
    }
    Fail(1002, "Syntax error", tok.line);
  }

  // name, name.member, name(args), chained. At the head of a call statement, "f (a) * 2" starts the
  // argument list with "(" when a blank comes before it.
  ExprPtr ParsePostfix(bool statementHead = false)
  {
    ExprPtr e = ParsePrimary();
    // A number, a text, New or an operator expression in parentheses takes no "." or "(" after it
    // and is returned at once.
    if (e->kind != ExprKind::Name && e->kind != ExprKind::Member) return e;
    for (;;) {
      // A blank before the dot ends this expression, so inside With "f .x" calls f with the With
      // object's member x instead of reading f.x.
      if (IsSym(".") && !Peek().spaceBefore) {
        Next();
        // Only the token kind is checked, not the reserved words, so a member may be called "End"
        // or "Next".
        if (Peek().kind != Tok::Ident) Fail(1010, "Expected identifier", Peek().line);
        auto m = Make(ExprKind::Member, e->line);
        m->name = Next().text;
        m->key = LowerCase(m->name);
        // The expression so far becomes the object of the new node, so "a.b(1)" ends up as a Call
        // whose target is the Member b of a.
        m->a = std::move(e);
        SetDepth(*m);
        e = std::move(m);
      } else if (IsSym("(") && !(statementHead && Peek().spaceBefore)) {
        Next();
        auto c = Make(ExprKind::Call, e->line);
        c->a = std::move(e);
        ParseArgs(c->args, ")");
        ExpectSym(")");
        SetDepth(*c);
        e = std::move(c);
      } else {
        return e;
      }
    }
  }

  // Comma-separated arguments up to `close` (")" or the end of the statement); an omitted argument
  // is a null entry.
  void ParseArgs(std::vector<ExprPtr>& args, const char* close)
  {
    // With no closing symbol the list runs to the end of the statement, as in "f a, b".
    auto atClose = [&] { return close ? IsSym(close) : AtStatementEnd(); };
    if (atClose()) return;
    for (;;) {
      // The comma is left in place for AcceptSym below, so "(, 2)" gives a null entry and then 2.
      if (IsSym(","))
        args.push_back(nullptr);
      else
        args.push_back(ParseExpr());
      if (!AcceptSym(",")) break;
      // A comma right before the close stands for one more omitted argument: "(1, )" gives two
      // entries, the second null.
      if (atClose()) {
        args.push_back(nullptr);
        break;
      }
    }
  }

  // Takes its line from the current token, which in most callers is the one after the keyword they
  // have just consumed.
  std::unique_ptr<Stmt> NewStmt(StmtKind kind)
  {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = Peek().line;
    return s;
  }

  // Picks the statement by its first word and stops at its end without consuming the Newline; the
  // caller checks that nothing else follows.
  std::unique_ptr<Stmt> ParseStatement()
  {
    const int line = Peek().line;
    if (IsSym(".") && withDepth_ > 0) return ParseSimple();
    if (Peek().kind != Tok::Ident) Fail(1002, "Syntax error", line);
    // Option Explicit comes before every other statement of the script.
    const bool first = !sawStatement_;
    sawStatement_ = true;
    if (IsWord("class")) return ParseClass();
    if (AcceptWord("with")) {
      auto s = NewStmt(StmtKind::With);
      s->value = ParseExpr();
      EndStatement();
      // Raised only after the object has been read, so in a nested "With .x" the ".x" still
      // belongs to the outer With.
      ++withDepth_;
      s->body = ParseBlock();
      --withDepth_;
      ExpectEnd("with", 1029, "Expected 'With'");
      return s;
    }
    if (IsWord("option")) {
      if (!first || blockDepth_ != 1 || singleLineIf_ > 0) Fail(1024, "Expected statement", line);
      // Undoes the mark set above, so an Option line does not count as a statement for the one
      // after it.
      sawStatement_ = false;
      Next();
      ExpectWord("explicit");
      prog_->optionExplicit = true;
      return nullptr;
    }
    if (IsWord("private") || IsWord("public")) {
      // At script level the word is dropped: what follows is stored like a plain Dim, Sub or
      // Function.
      Next();
      if (IsWord("sub") || IsWord("function")) return ParseProcedure();
      return ParseDim(StmtKind::Dim);
    }
    if (IsWord("sub") || IsWord("function")) return ParseProcedure();
    if (AcceptWord("dim")) return ParseDim(StmtKind::Dim);
    if (AcceptWord("redim")) {
      const bool preserve = AcceptWord("preserve");
      auto s = ParseDim(StmtKind::ReDim);
      s->preserve = preserve;
      return s;
    }
    if (AcceptWord("const")) return ParseConst();
    if (AcceptWord("set")) {
      auto s = NewStmt(StmtKind::Set);
      // ParsePostfix stops in front of "=", whereas ParseExpr would read it as a comparison.
      s->target = ParsePostfix();
      ExpectSym("=");
      s->value = ParseExpr();
      return s;
    }
    if (AcceptWord("let")) return ParseSimple();
    if (AcceptWord("call")) {
      auto s = NewStmt(StmtKind::Call);
      s->target = ParsePostfix();
      return s;
    }
    if (AcceptWord("if")) return ParseIf();
    if (AcceptWord("for")) return ParseFor();
    if (AcceptWord("do")) return ParseDo();
    if (AcceptWord("while")) {
      auto s = NewStmt(StmtKind::While);
      s->cond = ParseExpr();
      EndStatement();
      s->body = ParseBlock();
      ExpectCloser("wend", 1018, "Expected 'Wend'");
      return s;
    }
    if (AcceptWord("select")) return ParseSelect();
    if (AcceptWord("exit")) {
      // Each Exit leaves a block of its own kind that is open around it.
      const auto exit = [&](bool inside, StmtKind kind) {
        if (!inside) Fail(1039, "Invalid 'exit' statement", line);
        return NewStmt(kind);
      };
      if (AcceptWord("for")) return exit(openFor_ > 0, StmtKind::ExitFor);
      if (AcceptWord("do")) return exit(openDo_ > 0, StmtKind::ExitDo);
      if (AcceptWord("sub")) return exit(procKind_ == 's', StmtKind::ExitSub);
      if (AcceptWord("function")) return exit(procKind_ == 'f', StmtKind::ExitFunction);
      if (AcceptWord("property"))
        return exit(procKind_ == 'g' || procKind_ == 'l' || procKind_ == 't', StmtKind::ExitFunction);
      Fail(1002, "Syntax error", line);
    }
    if (AcceptWord("on")) {
      ExpectWord("error");
      if (AcceptWord("resume")) {
        ExpectWord("next");
        return NewStmt(StmtKind::OnErrorResumeNext);
      }
      ExpectWord("goto");
      // Only "On Error GoTo 0" is accepted; a label or any other number is a syntax error.
      if (Peek().kind != Tok::Number || ToDouble(Peek().number) != 0) Fail(1002, "Syntax error", line);
      Next();
      return NewStmt(StmtKind::OnErrorGoto0);
    }
    if (AcceptWord("erase")) {
      auto s = NewStmt(StmtKind::Erase);
      s->var = LowerCase(ExpectIdent());
      return s;
    }
    return ParseSimple();
  }

  // An assignment or a call without "Call".
  std::unique_ptr<Stmt> ParseSimple()
  {
    auto s = NewStmt(StmtKind::Call);
    // Passing true makes a "(" after a blank start an argument, so "f (a) * 2" comes back as just
    // the name f.
    ExprPtr e = ParsePostfix(true);
    if (e->kind != ExprKind::Name && e->kind != ExprKind::Member && e->kind != ExprKind::Call)
      Fail(1002, "Syntax error", s->line);
    if (AcceptSym("=")) {
      s->kind = StmtKind::Assign;
      s->target = std::move(e);
      // Only the first "=" assigns; a later one is part of the expression, so "a = b = c" stores
      // the result of comparing b with c.
      s->value = ParseExpr();
      return s;
    }
    if (!AtStatementEnd()) {
      // A call that already has its list cannot take more arguments, as in "f(x) y".
      if (e->kind == ExprKind::Call) Fail(1025, "Expected end of statement", s->line);
      if (ParenthesizedListAhead()) Fail(1044, "Cannot use parentheses when calling a Sub", s->line);
      auto call = Make(ExprKind::Call, s->line);
      call->a = std::move(e);
      ParseArgs(call->args, nullptr);
      SetDepth(*call);
      e = std::move(call);
    } else if (e->kind == ExprKind::Call && e->args.size() == 1 && e->args[0]) {
      // "f(x)" as a statement: the parentheses are the argument's own, so it goes by value.
      e->args[0]->parenthesized = true;
    } else if (e->kind == ExprKind::Call && e->args.size() > 1) {
      // Catches "f(a, b)", whose list ParsePostfix has already read. With a blank before the "("
      // the list is still unread and ParenthesizedListAhead finds it.
      Fail(1044, "Cannot use parentheses when calling a Sub", s->line);
    }
    // A bare "f" stays a Name here, so the target of a Call statement is not always a Call node.
    s->target = std::move(e);
    return s;
  }

  // "f (a, b)": a list of arguments in parentheses that end the statement.
  bool ParenthesizedListAhead() const
  {
    if (!IsSym("(")) return false;
    int nesting = 0;
    bool comma = false;
    // Looks ahead with its own index and leaves the position alone. Only commas at the outer level
    // count: "f (a, b)" is true, while "f (g(1, 2))" and "f (a), b" are false.
    for (size_t at = pos_; at < t_.size(); ++at) {
      const Token& tok = t_[at];
      if (tok.kind == Tok::Newline || tok.kind == Tok::End) return false;
      if (tok.kind != Tok::Symbol) continue;
      if (tok.text == "(")
        ++nesting;
      else if (tok.text == ")" && --nesting == 0) {
        const Token& after = t_[std::min(at + 1, t_.size() - 1)];
        return comma && (after.kind == Tok::Newline || after.kind == Tok::End ||
                         (singleLineIf_ > 0 && after.kind == Tok::Ident && EqualsNoCase(after.text, "else")));
      } else if (tok.text == "," && nesting == 1) {
        comma = true;
      }
    }
    return false;
  }

  // Shared by Dim, ReDim and the fields of a class. "a()" is an array with no bounds, which Dim
  // accepts and ReDim refuses.
  std::unique_ptr<Stmt> ParseDim(StmtKind kind)
  {
    auto s = NewStmt(kind);
    do {
      DimItem item;
      const int line = Peek().line;
      item.key = LowerCase(ExpectIdent());
      // ReDim records no name, since it may resize an array that a Dim in the same scope has
      // already declared.
      if (kind == StmtKind::Dim) Declare(item.key, line);
      if (AcceptSym("(")) {
        item.isArray = true;
        if (!IsSym(")")) {
          do item.bounds.push_back(ParseExpr());
          while (AcceptSym(","));
        }
        ExpectSym(")");
      }
      if (kind == StmtKind::ReDim && item.bounds.empty()) Fail(1002, "Syntax error", s->line);
      s->dims.push_back(std::move(item));
    } while (AcceptSym(","));
    return s;
  }

  std::unique_ptr<Stmt> ParseConst()
  {
    // "Const a = 1, b = 2" becomes one Const statement per name, returned as a Dim-less block.
    auto s = NewStmt(StmtKind::Const);
    s->var = LowerCase(ExpectIdent());
    Declare(s->var, s->line);
    ExpectSym("=");
    s->value = ParseExpr();
    while (AcceptSym(",")) {
      // Names after the first are carried as DimItems with the value as their one bound: "Const a
      // = 1, b = 2" gives var "a", value 1 and one item "b" with bounds {2}.
      DimItem item;
      item.key = LowerCase(ExpectIdent());
      Declare(item.key, s->line);
      ExpectSym("=");
      item.bounds.push_back(ParseExpr());
      s->dims.push_back(std::move(item));
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseIf()
  {
    auto s = NewStmt(StmtKind::If);
    s->conditions.push_back(ParseExpr());
    ExpectThen();
    // Only a real line break after "Then" opens a multi-line If; a ":" there still belongs to the
    // one-line form. In both forms bodies[i] goes with conditions[i], and s->body is the Else
    // part.
    if (Peek().kind != Tok::Newline || Peek().colon) {
      // One line: "If c Then a : b Else d : e".
      ++singleLineIf_;
      s->bodies.push_back(ParseLineStatements());
      // In "If a Then If b Then c Else d" the inner If reaches this test first, so the Else
      // belongs to b.
      if (AcceptWord("else")) s->body = ParseLineStatements();
      --singleLineIf_;
      return s;
    }
    s->bodies.push_back(ParseBlock());
    for (;;) {
      if (AcceptWord("elseif")) {
        s->conditions.push_back(ParseExpr());
        ExpectThen();
        s->bodies.push_back(ParseBlock());
      } else if (AcceptWord("else")) {
        s->body = ParseBlock();
      } else {
        ExpectEnd("if", 1012, "Expected 'If'");
        return s;
      }
    }
  }
  void ExpectThen()
  {
    if (!AcceptWord("then")) Fail(1017, "Expected 'Then'", Peek().line);
  }
  // Reads statements joined by ":" and stops at a real line break or at "Else", leaving that token
  // to the caller. Leftover text on the line is reported by the EndStatement of the block around
  // the If.
  Block ParseLineStatements()
  {
    Block block;
    if (++blockDepth_ > kMaxBlockDepth) Fail(1002, "Syntax error", Peek().line);
    for (;;) {
      while (Peek().kind == Tok::Newline && Peek().colon) Next();
      if (AtStatementEnd()) break;
      if (auto st = ParseStatement()) block.push_back(std::move(st));
      if (!(Peek().kind == Tok::Newline && Peek().colon)) break;
    }
    --blockDepth_;
    return block;
  }

  std::unique_ptr<Stmt> ParseFor()
  {
    if (AcceptWord("each")) {
      auto s = NewStmt(StmtKind::ForEach);
      s->var = LowerCase(ExpectIdent());
      ExpectWord("in");
      s->from = ParseExpr();
      EndStatement();
      // Counted around the body only. This is what lets "Exit For" pass in ParseStatement and
      // tells a misplaced "Next" from a stray one.
      ++openFor_;
      s->body = ParseBlock();
      --openFor_;
      ExpectCloser("next", 1020, "Expected 'Next'");
      if (Peek().kind == Tok::Ident) ExpectIdent();
      return s;
    }
    auto s = NewStmt(StmtKind::For);
    s->var = LowerCase(ExpectIdent());
    ExpectSym("=");
    s->from = ParseExpr();
    if (!AcceptWord("to")) Fail(1013, "Expected 'To'", Peek().line);
    s->to = ParseExpr();
    if (AcceptWord("step")) s->step = ParseExpr();
    EndStatement();
    ++openFor_;
    s->body = ParseBlock();
    --openFor_;
    ExpectCloser("next", 1020, "Expected 'Next'");
    // A name after "Next" is read and dropped. "Else" is left alone for a one-line If around the
    // loop.
    if (Peek().kind == Tok::Ident && !IsWord("else")) ExpectIdent();
    return s;
  }

  std::unique_ptr<Stmt> ParseDo()
  {
    auto s = NewStmt(StmtKind::Do);
    if (IsWord("while") || IsWord("until")) {
      s->until = EqualsNoCase(Next().text, "until");
      s->cond = ParseExpr();
    }
    EndStatement();
    ++openDo_;
    s->body = ParseBlock();
    --openDo_;
    ExpectCloser("loop", 1019, "Expected 'Loop'");
    // A condition is looked for after "Loop" only when the head had none; otherwise a second one
    // is leftover text and fails as such. With neither, cond stays null.
    if (!s->cond && (IsWord("while") || IsWord("until"))) {
      s->until = EqualsNoCase(Next().text, "until");
      s->cond = ParseExpr();
      s->preTest = false;
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseSelect()
  {
    auto s = NewStmt(StmtKind::Select);
    ExpectWord("case");
    s->from = ParseExpr();
    EndStatement();
    SkipNewlines();
    while (AcceptWord("case")) {
      std::vector<ExprPtr> list;
      // "Case Else" is stored as an empty list. That is unambiguous because an ordinary Case has
      // at least one expression.
      if (!AcceptWord("else")) {
        do list.push_back(ParseExpr());
        while (AcceptSym(","));
      }
      s->caseLists.push_back(std::move(list));
      s->bodies.push_back(ParseBlock());
    }
    ExpectEnd("select", 1022, "Expected 'Select'");
    return s;
  }

  std::unique_ptr<Stmt> ParseProcedure()
  {
    const int line = Peek().line;
    // Procedures are accepted at the top level only, so no loop, With or other procedure is open
    // around a body and the counters for them start at 0.
    if (blockDepth_ != 1 || singleLineIf_ > 0) Fail(1002, "Syntax error", line);
    Procedure proc = ParseProcedureBody();
    const std::string key = LowerCase(proc.name);
    // Procedures and classes share one set of names, so a Sub and a Class of the same name clash
    // in whichever order they come.
    if (prog_->procedures.count(key) || prog_->classes.count(key)) Fail(1041, "Name redefined", line);
    prog_->procedures.emplace(key, std::move(proc));
    return nullptr;
  }

  // "Sub", "Function" or "Property Get|Let|Set" up to its End; `kind` tells which ('s', 'f', 'g',
  // 'l', 't').
  Procedure ParseProcedureBody(char* kind = nullptr)
  {
    Procedure proc;
    char k = 's';
    if (AcceptWord("property")) {
      if (AcceptWord("get"))
        k = 'g';
      else if (AcceptWord("let"))
        k = 'l';
      else if (AcceptWord("set"))
        k = 't';
      else
        Fail(1002, "Syntax error", Peek().line);
    } else {
      // Tells the two words by length, "function" having 8 letters; callers must have checked that
      // the current word is "sub" or "function".
      k = Next().text.size() == 8 ? 'f' : 's';
    }
    if (kind) *kind = k;
    // A Property Get counts as a function too; Let and Set do not.
    proc.isFunction = k == 'f' || k == 'g';
    const int line = Peek().line;
    proc.name = ExpectIdent();
    std::set<std::string> names;
    // Parameters and the names declared in the body share this new set, so a Dim that repeats a
    // parameter fails with 1041. The pointer refers to a local and has to be put back before this
    // method returns.
    std::set<std::string>* const outer = std::exchange(scope_, &names);
    if (AcceptSym("(")) {
      if (!IsSym(")")) {
        do {
          bool byVal = false;
          if (AcceptWord("byval"))
            byVal = true;
          else
            AcceptWord("byref");
          proc.params.push_back(LowerCase(ExpectIdent()));
          // Runs parallel to params, one flag for each name; without "ByVal" the flag is false.
          proc.byVal.push_back(byVal);
          Declare(proc.params.back(), line);
          // Empty parentheses after a parameter are accepted and not recorded.
          if (AcceptSym("(")) ExpectSym(")");
        } while (AcceptSym(","));
      }
      ExpectSym(")");
    }
    EndStatement();
    const char outerKind = std::exchange(procKind_, k);
    proc.body = ParseBlock();
    procKind_ = outerKind;
    scope_ = outer;
    if (k == 'f')
      ExpectEnd("function", 1015, "Expected 'Function'");
    else if (k == 's')
      ExpectEnd("sub", 1016, "Expected 'Sub'");
    else
      ExpectEnd("property", 1050, "Expected 'Property'");
    return proc;
  }

  std::unique_ptr<Stmt> ParseClass()
  {
    const int line = Peek().line;
    if (blockDepth_ != 1 || singleLineIf_ > 0) Fail(1002, "Syntax error", line);
    Next();
    ClassDef def;
    def.name = ExpectIdent();
    const std::string classKey = LowerCase(def.name);
    EndStatement();
    std::set<std::string> names;
    std::set<std::string>* const outer = std::exchange(scope_, &names);
    ++blockDepth_;
    for (;;) {
      SkipNewlines();
      // Any "End" leaves the loop; ExpectEnd below then checks that "Class" follows.
      if (IsWord("end")) break;
      if (Peek().kind == Tok::End) Fail(1014, "Expected 'End'", Peek().line);
      // Members are public unless marked Private, and "Default" is recognised only right after
      // "Public".
      bool isPublic = true, isDefault = false;
      if (AcceptWord("private"))
        isPublic = false;
      else if (AcceptWord("public"))
        isDefault = AcceptWord("default");
      if (IsWord("sub") || IsWord("function") || IsWord("property")) {
        const int procLine = Peek().line;
        char kind = 's';
        Procedure proc = ParseProcedureBody(&kind);
        proc.isPublic = isPublic;
        const std::string key = LowerCase(proc.name);
        auto& table = kind == 'g' ? def.getters : kind == 'l' ? def.letters : kind == 't' ? def.setters : def.methods;
        // Get, Let and Set of one name live in separate tables and may stand together, but two of
        // the same kind clash, and so do a method and a property: "Sub x" beside "Property Get x"
        // gives 1041.
        const bool clash = table.count(key) ||
                           ((kind == 's' || kind == 'f') &&
                            (def.getters.count(key) || def.letters.count(key) || def.setters.count(key))) ||
                           ((kind != 's' && kind != 'f') && def.methods.count(key));
        if (clash) Fail(1041, "Name redefined", procLine);
        if (isDefault && !def.defaultMember.empty())
          Fail(1052, "Cannot have multiple default property/method in a Class", procLine);
        if (isDefault) def.defaultMember = key;
        if ((key == "class_initialize" || key == "class_terminate") && !proc.params.empty())
          Fail(1053, "Class initialize or terminate do not have arguments", procLine);
        table.emplace(key, std::move(proc));
      } else if (AcceptWord("const")) {
        if (isDefault) Fail(1002, "Syntax error", Peek().line);
        auto c = ParseConst();
        // Brings the first constant into the form ParseConst uses for the others, so def.constants
        // holds them alike: the key, and the value in bounds[0].
        DimItem first;
        first.key = c->var;
        first.bounds.push_back(std::move(c->value));
        def.constants.push_back(std::move(first));
        for (DimItem& d : c->dims) def.constants.push_back(std::move(d));
      } else {
        if (isDefault) Fail(1002, "Syntax error", Peek().line);
        AcceptWord("dim");
        auto dims = ParseDim(StmtKind::Dim);
        for (DimItem& d : dims->dims) {
          def.fields.push_back(std::move(d));
          // Runs parallel to fields, so both vectors have to grow together.
          def.fieldPublic.push_back(isPublic);
        }
      }
      EndStatement();
    }
    --blockDepth_;
    scope_ = outer;
    ExpectEnd("class", 1047, "Expected 'Class'");
    if (prog_->classes.count(classKey) || prog_->procedures.count(classKey)) Fail(1041, "Name redefined", line);
    prog_->classes.emplace(classKey, std::move(def));
    return nullptr;
  }

 public:
  ExprPtr ParseWholeExpression()
  {
    ExprPtr e = ParseExpr();
    // Rejects text after the expression, and ":" too, which is also a Newline token but would
    // begin another statement.
    if (Peek().kind != Tok::Newline || Peek().colon) Fail(1025, "Expected end of statement", Peek().line);
    return e;
  }

 private:
  std::vector<Token> t_;
  size_t pos_ = 0;
  // Set by ParseAll and null when only an expression is read, which works because the expression
  // methods do not use it.
  Program* prog_ = nullptr;
  int blockDepth_ = 0;
  // Whether a statement other than Option has begun; "Option Explicit" is refused once it is true.
  bool sawStatement_ = false;
  int exprNesting_ = 0;
  // A count, not a flag, because one-line Ifs nest and the outer one is still open when the inner
  // one ends.
  int singleLineIf_ = 0;
  int withDepth_ = 0;
  int openFor_ = 0, openDo_ = 0;  // For and Do blocks open around the statement being read
  char procKind_ = 0;             // the procedure being read ('s', 'f', 'g', 'l', 't'), 0 outside
  std::set<std::string> globalNames_;
  // Points into this object at first, and at a local set while a procedure or class is read. A
  // copied Parser would therefore still point at the names of the first one.
  std::set<std::string>* scope_ = &globalNames_;  // the names declared in the scope being read
};

}  // namespace parser_detail

// The tokens own their text, so `source` needs to live only until Tokenize returns.
Program ParseProgram(std::string_view source)
{
  parser_detail::Parser parser(parser_detail::Tokenize(source));
  return parser.ParseAll();
}

// Reads with no With open, so an expression that begins with ".name" is a syntax error here.
ExprPtr ParseExpression(std::string_view source)
{
  parser_detail::Parser parser(parser_detail::Tokenize(source));
  return parser.ParseWholeExpression();
}

}  // namespace quorra::vbs
