// The script host's VBScript interpreter: expressions, statements, errors and objects, each a table
// of small scripts with the output VBScript gives for them.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scripting/vbscript/vbs_interpreter.h"

namespace {

using quorra::vbs::Interpreter;
using quorra::vbs::Limits;
using quorra::vbs::ScriptError;
using quorra::vbs::ScriptObject;
using quorra::vbs::Value;

// Stands in for the program's automation object: properties kept by lower-case name, a data
// member that writes an array into its second argument, and every call recorded.
class FakeTarvix : public ScriptObject {
 public:
  // Serves property reads as well as method calls. The name is recorded as the script spelled it
  // but looked up in lower case, and an unknown name yields a default Value rather than an error.
  Value Call(const std::string& name, std::vector<Value>& args) override
  {
    calls.push_back(name);
    // Copied before the branches below, so the record shows the arguments as they came in, not the
    // array written back by getbufferdata.
    lastArgs = args;
    const std::string key = quorra::vbs::LowerCase(name);
    if (key == "getbufferdata") {
      // Writing into the caller's vector is how a result reaches the script's own variable. at()
      // throws when fewer than two arguments were passed.
      args.at(1) = Value::ArrayOf({Value::Integer(10), Value::Integer(20), Value::Integer(30)});
      return Value::Long(0);
    }
    if (key == "pause") return Value::Boolean(true);
    auto it = properties.find(key);
    return it == properties.end() ? Value() : it->second;
  }
  void Put(const std::string& name, const Value& value) override
  {
    puts.push_back(name);
    // The lower-case key lets a later read find the property whatever its spelling, while puts
    // keeps the script's own spelling for the checks.
    properties[quorra::vbs::LowerCase(name)] = value;
  }
  // CurrentBuffer exists from the start, so a script can read one property that it never wrote.
  std::map<std::string, Value> properties{{"currentbuffer", Value::Integer(1)}};
  std::vector<std::string> calls, puts;
  std::vector<Value> lastArgs;
};

// Takes the place of the surroundings a script talks to: output, boxes and sleeps are kept in
// lists, and the boxes answer at once with fixed values. A test keeps the host after the run and
// inspects those lists.
class RecordingHost : public quorra::vbs::ScriptHost {
 public:
  std::shared_ptr<ScriptObject> CreateObject(const std::string& progId) override
  {
    // The null return is what a script sees as error 429, which the error table checks with
    // "Other.Thing".
    if (!quorra::vbs::EqualsNoCase(progId, "Tarvix")) return nullptr;
    // Every creation hands out the same object, so a test can look through host.tarvix at what the
    // script did to it.
    return tarvix;
  }
  void Echo(const std::string& line) override { lines.push_back(line); }
  Value MsgBox(std::vector<Value>& args) override
  {
    // Each box overwrites the arguments of the one before, so only the last call can be checked.
    msgBoxArgs = args;
    return Value::Integer(6);
  }
  Value InputBox(std::vector<Value>& args) override
  {
    inputBoxArgs = args;
    // A text and not a number, so a script that adds 1 to it also exercises the conversion: "42" +
    // 1 is 43.
    return Value::String("42");
  }
  // Records the time without waiting, which keeps the tests fast.
  void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }

  // Joins the echoed lines with a line feed between them and none at the end, so two echoes of a
  // and b compare as "a\nb".
  std::string Output() const
  {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
  }

  std::shared_ptr<FakeTarvix> tarvix = std::make_shared<FakeTarvix>();
  std::vector<std::string> lines;
  std::vector<Value> msgBoxArgs, inputBoxArgs;
  std::vector<int> sleeps;
};

// Runs a script on the caller's host and returns all that it echoed. A ScriptError passes straight
// through; exitCode is then left untouched, but the host still holds what was recorded up to the
// error.
std::string RunScript(const std::string& source, RecordingHost& host, int* exitCode = nullptr)
{
  Interpreter interpreter(host);
  const int code = interpreter.Run(source, "/tmp/t.vbs");
  if (exitCode) *exitCode = code;
  return host.Output();
}

// The output, or the error a script ends with, for the tables that expect no error.
std::string OutputOrError(const std::string& source)
{
  // A new host for each script keeps one row's output out of the next.
  RecordingHost host;
  try {
    return RunScript(source, host);
  } catch (const ScriptError& e) {
    // Lines echoed before the error are dropped: the result is either the output or the error,
    // never both. A table may therefore also expect an error by giving this text.
    return "error " + std::to_string(e.number) + " line " + std::to_string(e.line) + ": " + e.what();
  }
}

// One row of a table: the script text and the exact output expected for it. What source holds
// depends on the test, either a whole script or an expression that the loop wraps in one.
struct Case {
  const char* source;
  const char* expected;
};

TEST(VBScriptInterpreter, ExpressionsGiveVBScriptValues)
{
  const Case cases[] = {
      // Integer division and Mod round their operands to whole numbers (half to even) first.
      {"7 \\ 2", "3"},
      {"-7 \\ 2", "-3"},
      {"7.5 \\ 2", "4"},
      {"6.5 \\ 1", "6"},
      {"7 Mod 3", "1"},
      {"-7 Mod 3", "-1"},
      {"5.5 Mod 4", "2"},
      {"2 ^ 10", "1024"},
      {"-2 ^ 2", "-4"},
      {"2 ^ -1", "0.5"},
      {"1 / 4", "0.25"},
      {"2 + 3 * 4", "14"},
      {"(2 + 3) * 4", "20"},
      {"10 - 2 - 3", "5"},
      {"0.1 + 0.2", "0.3"},
      {"1 / 3", "0.333333333333333"},
      {"1E20", "1E+20"},
      {"0.00001", "1E-05"},
      {"0.0001", "0.0001"},
      {"-0.5", "-0.5"},
      // "&" joins texts; "+" joins two texts but adds a text to a number.
      {"\"a\" & 1 & True", "a1True"},
      {"\"1\" + \"2\"", "12"},
      {"\"1\" + 2", "3"},
      {"1 & 2 + 3", "15"},
      {"3 = 3.0", "True"},
      {"\"abc\" < \"abd\"", "True"},
      {"\"a\" = \"A\"", "False"},
      {"Empty = 0", "True"},
      {"Empty = \"\"", "True"},
      {"10 > \"9\"", "True"},
      {"\"10\" > \"9\"", "False"},
      {"5 > \"abc\"", "False"},
      {"2 <> 3", "True"},
      {"3 >= 3", "True"},
      {"3 <= 2", "False"},
      {"Not 0", "-1"},
      {"Not True", "False"},
      {"5 And 3", "1"},
      {"5 Or 3", "7"},
      {"5 Xor 3", "6"},
      {"True And False", "False"},
      {"True Or False", "True"},
      {"1 = 1 And 2 = 2", "True"},
      // Results widen from Integer to Long to Double as they grow.
      {"TypeName(1 + 1)", "Integer"},
      {"32767 + 1", "32768"},
      {"TypeName(32767 + 1)", "Long"},
      {"TypeName(2147483647 + 1)", "Double"},
      {"TypeName(1.5)", "Double"},
      {"TypeName(\"\")", "String"},
      {"TypeName(Empty)", "Empty"},
      {"TypeName(Null)", "Null"},
      {"TypeName(Nothing)", "Nothing"},
      {"TypeName(True)", "Boolean"},
      {"VarType(\"x\")", "8"},
      {"&HFF", "255"},
      {"&HFFFF", "-1"},
      {"&H10000", "65536"},
      {"&O17", "15"},
      {"CInt(2.5)", "2"},
      {"CInt(3.5)", "4"},
      {"CLng(\"12\")", "12"},
      {"CDbl(\"2.5\") * 2", "5"},
      {"CBool(\"true\")", "True"},
      {"CBool(0)", "False"},
      {"CStr(1.5)", "1.5"},
      {"Int(-2.5)", "-3"},
      {"Fix(-2.5)", "-2"},
      {"Abs(-3)", "3"},
      {"Sgn(-0.1)", "-1"},
      {"Round(2.567, 2)", "2.57"},
      {"Round(2.5)", "2"},
      {"Sqr(16)", "4"},
      {"Hex(255)", "FF"},
      {"Hex(-1)", "FFFF"},
      {"Oct(8)", "10"},
      {"Len(\"hello\")", "5"},
      {"Len(12345)", "5"},
      {"Mid(\"hello\", 2, 3)", "ell"},
      {"Mid(\"hello\", 4)", "lo"},
      {"Left(\"hello\", 2) & Right(\"hello\", 2)", "helo"},
      {"Left(\"hi\", 9)", "hi"},
      {"InStr(\"hello\", \"l\")", "3"},
      {"InStr(4, \"hello\", \"l\")", "4"},
      {"InStr(\"hello\", \"z\")", "0"},
      {"InStr(1, \"HELLO\", \"l\", 1)", "3"},
      {"InStrRev(\"hello\", \"l\")", "4"},
      {"UCase(\"aB\") & LCase(\"aB\")", "ABab"},
      {"\"[\" & Trim(\"  x  \") & \"]\"", "[x]"},
      {"\"[\" & LTrim(\" x \") & RTrim(\" x \") & \"]\"", "[x  x]"},
      {"Replace(\"a-b-c\", \"-\", \"+\")", "a+b+c"},
      {"Replace(\"aXbx\", \"x\", \"_\", 1, -1, 1)", "a_b_"},
      {"Join(Split(\"a,b,c\", \",\"), \"|\")", "a|b|c"},
      {"UBound(Split(\"a,b,c\", \",\"))", "2"},
      {"Space(3) & \"x\"", "   x"},
      {"String(3, \"ab\")", "aaa"},
      {"StrComp(\"a\", \"b\")", "-1"},
      {"StrComp(\"a\", \"A\", 1)", "0"},
      {"StrReverse(\"abc\")", "cba"},
      {"Chr(65) & Asc(\"a\")", "A97"},
      {"IsNumeric(\"2.5\")", "True"},
      {"IsNumeric(\"x\")", "False"},
      {"IsEmpty(Empty)", "True"},
      {"IsNull(Null)", "True"},
      {"IsArray(Array(1))", "True"},
      {"UBound(Array(1, 2, 3))", "2"},
      {"LBound(Array(1, 2, 3))", "0"},
      {"Null & \"x\"", "x"},
      {"IsNull(Null + 1)", "True"},
  };
  for (const Case& c : cases) {
    // Echo turns the value into text, so a number 3 and a text "3" look alike here; the TypeName
    // and VarType rows are the ones that tell types apart.
    EXPECT_EQ(OutputOrError(std::string("WScript.Echo ") + c.source), c.expected) << c.source;
  }
}

TEST(VBScriptInterpreter, StatementsRunAsVBScriptRunsThem)
{
  // Several outputs are values run together. A finished loop leaves its counter one step past the
  // end, so 10 To 1 Step -3 ends at -2. Assigning an array copies it: b(0) = 9 leaves a(0) at 1,
  // which prints "19". In "2xz" the untouched a(1) joins as an empty text. "72" is the element 7
  // followed by the second dimension's bound 2. Procedures and Dim take effect before the first
  // statement runs, so Later can be called above its definition and x used above its Dim.
  const Case cases[] = {
      {"For i = 1 To 3\n s = s & i\nNext\nWScript.Echo s", "123"},
      {"For i = 10 To 1 Step -3: s = s & i & \",\": Next: WScript.Echo s & i", "10,7,4,1,-2"},
      {"For i = 1 To 0\n WScript.Echo \"never\"\nNext\nWScript.Echo i", "1"},
      {"For i = 1 To 10\n If i = 4 Then Exit For\nNext\nWScript.Echo i", "4"},
      {"For Each x In Array(\"a\", \"b\")\n WScript.Echo x\nNext", "a\nb"},
      {"i = 0\nDo While i < 3\n i = i + 1\nLoop\nWScript.Echo i", "3"},
      {"i = 0\nDo Until i >= 3\n i = i + 1\nLoop\nWScript.Echo i", "3"},
      {"i = 5\nDo\n i = i + 1\nLoop While i < 3\nWScript.Echo i", "6"},
      {"i = 0\nDo\n i = i + 1\n If i = 7 Then Exit Do\nLoop\nWScript.Echo i", "7"},
      {"i = 0\nWhile i < 4\n i = i + 2\nWend\nWScript.Echo i", "4"},
      {"x = 2\nIf x = 1 Then\n y = \"one\"\nElseIf x = 2 Then\n y = \"two\"\nElse\n y = \"many\"\nEnd If\nWScript.Echo "
       "y",
       "two"},
      {"x = 5\nIf x = 1 Then\n y = \"one\"\nElseIf x = 2 Then\n y = \"two\"\nElse\n y = \"many\"\nEnd If\nWScript.Echo "
       "y",
       "many"},
      {"If 1 > 2 Then WScript.Echo \"a\" Else WScript.Echo \"b\": WScript.Echo \"c\"", "b\nc"},
      {"If Null Then WScript.Echo \"a\" Else WScript.Echo \"b\"", "b"},
      {"Select Case 3\nCase 1, 2\n WScript.Echo \"low\"\nCase 3\n WScript.Echo \"three\"\nCase Else\n "
       "WScript.Echo \"else\"\nEnd Select",
       "three"},
      {"Select Case \"z\"\nCase \"a\"\n WScript.Echo \"a\"\nCase Else\n WScript.Echo \"else\"\nEnd Select", "else"},
      // Arguments are passed by reference unless ByVal or parenthesised.
      {"Sub Bump(n)\n n = n + 1\nEnd Sub\nx = 1\nBump x\nCall Bump(x)\nWScript.Echo x", "3"},
      {"Sub Bump(ByVal n)\n n = n + 1\nEnd Sub\nx = 1\nBump x\nWScript.Echo x", "1"},
      {"Sub Bump(n)\n n = n + 1\nEnd Sub\nx = 1\nBump (x)\nWScript.Echo x", "1"},
      {"Function Fact(n)\n If n <= 1 Then\n  Fact = 1\n Else\n  Fact = n * Fact(n - 1)\n End If\nEnd Function\n"
       "WScript.Echo Fact(10)",
       "3628800"},
      {"Function F(x)\n F = 1\n If x Then Exit Function\n F = 2\nEnd Function\nWScript.Echo F(True) & F(False)", "12"},
      {"WScript.Echo Later(2)\nFunction Later(x)\n Later = x * 2\nEnd Function", "4"},
      {"Sub S()\n y = 5\nEnd Sub\nS\nWScript.Echo IsEmpty(y)", "True"},
      {"Dim a(2)\na(0) = \"x\": a(2) = \"z\"\nWScript.Echo UBound(a) & a(0) & a(1) & a(2)", "2xz"},
      {"Dim m(1, 2)\nm(1, 2) = 7\nWScript.Echo m(1, 2) & UBound(m, 2)", "72"},
      {"Dim a()\nReDim a(1)\na(1) = 5\nReDim Preserve a(3)\nWScript.Echo UBound(a) & a(1)", "35"},
      {"a = Array(1, 2)\nb = a\nb(0) = 9\nWScript.Echo a(0) & b(0)", "19"},
      {"DIM X\nx = 5\nwscript.echo X", "5"},
      {"Dim e\nWScript.Echo IsEmpty(e) & TypeName(e)", "TrueEmpty"},
      {"Const Pi = 3.5, Two = 2\nWScript.Echo Pi * Two", "7"},
      {"x = 1 + _\n    2\nWScript.Echo x", "3"},
      {"' a comment\nRem another\nWScript.Echo \"ok\" ' trailing", "ok"},
      {"WScript.Echo \"say \"\"hi\"\"\"", "say \"hi\""},
      {"On Error Resume Next\nx = 1 / 0\nWScript.Echo Err.Number & \" \" & Err.Description\nErr.Clear\nWScript.Echo "
       "Err.Number",
       "11 Division by zero\n0"},
      {"Option Explicit\nDim x\nx = 3\nWScript.Echo x", "3"},
      {"Option Explicit\nx = 3\nDim x\nWScript.Echo x", "3"},
      {"WScript.Echo \"a\", 1, True", "a 1 True"},
      {"WScript.Echo \"before\"\nWScript.Quit\nWScript.Echo \"after\"", "before"},
  };
  for (const Case& c : cases) {
    // These rows are whole scripts that do their own echoing, so nothing is put in front of them.
    EXPECT_EQ(OutputOrError(c.source), c.expected) << c.source;
  }
}

TEST(VBScriptInterpreter, ErrorsCarryVBScriptNumbersAndLines)
{
  // The message is left out of the comparison; only the number and the line, counted from 1, are
  // checked.
  struct ErrorCase {
    const char* source;
    int number;
    int line;
  };
  const ErrorCase cases[] = {
      {"x = 1 / 0", 11, 1},
      {"x = 1\ny = x \\ 0", 11, 2},
      {"Option Explicit\ny = 1", 500, 2},
      {"Option Explicit\nWScript.Echo z", 500, 2},
      {"Dim a(2)\na(3) = 1", 9, 2},
      {"Dim a(2)\nx = a(-1)", 9, 2},
      {"Dim a()\nx = a()", 9, 2},
      {"Dim a()\na(0) = 1", 9, 2},
      {"x = \"a\" * 2", 13, 1},
      {"x = CInt(40000)", 6, 1},
      {"x = CLng(3000000000)", 6, 1},
      {"Set o = 5", 424, 1},
      {"x = Nothing", 91, 1},
      {"Dim a(1)\nReDim a(3)", 10, 2},
      {"Sub F(a)\nEnd Sub\nF 1, 2", 450, 3},
      {"x = Len()", 450, 1},
      {"x = CreateObject(\"Other.Thing\")", 429, 1},
      {"x = Mid(\"abc\", 0)", 5, 1},
      {"x = Sqr(-1)", 5, 1},
      {"WScript.Frobnicate", 438, 1},
      {"x = y.z", 424, 1},
      {"Function F(n)\n F = F(n + 1)\nEnd Function\nx = F(1)", 28, 2},
      {"Err.Raise 1234", 1234, 1},
      // Compile errors.
      {"If x Then\n y = 1", 1014, 2},
      {"x = \"abc", 1033, 1},
      {"x = (1 + 2", 1006, 1},
      {"x = 1 2", 1025, 1},
      {"x = 1 $ 2", 1032, 1},
      {"Sub A()\nEnd Sub\nSub a()\nEnd Sub", 1041, 3},
      {"For i = 1 To 2\n x = 1\nLoop", 1038, 3},
      {"If 1 Then\n Sub S()\n End Sub\nEnd If", 1002, 2},
      {"WScript.Echo \"a\"\nWScript.Echo 1e309", 6, 2},
  };
  for (const ErrorCase& c : cases) {
    // Declared outside the try block and new for each row, so no row sees objects or output from
    // another.
    RecordingHost host;
    try {
      RunScript(c.source, host);
      // Without this a script that wrongly succeeds would pass unnoticed. It records the failure
      // and lets the loop go on to the remaining rows.
      ADD_FAILURE() << "no error from: " << c.source;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.number, c.number) << c.source << ": " << e.what();
      EXPECT_EQ(e.line, c.line) << c.source;
    }
  }
}

// Arithmetic and conversions whose result no Double (or no narrower type) holds: VBScript has no
// infinities, so they raise Overflow, which a script under On Error Resume Next reads in Err; the
// functions outside their domain raise Invalid procedure call; a nonzero number over nought is a
// division by zero.
TEST(VBScriptInterpreter, NumbersBeyondTheirTypeRaiseTheErrorsScriptsTest)
{
  // Each text is number, description and x, as the script below prints them. Nothing follows the
  // last bar because the failed assignment leaves x Empty, which joins as an empty text.
  constexpr const char* kOverflow = "6|Overflow|";
  constexpr const char* kDivision = "11|Division by zero|";
  constexpr const char* kInvalid = "5|Invalid procedure call or argument|";
  const Case cases[] = {
      {"1e308 * 10", kOverflow},
      {"-1e308 * 10", kOverflow},
      {"1e308 + 1e308", kOverflow},
      {"-1e308 - 1e308", kOverflow},
      {"\"1e308\" * 10", kOverflow},
      {"1e308 / 0.1", kOverflow},
      {"0 / 0", kOverflow},
      {"0.0 / Empty", kOverflow},
      {"1 / 0", kDivision},
      {"-1.5 / 0", kDivision},
      {"5 Mod 0", kDivision},
      {"5 \\ 0", kDivision},
      {"1e10 \\ 1", kOverflow},
      {"1e10 Mod 3", kOverflow},
      {"10 ^ 309", kOverflow},
      {"0 ^ -1", kOverflow},
      {"(-8) ^ (1 / 3)", kInvalid},
      {"CSng(1e39)", kOverflow},
      {"CDbl(1e308) * 2", kOverflow},
      {"CInt(32768)", kOverflow},
      {"CLng(2147483648)", kOverflow},
      {"CByte(256)", kOverflow},
      {"CByte(-1)", kOverflow},
      {"CCur(1e15)", kOverflow},
      {"CCur(9e14) * 2", kOverflow},
      {"Exp(710)", kOverflow},
      {"Sqr(-1)", kInvalid},
      {"Log(0)", kInvalid},
      {"Log(-1)", kInvalid},
      {"CDbl(\"1e309\")", kOverflow},
      {"CDbl(\"-1e309\")", kOverflow},
      {"CSng(\"1e309\")", kOverflow},
      {"CInt(\"1e309\")", kOverflow},
      {"CLng(\"1e309\")", kOverflow},
      {"CByte(\"1e309\")", kOverflow},
      // A literal no Double holds stops the script before it runs, so On Error does not catch it.
      {"1e309", "error 6 line 2: Overflow"},
      {"-1e400", "error 6 line 2: Overflow"},
      // Results at the ends that a type does hold.
      {"1e308 * 1.5", "0||1.5E+308"},
      {"-1e308 / 1.5", "0||-6.66666666666667E+307"},
      {"Abs(-1e308)", "0||1E+308"},
      {"Sqr(0)", "0||0"},
      {"TypeName(Abs(CInt(-32768))) & Abs(CInt(-32768))", "0||Long32768"},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("On Error Resume Next\nx = ") + c.source +
                               "\nWScript.Echo Err.Number & \"|\" & Err.Description & \"|\" & x";
    EXPECT_EQ(OutputOrError(source), c.expected) << c.source;
  }
}

TEST(VBScriptInterpreter, ObjectsAreReachedByNameAndWriteBackByReferenceArguments)
{
  RecordingHost host;
  // The object is created under a different case than the host compares with. GetBufferData fills
  // d, which was only declared, with 10, 20 and 30, so the second echo shows the return value 0,
  // the bound 2 and the element 20. Pause is called as a statement, without parentheses, and its
  // result is discarded.
  const std::string out = RunScript(
      "Set t = CreateObject(\"TARVIX\")\n"
      "t.BufferName = \"x\"\n"
      "WScript.Echo t.BufferName & \" \" & t.CurrentBuffer\n"
      "Dim d\n"
      "r = t.GetBufferData(1, d)\n"
      "WScript.Echo r & \" \" & UBound(d) & \" \" & d(1)\n"
      "t.pause 1.5\n"
      "Set u = t\n"
      "WScript.Echo u Is t\n",
      host);
  EXPECT_EQ(out, "x 1\n0 2 20\nTrue");
  // Only the assignment counts as a put; reading BufferName and CurrentBuffer goes through Call.
  EXPECT_EQ(host.tarvix->puts, std::vector<std::string>{"BufferName"});
  // Set and Is work on the reference alone and call nothing on the object, so pause remains the
  // last call although two lines follow it.
  ASSERT_EQ(host.tarvix->calls.back(), "pause");
  ASSERT_EQ(host.tarvix->lastArgs.size(), 1u);
  // 1.5 is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(host.tarvix->lastArgs[0].AsDoubleRaw(), 1.5);
}

TEST(VBScriptInterpreter, MessageBoxesInputAndSleepGoToTheHost)
{
  RecordingHost host;
  // The host answers 6 to the first box, and "42" + 1 gives 43, hence "6 43". The closing MsgBox
  // is a statement with a single argument, and its recorded arguments replace the three of the
  // first box.
  const std::string out = RunScript(
      "r = MsgBox(\"hi\", 4, \"T\")\n"
      "v = InputBox(\"n\")\n"
      "WScript.Echo r & \" \" & (v + 1)\n"
      "WScript.Sleep 250\n"
      "MsgBox \"plain\"\n",
      host);
  EXPECT_EQ(out, "6 43");
  ASSERT_EQ(host.msgBoxArgs.size(), 1u);  // the last box had only its prompt
  EXPECT_EQ(host.msgBoxArgs[0].AsString(), "plain");
  ASSERT_EQ(host.inputBoxArgs.size(), 1u);
  // A single entry means that Sleep reached the host once, with the script's milliseconds
  // unchanged.
  EXPECT_EQ(host.sleeps, std::vector<int>{250});
}

TEST(VBScriptInterpreter, QuitEndsTheScriptWithItsCode)
{
  RecordingHost host;
  // Starts at a value the script does not use, so finding 3 proves that the run returned normally
  // and handed its code over.
  int code = -1;
  // Quit is called inside a Sub, where it has to end the whole script and not merely return to the
  // caller; otherwise "after" would be echoed.
  RunScript("Sub Leave()\n WScript.Quit 3\nEnd Sub\nLeave\nWScript.Echo \"after\"", host, &code);
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(host.lines.empty());
}

// Scripts that would loop, grow or nest without end must stop with an error in bounded time. Each
// limit is set low enough to be hit quickly, and the number tells which bound stopped the script.
TEST(VBScriptInterpreter, BoundsEndRunawayInputs)
{
  Limits limits;
  // Running out of steps is reported as number 0, which sets it apart from the numbered VBScript
  // errors in the other rows.
  limits.maxSteps = 10000;
  // 65536 characters. Doubling "ab" reaches 131072 on the 16th pass at the latest, long before
  // 10000 steps are used up, so that row ends with 7 and not with 0. Space(100000) goes over the
  // limit in one call.
  limits.maxStringLength = 1 << 16;
  limits.fileAccess = false;
  // The source is a std::string because the last rows are assembled when the table is built. The
  // Class row puts the endless loop in Class_Terminate, so the step budget has to hold while an
  // object is being released too.
  const struct {
    std::string source;
    int number;
  } cases[] = {
      {"Do\nLoop", 0},
      {"On Error Resume Next\nDo\n x = 1 / 0\nLoop", 0},  // the budget is not an error a script can skip
      {"For i = 1 To 2 Step 0\nNext", 0},
      {"s = \"ab\"\nDo\n s = s & s\nLoop", 7},
      {"x = Space(100000)", 7},
      {"Set f = CreateObject(\"Scripting.FileSystemObject\")", 429},  // no files without file access
      {"Class C\n Sub Class_Terminate()\n  Do\n  Loop\n End Sub\nEnd Class\nSet o = New C\nSet o = Nothing", 0},
      {"x = " + std::string(5000, '(') + "1" + std::string(5000, ')'), 1002},
      {"x = 1" +
           [] {
             // A flat chain of 5000 additions has no brackets, yet it is refused with the same
             // 1002 as the 5000 nested ones.
             std::string s;
             for (int i = 0; i < 5000; ++i) s += " + 1";
             return s;
           }(),
       1002},
      {[] {
         // None of the 500 blocks is closed, but the expected number is 1002 and not the 1014 of a
         // lacking End If: the nesting is refused before the end of the text is reached.
         std::string s;
         for (int i = 0; i < 500; ++i) s += "If 1 Then\n";
         return s;
       }(),
       1002},
  };
  for (const auto& c : cases) {
    RecordingHost host;
    // The only test that passes its own limits; the others run with the interpreter's defaults.
    Interpreter interpreter(host, limits);
    try {
      interpreter.Run(c.source);
      // The message quotes 40 characters because a source can be very long: the chain of additions
      // is 20005.
      ADD_FAILURE() << "no error from: " << c.source.substr(0, 40);
    } catch (const ScriptError& e) {
      // Only the number is compared, since the line at which a budget runs out depends on how
      // steps are counted.
      EXPECT_EQ(e.number, c.number) << c.source.substr(0, 40) << ": " << e.what();
    }
  }
}

}  // namespace
