// Scripts written for the system's script host, run by the quorra-wscript program from a shell
// as a user runs them: each case is a small script and the lines the language gives for it.
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace {

// The host program and a scratch folder beside this test in the build folder.
QString BinFolder()
{
  return QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

class WScriptFromShell : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(runtime.isValid());
  }

  // Runs `source` saved as `name` in the scratch folder with `arguments`; what the shell shows:
  // the echoed lines, and after a failure the error line with the folder left out. The host is
  // given the script's full name, or with `relative` only its name as typed in the script's folder.
  // No program runs for it: its automation endpoint would be in a runtime folder of its own.
  std::string Run(const char* name, const std::string& source, const QStringList& arguments = {}, bool relative = false)
  {
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return "<cannot write the script>";
    file.write(source.data(), qint64(source.size()));
    file.close();
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!timeZone.isEmpty()) env.insert(QStringLiteral("TZ"), timeZone);
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(folder.path());
    host.start(BinFolder() + QStringLiteral("/quorra-wscript"),
               QStringList{relative ? QString::fromLatin1(name) : path} + arguments);
    if (!host.waitForFinished(30000)) {
      host.kill();
      host.waitForFinished();
      return "<the host did not end>";
    }
    exitCode = host.exitCode();
    std::string out = host.readAllStandardOutput().toStdString();
    if (!out.empty() && out.back() == '\n') out.pop_back();
    QString error = QString::fromLocal8Bit(host.readAllStandardError()).trimmed();
    if (!error.isEmpty()) {
      error.replace(folder.path() + QLatin1Char('/'), QString());
      out += (out.empty() ? "" : "\n") + error.toStdString();
    }
    return out;
  }

  QTemporaryDir folder{BinFolder() + QStringLiteral("/wscript-scripts-XXXXXX")};
  QTemporaryDir runtime{BinFolder() + QStringLiteral("/wscript-runtime-XXXXXX")};
  int exitCode = 0;  // of the last run
  QString timeZone;  // the host's TZ when set
};

struct Case {
  const char* source;
  const char* expected;
};

TEST_F(WScriptFromShell, NamedConstantsHaveTheirDocumentedValues)
{
  const Case cases[] = {
      {"WScript.Echo Len(vbCrLf), Asc(vbTab), Asc(vbLf), Asc(vbCr), Len(vbNewLine), Asc(vbNullChar)", "2 9 10 13 2 0"},
      {"WScript.Echo Asc(vbFormFeed), Asc(vbVerticalTab), Len(vbNullString)", "12 11 0"},
      {"WScript.Echo vbOKOnly, vbOKCancel, vbYesNo, vbYesNoCancel + vbQuestion, vbCritical, vbExclamation, "
       "vbInformation, vbDefaultButton2, vbSystemModal",
       "0 1 4 35 16 48 64 256 4096"},
      {"WScript.Echo vbOK, vbCancel, vbAbort, vbRetry, vbIgnore, vbYes, vbNo", "1 2 3 4 5 6 7"},
      {"WScript.Echo vbBlack, vbRed, vbGreen, vbYellow, vbBlue, vbMagenta, vbCyan, vbWhite",
       "0 255 65280 65535 16711680 16711935 16776960 16777215"},
      {"WScript.Echo vbBinaryCompare, vbTextCompare, InStr(1, \"ABC\", \"b\", vbTextCompare)", "0 1 2"},
      {"WScript.Echo vbSunday, vbSaturday, vbFirstFourDays, vbGeneralDate, vbLongDate, vbShortTime", "1 7 2 0 1 4"},
      {"WScript.Echo vbUseDefault, vbTrue, vbFalse, vbObjectError", "-2 -1 0 -2147221504"},
      {"WScript.Echo vbMsgBoxHelpButton, vbMsgBoxSetForeground, vbMsgBoxRight, vbMsgBoxRtlReading",
       "16384 65536 524288 1048576"},
      {"WScript.Echo vbEmpty, vbInteger, vbDouble, vbDate, vbString, vbObject, vbBoolean, vbVariant, vbByte, vbArray",
       "0 2 5 7 8 9 11 12 17 8192"},
      {"If VarType(\"a\") = vbString Then WScript.Echo \"text\"", "text"},
      // A constant is known under Option Explicit; an undefined name still is not.
      {"Option Explicit\nWScript.Echo Len(\"a\" & vbCrLf & \"b\")\nWScript.Echo vbUndefinedThing",
       "4\nt.vbs(3) error 500: Variable is undefined"},
      {"vbCrLf = \"x\"", "t.vbs(1) error 501: Illegal assignment"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
}

TEST_F(WScriptFromShell, DatesAreValuesOfTheirOwnWithDateArithmetic)
{
  const Case cases[] = {
      {"WScript.Echo DateSerial(2026, 1, 2), DateSerial(2026, 13, 0), DateSerial(26, 2, 29), DateSerial(99, 1, 1)",
       "1/2/2026 12/31/2026 3/1/2026 1/1/1999"},
      {"d = DateSerial(2026, 1, 31) + TimeSerial(15, 4, 5)\nWScript.Echo d\n"
       "WScript.Echo Year(d), Month(d), Day(d), Hour(d), Minute(d), Second(d), Weekday(d), VarType(d), TypeName(d)\n"
       "WScript.Echo d + 1, TypeName(d - 1), DateSerial(2026, 1, 2) - DateSerial(2025, 12, 25)",
       "1/31/2026 3:04:05 PM\n2026 1 31 15 4 5 7 7 Date\n2/1/2026 3:04:05 PM Date 8"},
      {"WScript.Echo TimeSerial(0, 0, 0), TimeSerial(12, 30, 0), TimeSerial(0, 90, 0), CDate(0.75)",
       "12:00:00 AM 12:30:00 PM 1:30:00 AM 6:00:00 PM"},
      {"WScript.Echo DateAdd(\"m\", 1, DateSerial(2026, 1, 31)), DateAdd(\"d\", -1, \"3/1/2024\"), "
       "DateAdd(\"yyyy\", 1, #2/29/2024#), DateAdd(\"h\", 36, #1/1/2026#), DateAdd(\"ww\", 2, #1/1/2026#)",
       "2/28/2026 2/29/2024 2/28/2025 1/2/2026 12:00:00 PM 1/15/2026"},
      {"WScript.Echo DateDiff(\"d\", \"1/1/2026\", \"3/1/2026\"), DateDiff(\"m\", #12/31/2025#, #1/1/2026#), "
       "DateDiff(\"yyyy\", #12/31/2025#, #1/1/2026#), DateDiff(\"h\", #1/1/2026 1:59#, #1/1/2026 2:00#), "
       "DateDiff(\"n\", #1/1/2026#, #1/1/2026 1:30#), DateDiff(\"d\", #3/1/2026#, #1/1/2026#)",
       "59 1 1 1 90 -59"},
      // "w" counts whole weeks of days, "ww" the Sundays passed: 1/1/2026 is a Thursday.
      {"WScript.Echo DateDiff(\"ww\", #1/1/2026#, #1/14/2026#), DateDiff(\"w\", #1/1/2026#, #1/14/2026#), "
       "DateDiff(\"ww\", #1/3/2026#, #1/4/2026#), DateDiff(\"w\", #1/3/2026#, #1/4/2026#)",
       "2 1 1 0"},
      {"WScript.Echo DatePart(\"q\", \"8/15/2026\"), DatePart(\"y\", #2/1/2026#), DatePart(\"ww\", #1/1/2026#), "
       "DatePart(\"ww\", #1/4/2026#), DatePart(\"w\", #1/1/2026#), Weekday(#1/1/2026#, vbMonday)",
       "3 32 1 2 5 4"},
      {"WScript.Echo MonthName(2), MonthName(2, True), WeekdayName(1), WeekdayName(2, True), WeekdayName(1, False, "
       "vbMonday)",
       "February Feb Sunday Mon Monday"},
      {"d = #1/2/2026 3:04:05 PM#\nWScript.Echo FormatDateTime(d, vbLongDate)\nWScript.Echo FormatDateTime(d, "
       "vbShortDate), "
       "FormatDateTime(d, vbLongTime), FormatDateTime(d, vbShortTime), FormatDateTime(d)",
       "Friday, January 2, 2026\n1/2/2026 3:04:05 PM 15:04 1/2/2026 3:04:05 PM"},
      {"WScript.Echo CDate(\"2026-03-04\"), CDate(\"March 4, 2026 10:15 PM\"), IsDate(\"4 Mar 2026\"), "
       "IsDate(\"hello\"), "
       "IsDate(3), DateValue(\"3/4/2026 10:15\"), TimeValue(\"22:15:30\")",
       "3/4/2026 3/4/2026 10:15:00 PM True False False 3/4/2026 10:15:30 PM"},
      {"WScript.Echo #1/2/2026# < #1/3/2026#, Int(#1/2/2026 6:00#), CDbl(#1/1/1900#)", "True 1/2/2026 2"},
      {"n = Now\nWScript.Echo TypeName(n), TypeName(Date), TypeName(Time), n - Date < 1, Date <= n, Year(Now) >= 2024",
       "Date Date Date True True True"},
      {"x = DateSerial(\"x\", 1, 1)", "t.vbs(1) error 13: Type mismatch"},
      {"x = MonthName(13)", "t.vbs(1) error 5: Invalid procedure call or argument"},
      {"x = Year(\"not a date\")", "t.vbs(1) error 13: Type mismatch"},
      {"x = DateAdd(\"x\", 1, Now)", "t.vbs(1) error 5: Invalid procedure call or argument"},
      {"x = #1/1/2026# + 1E10", "t.vbs(1) error 6: Overflow"},
      {"x = DateAdd(\"yyyy\", 8000, Now)", "t.vbs(1) error 5: Invalid procedure call or argument"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
}

// Byte and Single are types of their own with the language's promotion: a Byte result that leaves
// 0 to 255 becomes an Integer, a Single with a Long or a Double gives a Double.
TEST_F(WScriptFromShell, ByteAndSingleKeepTheirTypesThroughArithmetic)
{
  const Case cases[] = {
      {"b = CByte(200)\nWScript.Echo b, TypeName(b), VarType(b), TypeName(b + CByte(50)), b + CByte(100), "
       "TypeName(b + CByte(100)), TypeName(b + 1), TypeName(-b), -b",
       "200 Byte 17 Byte 300 Integer Integer Integer -200"},
      {"WScript.Echo CByte(2.5), CByte(3.5), CByte(\"255\"), TypeName(CByte(9) \\ CByte(2)), CByte(7) Mod CByte(4), "
       "TypeName(CByte(7) And CByte(3)), Not CByte(0), TypeName(CByte(1) - CByte(2)), Hex(CByte(255))",
       "2 4 255 Byte 3 Byte 255 Integer FF"},
      {"On Error Resume Next\nx = CByte(256)\nWScript.Echo Err.Number\nErr.Clear\nx = CByte(-0.6)\n"
       "WScript.Echo Err.Number, CByte(-0.4)",
       "6\n6 0"},
      {"x = CByte(256)", "t.vbs(1) error 6: Overflow"},
      {"s = CSng(1) / 3\nWScript.Echo s, TypeName(s), VarType(s), TypeName(s * 2), TypeName(s + CLng(1)), "
       "TypeName(s + 1.5), CSng(3.14159265), TypeName(CSng(2) / CInt(4)), TypeName(CByte(1) + CSng(1))",
       "0.3333333 Single 4 Single Double Double 3.141593 Single Single"},
      {"WScript.Echo CSng(1E20), CSng(0.00001), CSng(123456789), TypeName(CSng(3E38) * 10), -CSng(1.5), "
       "TypeName(Int(CSng(2.5))), CSng(0.1) = 0.1",
       "1E+20 1E-05 1.234568E+08 Double -1.5 Single False"},
      {"t = Timer\nWScript.Echo TypeName(t), VarType(t), t >= 0 And t < 86400", "Single 4 True"},
      {"x = CSng(\"1E39\")", "t.vbs(1) error 6: Overflow"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
}

// The byte functions see a string as its UTF-16 bytes, two to a character, low byte first.
TEST_F(WScriptFromShell, TheByteFunctionsCountTheStringsBytes)
{
  const Case cases[] = {
      {"s = \"AB\"\nWScript.Echo LenB(s), AscB(s), AscB(MidB(s, 2, 1)), LenB(ChrB(65)), Len(ChrB(65)), "
       "ChrB(65) & ChrB(0) = \"A\", LeftB(s, 2), RightB(s, 2), MidB(s, 3), InStrB(s, \"B\"), InStrB(s, ChrB(0)), "
       "InStrB(4, s, ChrB(66)), InStrB(s, \"C\")",
       "4 65 0 1 0 True A B B 3 2 0 0"},
      {"WScript.Echo IsNull(LenB(Null)), IsNull(MidB(Null, 1)), LenB(\"\"), MidB(\"abc\", 7) = \"\", LenB(123), "
       "LenB(ChrB(65) & \"B\"), AscB(RightB(ChrB(1) & ChrB(2), 1)), LenB(LeftB(\"abc\", 9)), MidB(\"abc\", 3, 2)",
       "True True 0 True 6 3 2 6 b"},
      {"x = AscB(\"\")", "t.vbs(1) error 5: Invalid procedure call or argument"},
      {"x = ChrB(256)", "t.vbs(1) error 5: Invalid procedure call or argument"},
      {"x = MidB(\"a\", 0)", "t.vbs(1) error 5: Invalid procedure call or argument"},
      {"x = LeftB(\"a\", -1)", "t.vbs(1) error 5: Invalid procedure call or argument"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
}

// A string holds UTF-16 characters: ChrW and AscW take the whole range, Chr and Asc the code
// page's codes (Chr(128) is the euro sign), and the console shows the characters in UTF-8.
TEST_F(WScriptFromShell, CharactersBeyondLatin1KeepTheirCodes)
{
  const Case cases[] = {
      {"e = ChrW(8364)\nWScript.Echo AscW(e), Len(e), e = Chr(128), Asc(e), AscW(Chr(128)), Len(\"a\" & e & \"b\"), "
       "Mid(\"a\" & e & \"b\", 2, 1) = e, InStr(\"a\" & e & \"b\", \"b\"), Right(\"a\" & e, 1) = e, "
       "StrReverse(\"a\" & e) = e & \"a\", AscW(ChrW(12354)), Asc(ChrW(12354))",
       "8364 1 True 128 8364 3 True 3 True True 12354 63"},
      {"WScript.Echo ChrW(-1) = ChrW(65535), Len(ChrW(-32768)), ChrW(65) & ChrW(233)", "True 1 A\xC3\xA9"},
      {"WScript.Echo ChrW(8364) & Chr(128) & ChrW(12354)", "\xE2\x82\xAC\xE2\x82\xAC\xE3\x81\x82"},
      {"x = ChrW(65536)", "t.vbs(1) error 5: Invalid procedure call or argument"},
      {"x = ChrW(-32769)", "t.vbs(1) error 5: Invalid procedure call or argument"},
      // The byte functions see its two bytes; Escape and Unescape its %u form.
      {"e = ChrW(8364)\nWScript.Echo LenB(e), AscB(e), AscB(MidB(e, 2, 1)), MidB(e, 1) = e, Escape(e & \"x\"), "
       "Unescape(\"%u20AC%E9\") = e & Chr(233), String(2, e) = e & e",
       "2 172 32 True %u20ACx True True"},
      // A script saved as UTF-8 reads as its characters.
      {"s = \"\xC3\xA9\xE2\x82\xAC\"\nWScript.Echo Len(s), AscW(s), AscW(Right(s, 1)), s",
       "2 233 8364 \xC3\xA9\xE2\x82\xAC"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;

  // 8-bit files hold the code page's bytes, UTF-16 files every character.
  EXPECT_EQ(Run("t.vbs",
                "Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet f = fso.CreateTextFile(\"cp.txt\")\n"
                "f.Write \"x\" & ChrW(8364) & Chr(233) & ChrW(12354)\nf.Close\nSet f = fso.OpenTextFile(\"cp.txt\")\n"
                "s = f.ReadAll\nf.Close\nWScript.Echo Len(s), AscW(Mid(s, 2)), AscW(Mid(s, 3)), Mid(s, 4)\n"
                "Set f = fso.CreateTextFile(\"u.txt\", True, True)\nf.Write ChrW(12354) & ChrW(8364)\nf.Close\n"
                "Set f = fso.OpenTextFile(\"u.txt\", 1, False, -1)\ns = f.ReadAll\nWScript.Echo Len(s), AscW(s), "
                "AscW(Mid(s, 2))"),
            "4 8364 233 ?\n2 12354 8364");
  QFile written(folder.filePath("cp.txt"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("x\x80\xE9?"));
}

TEST_F(WScriptFromShell, NumbersFormatInTheEnglishForms)
{
  const Case cases[] = {
      {"WScript.Echo FormatNumber(1234.567), FormatNumber(1234.5, 0), FormatNumber(0.5, 1, 0), "
       "FormatNumber(1234.5, 2, , , 0), FormatNumber(-1234.5, 1, , -1), FormatNumber(1.005, 2)",
       "1,234.57 1,235 .5 1234.50 (1,234.5) 1.01"},
      {"WScript.Echo FormatCurrency(1234.5), FormatCurrency(-2), FormatCurrency(-2, 0, , 0), FormatCurrency(1e6, 0)",
       "$1,234.50 ($2.00) -$2 $1,000,000"},
      {"WScript.Echo FormatPercent(0.256), FormatPercent(0.256, 0), FormatPercent(1), FormatPercent(-0.5, 1)",
       "25.60% 26% 100.00% -50.0%"},
      {"x = FormatNumber(\"abc\")", "t.vbs(1) error 13: Type mismatch"},
      // What they write reads back as a number: "," between digits, "$" before or after the sign
      // and a negative amount in parentheses.
      {"WScript.Echo IsNumeric(\"1,000\"), IsNumeric(FormatNumber(1234.5)), IsNumeric(\"$5\"), "
       "IsNumeric(FormatCurrency(-2)), IsNumeric(\"abc\"), IsNumeric(\"\"), IsNumeric(\"$\"), IsNumeric(\"()\")",
       "True True True True False False False False"},
      {"WScript.Echo CDbl(FormatNumber(1234.5)), \"1,000\" + 1, CCur(\"$1,234.50\"), CLng(\"1,000\"), CDbl(\"(5)\"), "
       "CDbl(FormatCurrency(-1234.5)), CInt(FormatCurrency(-2, 0, , 0)), CDbl(FormatNumber(-1e6, 0, , -1))",
       "1234.5 1001 1234.5 1000 -5 -1234.5 -2 -1000000"},
      {"x = CDbl(\"$\")", "t.vbs(1) error 13: Type mismatch"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
}

TEST_F(WScriptFromShell, ClassesHaveMembersPropertiesAndTheirLifetime)
{
  const Case cases[] = {
      {"Class Counter\n Private m_count\n Public Name\n Private Sub Class_Initialize()\n  m_count = 10\n"
       "  WScript.Echo \"init\"\n End Sub\n Private Sub Class_Terminate()\n  WScript.Echo \"end \" & Name\n End Sub\n"
       " Public Property Get Count\n  Count = m_count\n End Property\n Public Property Let Count(v)\n"
       "  If v < 0 Then Err.Raise 5\n  m_count = v\n End Property\n Public Function Bump(by)\n"
       "  m_count = m_count + by\n  Bump = Me.Count\n End Function\n Sub Twice()\n  Bump 1\n  Bump 1\n End Sub\n"
       "End Class\nSet c = New Counter\nc.Name = \"first\"\nWScript.Echo c.Count, c.Bump(5), TypeName(c), IsObject(c)\n"
       "c.Count = 3\nc.Twice\nWScript.Echo c.Count, c.Name\nSet d = c\nWScript.Echo d Is c, c Is Nothing\n"
       "Set c = Nothing\nWScript.Echo \"still held\"\nSet d = Nothing\nWScript.Echo \"done\"",
       "init\n10 15 Counter True\n5 first\nTrue False\nstill held\nend first\ndone"},
      // Property Set takes objects; a default member answers the object's own call.
      {"Class Holder\n Private m_item\n Public Property Set Item(o)\n  Set m_item = o\n End Property\n"
       " Public Property Get Item()\n  Set Item = m_item\n End Property\n Public Default Function Describe(x)\n"
       "  Describe = \"<\" & x & \">\"\n End Function\nEnd Class\nSet h = New Holder\n"
       "Set h.Item = CreateObject(\"Scripting.Dictionary\")\nh.Item.Add \"k\", 1\nWScript.Echo h.Item.Count, h(\"x\")\n"
       "Class Table\n Public Rows\nEnd Class\nSet t = New Table\nSet t.Rows = CreateObject(\"Scripting.Dictionary\")\n"
       "t.Rows(\"a\") = 5\nWScript.Echo t.Rows(\"a\"), t.Rows.Count",
       "1 <x>\n5 1"},
      // A property without parameters that gives an object is indexed and written like a variable
      // holding it; one that gives an array, likewise.
      {"Class Holder\n Public V, A\n Property Get D()\n  Set D = V\n End Property\n Property Get List()\n"
       "  List = A\n End Property\nEnd Class\nSet h = New Holder\nSet h.V = CreateObject(\"Scripting.Dictionary\")\n"
       "h.V.Add \"a\", 1\nh.A = Array(4, 5)\nWScript.Echo h.D(\"a\"), h.List(1)\nh.D(\"b\") = 2\n"
       "WScript.Echo h.V(\"b\"), h.D.Count, h.V.Count",
       "1 5\n2 2 2"},
      {"Class Scale\n Private Const Factor = 2.5\n Public Function Of(x)\n  Of = x * Factor\n End Function\nEnd Class\n"
       "Set s = New Scale\nWScript.Echo s.Of(4)",
       "10"},
      {"Class Bag\n Private secret\nEnd Class\nSet b = New Bag\nWScript.Echo b.secret",
       "t.vbs(5) error 438: Object doesn't support this property or method"},
      {"Set x = New Missing", "t.vbs(1) error 506: Class not defined"},
      {"Class A\nEnd Class\nClass A\nEnd Class", "t.vbs(3) error 1041: Name redefined"},
      {"Class A\n Public x\n Private X", "t.vbs(3) error 1041: Name redefined"},
      {"Class A\n Public x", "t.vbs(2) error 1014: Expected 'End'"},
      {"Class A\nEnd Sub", "t.vbs(2) error 1047: Expected 'Class'"},
      {"Class A\n Property Get P\n End Sub\nEnd Class", "t.vbs(3) error 1050: Expected 'Property'"},
      {"Class A\n Property Get P\n  Exit Function\n End Property\nEnd Class",
       "t.vbs(3) error 1039: Invalid 'exit' statement"},
      {"Class A\n Public Default Function F()\n End Function\n Public Default Property Get P\n End Property\nEnd Class",
       "t.vbs(4) error 1052: Cannot have multiple default property/method in a Class"},
      {"Class A\n Private Sub Class_Initialize(x)\n End Sub\nEnd Class",
       "t.vbs(2) error 1053: Class initialize or terminate do not have arguments"},
      {"Class A\n Sub Class_Terminate(x, y)\n End Sub\nEnd Class",
       "t.vbs(2) error 1053: Class initialize or terminate do not have arguments"},
      {"Class Point\n Public X, Y\nEnd Class\nSet p = New Point\nWith p\n .X = 3\n .Y = .X * 2\n"
       " WScript.Echo .X, .Y\nEnd With\nSet d = CreateObject(\"Scripting.Dictionary\")\nWith d\n .Add \"a\", p\n"
       " With .Item(\"a\")\n  WScript.Echo .Y, d.Count\n End With\nEnd With",
       "3 6\n6 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
}

TEST_F(WScriptFromShell, TheRestOfTheLanguagesFunctions)
{
  const Case cases[] = {
      {"a = Filter(Array(\"scan1\", \"image\", \"Scan2\"), \"scan\")\nWScript.Echo Join(a, \",\"), "
       "Join(Filter(Array(\"scan1\", \"image\", \"Scan2\"), \"scan\", False), \",\"), "
       "Join(Filter(Array(\"scan1\", \"Scan2\"), \"SCAN\", True, vbTextCompare), \",\")",
       "scan1 image,Scan2 scan1,Scan2"},
      {"x = 4\nWScript.Echo Eval(\"x * 2 + 1\"), Eval(\"x = 4\")\nExecute \"y = x + 1 : z = y * 2\"\nWScript.Echo y, "
       "z\n"
       "ExecuteGlobal \"Function Sq(n) : Sq = n * n : End Function\"\nWScript.Echo Sq(7)",
       "9 True\n5 10\n49"},
      {"Function Twice(n)\n Twice = n * 2\nEnd Function\nSet f = GetRef(\"Twice\")\nWScript.Echo f(21)", "42"},
      {"WScript.Echo Escape(\"a b&c/d.e\"), Unescape(\"a%20b%26c%u0041\"), RGB(255, 128, 1), ScriptEngine",
       "a%20b%26c/d.e a b&cA 98559 VBScript"},
      // Currency keeps four decimals through its own arithmetic.
      {"c = CCur(1.23456)\nWScript.Echo c, TypeName(c), VarType(c), c * 2, TypeName(c + 1), TypeName(c + 0.5), -c",
       "1.2346 Currency 6 2.4692 Currency Double -1.2346"},
      // Currency with a Single is Currency too.
      {"c = CCur(1.5) : s = CSng(0.25)\nWScript.Echo TypeName(c + s), TypeName(s - c), TypeName(c * s), c * s, c - s",
       "Currency Currency Currency 0.375 1.25"},
      {"x = CCur(1E20)", "t.vbs(1) error 6: Overflow"},
      // Rnd gives a Single; a negative argument starts the same sequence again for the same number,
      // 0 repeats the last number.
      {"x = Rnd(-1)\na = Rnd\nb = Rnd(0)\nx = Rnd(-1)\nc = Rnd\nd = Rnd\n"
       "WScript.Echo TypeName(a), TypeName(Rnd(-3)), TypeName(Rnd(0)), a = b, a = c, c = d, Rnd(-1) = Rnd(-1), "
       "Rnd(-1) = Rnd(-2), a >= 0 And a < 1",
       "Single Single Single True True False True False True"},
      {"x = Eval(\"1 +\")", "t.vbs(1) error 1002: Syntax error"},
      // A script that can not be read is refused before it runs, with the error that names what is
      // missing or misplaced and the line where it is found.
      {"WScript.Echo 1\nFor i = 1 5\nNext", "t.vbs(2) error 1013: Expected 'To'"},
      // A hex or octal literal over 32 bits is not a number the language can hold.
      {"WScript.Echo 1\nx = &H100000000", "t.vbs(2) error 1031: Invalid number"},
      {"x = &O40000000000&", "t.vbs(1) error 1031: Invalid number"},
      {"If x = 1\n y = 2\nEnd If", "t.vbs(1) error 1017: Expected 'Then'"},
      {"If False Then\nElseIf x y\nEnd If", "t.vbs(2) error 1017: Expected 'Then'"},
      {"x = 1\nLoop", "t.vbs(2) error 1038: 'loop' without 'do'"},
      {"For i = 1 To 2\nLoop", "t.vbs(2) error 1038: 'loop' without 'do'"},
      {"x = 1\nNext", "t.vbs(2) error 1055: Unexpected 'Next'"},
      {"Do\n x = 1\nNext", "t.vbs(3) error 1055: Unexpected 'Next'"},
      {"If True Then\n x = 1", "t.vbs(2) error 1014: Expected 'End'"},
      {"Sub S\n x = 1", "t.vbs(2) error 1014: Expected 'End'"},
      {"Function F\n F = 1", "t.vbs(2) error 1014: Expected 'End'"},
      {"Select Case 1\n Case 1\n x = 1", "t.vbs(3) error 1014: Expected 'End'"},
      {"With WScript\n .Echo 1", "t.vbs(2) error 1014: Expected 'End'"},
      {"While True\n x = 1", "t.vbs(2) error 1018: Expected 'Wend'"},
      {"Do While True\n x = 1\nWend", "t.vbs(3) error 1019: Expected 'Loop'"},
      {"For i = 1 To 2\n x = 1", "t.vbs(2) error 1020: Expected 'Next'"},
      {"For Each v In Array(1)\n Do\n Loop", "t.vbs(3) error 1020: Expected 'Next'"},
      {"If True Then\nEnd Sub", "t.vbs(2) error 1012: Expected 'If'"},
      {"Function F\nEnd Sub", "t.vbs(2) error 1015: Expected 'Function'"},
      {"Sub S\nEnd Function", "t.vbs(2) error 1016: Expected 'Sub'"},
      {"Select Case 1\nEnd If", "t.vbs(2) error 1022: Expected 'Select'"},
      {"With WScript\nEnd If", "t.vbs(2) error 1029: Expected 'With'"},
      // Names declared twice in one scope, Exit outside its block and parentheses around a Sub's
      // arguments are refused as well.
      {"Dim x\nx = 1\nDim x", "t.vbs(3) error 1041: Name redefined"},
      {"Dim a, b, A", "t.vbs(1) error 1041: Name redefined"},
      {"Const c = 1\nDim c", "t.vbs(2) error 1041: Name redefined"},
      {"Sub S(p)\n Dim p\nEnd Sub", "t.vbs(2) error 1041: Name redefined"},
      {"Sub S\n Dim x\n x = 2\n WScript.Echo x\nEnd Sub\nDim x\nx = 1\nS\nWScript.Echo x", "2\n1"},
      {"Exit For", "t.vbs(1) error 1039: Invalid 'exit' statement"},
      {"Do\n Exit For\nLoop", "t.vbs(2) error 1039: Invalid 'exit' statement"},
      {"For i = 1 To 2\n Exit Do\nNext", "t.vbs(2) error 1039: Invalid 'exit' statement"},
      {"Exit Sub", "t.vbs(1) error 1039: Invalid 'exit' statement"},
      {"Sub S\n Exit Function\nEnd Sub", "t.vbs(2) error 1039: Invalid 'exit' statement"},
      {"Function F\n If True Then Exit Sub\nEnd Function", "t.vbs(2) error 1039: Invalid 'exit' statement"},
      {"For i = 1 To 3\n Do\n  If i = 2 Then Exit For\n  Exit Do\n Loop\nNext\nWScript.Echo i", "2"},
      {"WScript.Echo(\"a\", \"b\")", "t.vbs(1) error 1044: Cannot use parentheses when calling a Sub"},
      {"x = 1\nWScript.Echo (\"a\", \"b\")", "t.vbs(2) error 1044: Cannot use parentheses when calling a Sub"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add(\"k\", 1)",
       "t.vbs(2) error 1044: Cannot use parentheses when calling a Sub"},
      {"WScript.Echo (\"a\"), (\"b\")\nCall WScript.Echo(\"c\", \"d\")\nWScript.Echo (1 + 2) * 3, \"e\"",
       "a b\nc d\n9 e"},
      // Err.Raise keeps the source it is given and, without a description, the language's text.
      {"On Error Resume Next\nErr.Raise 1000, \"MySource\", \"x\"\nWScript.Echo Err.Number, Err.Source, "
       "Err.Description\n"
       "Err.Clear\nErr.Raise 5\nWScript.Echo Err.Description\nErr.Raise 13\nWScript.Echo Err.Description\n"
       "Err.Raise 53, \"S\"\nWScript.Echo Err.Source, Err.Description\nErr.Raise 1000\nWScript.Echo Err.Description",
       "1000 MySource x\nInvalid procedure call or argument\nType mismatch\nS File not found\nUnknown runtime error"},
      // Err's help file and context: empty and 0 after a runtime error, as Err.Raise or the script sets them.
      {"On Error Resume Next\nx = 1 / 0\nWScript.Echo \"[\" & Err.HelpFile & \"]\", Err.HelpContext\n"
       "Err.Raise 1000, \"S\", \"d\", \"help.chm\", 42\nWScript.Echo Err.HelpFile, Err.HelpContext, "
       "TypeName(Err.HelpContext)\n"
       "Err.Clear\nWScript.Echo \"[\" & Err.HelpFile & \"]\", Err.HelpContext\nErr.HelpFile = \"x.hlp\"\n"
       "Err.HelpContext = 7\nWScript.Echo Err.HelpFile, Err.HelpContext",
       "[] 0\nhelp.chm 42 Long\n[] 0\nx.hlp 7"},
      {"Err.Raise 11", "t.vbs(1) error 11: Division by zero"},
      // A runtime error passed over names the language as its source; Clear empties it.
      {"On Error Resume Next\nx = 1 / 0\nWScript.Echo Err.Number, Err.Source\nErr.Clear\nWScript.Echo \"[\" & "
       "Err.Source & \"]\"",
       "11 Microsoft VBScript runtime error\n[]"},
      // Resuming after an error in a condition goes on inside the block the condition heads.
      {"On Error Resume Next\nIf 1 / 0 > 1 Then\n WScript.Echo \"then\"\nElse\n WScript.Echo \"else\"\nEnd If\n"
       "WScript.Echo Err.Number\nErr.Clear\nIf False Then\n WScript.Echo \"a\"\nElseIf CLng(\"x\") Then\n WScript.Echo "
       "\"b\"\n"
       "Else\n WScript.Echo \"c\"\nEnd If\nWScript.Echo Err.Number\nIf 1 / 0 Then WScript.Echo \"one line\"",
       "then\n11\nb\n13\none line"},
      {"On Error Resume Next\nd = 0\nDo While 10 / d > 1\n WScript.Echo \"do\", Err.Number\n d = 20\nLoop\nErr.Clear\n"
       "d = 0\nDo Until 10 / d < 1\n WScript.Echo \"until\", Err.Number\n d = 20\nLoop\nd = 0\nWhile 10 / d > 1\n"
       " WScript.Echo \"while\"\n d = 20\nWend\nWScript.Echo \"out\"",
       "do 11\nuntil 11\nwhile\nout"},
      // Option Explicit is the script's first statement or an error; comments and blank lines may come before.
      {"x = 1\nOption Explicit\nWScript.Echo x", "t.vbs(2) error 1024: Expected statement"},
      {"' settings\n\nOption Explicit\nDim x : x = 2\nWScript.Echo x", "2"},
      // A procedure's variables and parameters hide the script's procedures of the same name (in any
      // case), when called, indexed or passed by reference.
      {"Function Sq(n)\n Sq = n * n\nEnd Function\nFunction F(n)\n F = n + 10\nEnd Function\n"
       "Function Apply(f, x)\n Apply = f(x)\nEnd Function\nSet g = GetRef(\"Sq\")\nWScript.Echo Apply(g, 5)",
       "25"},
      {"Function Items(i)\n Items = 200\nEnd Function\nFunction Middle(items)\n Middle = items(1)\nEnd Function\n"
       "Sub Show()\n Dim ITEMS(2)\n ITEMS(1) = 7\n WScript.Echo items(1)\nEnd Sub\n"
       "WScript.Echo Middle(Array(1, 3, 5)), Items(0)\nShow",
       "3 200\n7"},
      {"Sub Bump(n)\n n = n + 1\nEnd Sub\nFunction Total(x)\n Total = 0\nEnd Function\n"
       "Sub Count()\n Dim total\n total = 1\n Bump total\n WScript.Echo total\nEnd Sub\nCount",
       "2"},
      // An array's item goes by reference like a variable, to a Sub, a Function and through Call; the
      // procedure writes the item itself, seen at once through the array. In parentheses, and as an
      // object's default member, it goes by value.
      {"Sub Swap(a, b)\n t = a : a = b : b = t\nEnd Sub\nFunction Grow(n)\n n = n * 2\n Grow = n + 1\nEnd Function\n"
       "Sub Show(a)\n a = \"new\"\n WScript.Echo y(0)\nEnd Sub\nDim y(2), m(1, 1)\ny(0) = \"x\" : y(1) = \"y\" : y(2) "
       "= 5\n"
       "Swap y(0), y(1)\nWScript.Echo y(0), y(1)\nCall Swap(y(0), y(1))\nWScript.Echo y(0), y(1)\n"
       "r = Grow(y(2))\nWScript.Echo r, y(2)\nSwap (y(0)), y(1)\nWScript.Echo y(0), y(1)\n"
       "m(1, 0) = 1 : m(0, 1) = 2\nSwap m(1, 0), m(0, 1)\nWScript.Echo m(1, 0), m(0, 1)\nShow y(0)\n"
       "Set d = CreateObject(\"Scripting.Dictionary\")\nd(\"a\") = 1 : d(\"b\") = 2\nSwap d(\"a\"), d(\"b\")\n"
       "WScript.Echo d(\"a\"), d(\"b\")",
       "y x\nx y\n11 10\nx x\n2 1\nnew\n1 2"},
      // While one of its items is passed by reference the array is locked: ReDim and Erase refuse
      // (error 10); the lock ends with the call.
      {"Dim z()\nReDim z(1)\nSub Resize(a)\n a = 4\n ReDim z(3)\nEnd Sub\nSub Clear(a)\n Erase z\nEnd Sub\n"
       "On Error Resume Next\nResize z(0)\nWScript.Echo Err.Number, z(0)\nErr.Clear\nClear z(1)\n"
       "WScript.Echo Err.Number\nErr.Clear\nReDim Preserve z(3)\nWScript.Echo UBound(z), z(0), Err.Number\n"
       "On Error GoTo 0\nResize z(2)",
       "10 4\n10\n3 4 0\nt.vbs(5) error 10: This array is fixed or temporarily locked"},
      // Nor can the array be replaced meanwhile, by an assignment or Set: the write to the item
      // would be lost.
      {"Dim a\na = Array(1, 2)\nSub S(x)\n a = Array(9)\n x = 5\nEnd Sub\nSub T(x)\n Set a = Nothing\nEnd Sub\n"
       "On Error Resume Next\nS a(0)\nWScript.Echo Err.Number, UBound(a), a(0)\nErr.Clear\nT a(1)\n"
       "WScript.Echo Err.Number, TypeName(a)\nErr.Clear\na = 5\nWScript.Echo Err.Number, a\n"
       "On Error GoTo 0\na = Array(1)\nS a(0)",
       "10 1 1\n10 Variant()\n0 5\nt.vbs(4) error 10: This array is fixed or temporarily locked"},
      // Case changes and every text compare take Latin-1's accented letters: Chr(233) is the small
      // letter of Chr(201); the division and multiplication signs and the sharp s have no other case.
      {"WScript.Echo Asc(UCase(Chr(233))), Asc(LCase(Chr(201))), Asc(UCase(Chr(247))), Asc(LCase(Chr(215))), "
       "Asc(UCase(Chr(223))), Asc(LCase(Chr(192))), Asc(UCase(Chr(254)))",
       "201 233 247 215 223 224 222"},
      {"e = Chr(233) : E2 = Chr(201)\nWScript.Echo StrComp(e, E2, vbTextCompare), StrComp(e, E2), InStr(1, \"x\" & E2, "
       "e, 1), "
       "InStrRev(\"x\" & E2, e, -1, 1), Replace(\"caf\" & E2, e, \"e\", 1, -1, 1), "
       "UBound(Filter(Array(E2), e, True, 1)), UBound(Split(\"a\" & E2 & \"b\", e, -1, 1))\n"
       "Set d = CreateObject(\"Scripting.Dictionary\")\nd.CompareMode = 1\nd.Add e, 1\nWScript.Echo d.Exists(E2)",
       "0 1 2 2 cafe 0 1\nTrue"},
      // Chr(255) is the small letter of the code page's Chr(159), U+0178; Chr(156) of Chr(140).
      {"WScript.Echo AscW(UCase(Chr(255))), Asc(UCase(Chr(255))), UCase(Chr(255)) = Chr(159), AscW(LCase(Chr(159))), "
       "Asc(UCase(Chr(156))), InStr(1, \"x\" & Chr(255), ChrW(376), vbTextCompare)",
       "376 159 True 255 140 2"},
      // Text compare takes the collation: symbols, then digits, then letters, an accented letter
      // beside its plain one; binary compare takes the character codes.
      {"WScript.Echo StrComp(Chr(233), \"f\", 1), StrComp(Chr(233), \"f\"), StrComp(\"E\", Chr(233), 1), "
       "StrComp(\"a\", \"B\", vbTextCompare), StrComp(\"{\", \"a\", 1), StrComp(\":\", \"0\", 1), "
       "StrComp(\"abc\", \"ABC\", 1), StrComp(Chr(201) & \"a\", \"Eb\", 1), StrComp(ChrW(376), Chr(255), 1)",
       "-1 1 -1 -1 -1 -1 0 -1 0"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.CompareMode = vbTextCompare\nd.Add Chr(255), 1\n"
       "WScript.Echo d.Exists(ChrW(376)), UBound(Filter(Array(ChrW(376)), Chr(255), True, 1)), "
       "Replace(\"a\" & ChrW(376), Chr(255), \"y\", 1, -1, 1)",
       "True 0 ay"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
}

// An object read as a value (assigned without Set, joined to a text, used in arithmetic, echoed)
// gives its default member; one without a default member refuses.
TEST_F(WScriptFromShell, AnObjectReadAsAValueGivesItsDefaultMember)
{
  const Case cases[] = {
      {"Class Temperature\n Private m\n Public Default Property Get Value()\n  Value = m\n End Property\n"
       " Public Property Let Value(v)\n  m = v\n End Property\nEnd Class\nSet t = New Temperature\nt.Value = 20\n"
       "x = t\nWScript.Echo x, t & \" C\", t + 1, TypeName(x), TypeName(t), VarType(t), t = 20, -t\nWScript.Echo t",
       "20 20 C 21 Integer Temperature 2 True -20\n20"},
      {"Class Greeter\n Public Default Function Hello()\n  Hello = \"hi\"\n End Function\nEnd Class\n"
       "Set g = New Greeter\ns = g & \"!\"\nIf g = \"hi\" Then WScript.Echo s, g(), UCase(g)",
       "hi! hi HI"},
      {"On Error Resume Next\nx = 1 / 0\nn = Err\nWScript.Echo n, \"[\" & Err & \"]\", WScript",
       "11 [11] Windows Script Host"},
      {"Class Bag\n Public Items\nEnd Class\nSet b = New Bag\nx = b",
       "t.vbs(5) error 438: Object doesn't support this property or method"},
      {"Class Bag\nEnd Class\nSet b = New Bag\nWScript.Echo \"<\" & b & \">\"",
       "t.vbs(4) error 438: Object doesn't support this property or method"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nx = d",
       "t.vbs(2) error 450: Wrong number of arguments or invalid property assignment"},
      {"Set n = Nothing\nx = n + 1", "t.vbs(2) error 91: Object variable not set"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;

  // A File and a Folder are their full path.
  const std::string here = folder.path().toStdString();
  EXPECT_EQ(
      Run("t.vbs",
          "Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet g = fso.CreateTextFile(\"p.txt\")\ng.Close\n"
          "Set f = fso.GetFile(\"p.txt\")\nWScript.Echo f\ns = \"x\" & f\nWScript.Echo s\np = fso.GetFolder(\".\")\n"
          "WScript.Echo p, VarType(f), TypeName(f), Len(f) = Len(p) + 6, f = p & \"/p.txt\"\nfso.DeleteFile f"),
      here + "/p.txt\nx" + here + "/p.txt\n" + here + " 8 File True True");
  EXPECT_FALSE(QFile::exists(folder.filePath("p.txt")));
}

TEST_F(WScriptFromShell, ADictionaryKeepsItemsByKeyInTheOrderAdded)
{
  const Case cases[] = {
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nd.Add \"b\", \"two\"\nd(\"c\") = 3\n"
       "d.Item(\"a\") = 10\nWScript.Echo d.Count, d(\"a\"), d.Item(\"b\"), d.Exists(\"c\"), d.Exists(\"z\"), d.Count\n"
       "For Each k In d\n s = s & k & \"=\" & d(k) & \";\"\nNext\nWScript.Echo s\nd.Remove \"b\"\n"
       "WScript.Echo Join(d.Keys, \",\"), Join(d.Items, \",\"), TypeName(d)\nd.RemoveAll\nWScript.Echo d.Count",
       "3 10 two True False 3\na=10;b=two;c=3;\na,c 10,3 Dictionary\n0"},
      // Reading a missing key adds it with an empty item; text compare finds keys in any case.
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.CompareMode = vbTextCompare\nd.Add \"Key\", 1\n"
       "WScript.Echo d.Exists(\"KEY\"), IsEmpty(d(\"missing\")), d.Count, d.Exists(1)\nd.Key(\"key\") = \"New\"\n"
       "WScript.Echo d.Keys()(0), d(\"new\")",
       "True True 2 False\nNew 1"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add 1, \"one\"\nd.Add \"1\", \"text\"\nWScript.Echo d(1), "
       "d(\"1\"), d.Count",
       "one text 2"},
      // A dictionary inside a dictionary is written through both keys.
      {"Set outer = CreateObject(\"Scripting.Dictionary\")\nSet outer(\"x\") = CreateObject(\"Scripting.Dictionary\")\n"
       "outer(\"x\")(\"y\") = 5\nouter.Item(\"x\").Item(\"z\") = 6\n"
       "WScript.Echo outer(\"x\")(\"y\"), outer(\"x\").Count, outer.Items()(0).Item(\"z\")",
       "5 2 6"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nd.Add \"a\", 2",
       "t.vbs(3) error 457: This key is already associated with an element of this collection"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Remove \"a\"", "t.vbs(2) error 32811: Element not found"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nd.CompareMode = 1",
       "t.vbs(3) error 5: Invalid procedure call or argument"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
}

// A text against a number compares by how each was written: between two variables the number is
// the smaller; a text against a number written in the script is read as a number, a number against
// a written text as a text. JScript reads the text as a number in both cases.
TEST_F(WScriptFromShell, ATextAgainstANumberComparesByHowEachWasWritten)
{
  const Case cases[] = {
      {"x = \"5\" : y = 5\nWScript.Echo x = y, x <> y, x > y, x < y, y < x, x >= y", "False True True False True True"},
      {"x = \"5\" : y = 5\nWScript.Echo x = 5, 4 < x, y = \"5\", y < \"10\", y < \"abc\"", "True True True False True"},
      {"x = \"-2.5\"\nWScript.Echo x = -2.5, x < 0", "True True"},
      {"x = \"abc\"\nWScript.Echo x > 5", "t.vbs(2) error 13: Type mismatch"},
      // What a function gives is no written value.
      {"WScript.Echo CStr(5) = 5, CStr(5) = CInt(5), CInt(\"10\") < \"9\"", "True False True"},
      {"Const five = 5, ten = \"10\"\nx = \"5\" : y = 9\nWScript.Echo x = five, y < ten, vbYes = \"6\"",
       "True False True"},
      {"e = Empty : n = Null : s = \"5\"\nWScript.Echo e = 0, e = \"\", e < s, IsNull(n = s), IsNull(n = 5)",
       "True True True True True"},
      {"x = \"5\" : y = 5\nSelect Case x\nCase y: WScript.Echo \"number\"\nCase 5: WScript.Echo \"five\"\nEnd Select\n"
       "Select Case y\nCase x: WScript.Echo \"text\"\nCase \"5\": WScript.Echo \"text five\"\nEnd Select",
       "five\ntext five"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
  EXPECT_EQ(Run("t.js",
                "var x = \"5\", y = 5, a = \"10\", b = \"9\";\n"
                "WScript.Echo(x == y, x < 6, x === y, a < b, a < 9);"),
            "true true false true false");
}

TEST_F(WScriptFromShell, FileSystemObjectWritesReadsAndMovesFilesWhereTheScriptSays)
{
  const Case cases[] = {
      {"Const ForReading = 1, ForAppending = 8\nSet fso = CreateObject(\"Scripting.FileSystemObject\")\n"
       "fso.CreateFolder \"out\"\nSet f = fso.CreateTextFile(\"out\\log.txt\", True)\nf.WriteLine \"first\"\n"
       "f.Write \"second\" & vbCrLf\nf.Close\nSet f = fso.OpenTextFile(\"out/log.txt\", ForAppending)\n"
       "f.WriteLine \"third\"\nf.Close\nSet f = fso.OpenTextFile(\"out\\log.txt\", ForReading)\n"
       "Do Until f.AtEndOfStream\n WScript.Echo f.Line & \":\" & f.ReadLine\nLoop\nf.Close\n"
       "WScript.Echo fso.FileExists(\"out\\log.txt\"), fso.FolderExists(\"out\"), fso.GetFile(\"out/log.txt\").Size, "
       "fso.GetFile(\"out/log.txt\").Name, TypeName(fso.GetFolder(\"out\"))",
       "1:first\n2:second\n3:third\nTrue True 22 log.txt Folder"},
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet f = fso.CreateTextFile(\"a.txt\")\nf.Write \"x\"\n"
       "f.Close\nfso.CopyFile \"a.txt\", \"b.txt\"\nfso.MoveFile \"b.txt\", \"c.txt\"\n"
       "WScript.Echo fso.FileExists(\"a.txt\"), fso.FileExists(\"b.txt\"), fso.FileExists(\"c.txt\")\n"
       "For Each file In fso.GetFolder(\".\").Files\n If fso.GetExtensionName(file.Name) = \"txt\" Then n = n + "
       "1\nNext\n"
       "fso.DeleteFile \"*.txt\"\nWScript.Echo n, fso.FileExists(\"a.txt\"), fso.FileExists(\"c.txt\")\n"
       "On Error Resume Next\nfso.DeleteFile \"none.txt\"\nWScript.Echo Err.Number, Err.Description\nErr.Clear\n"
       "Set f = fso.OpenTextFile(\"none.txt\")\nWScript.Echo Err.Number\nErr.Clear\nfso.CreateFolder "
       "\"no/such/folder\"\n"
       "WScript.Echo Err.Number, Err.Description",
       "True False True\n2 False False\n53 File not found\n53\n76 Path not found"},
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nWScript.Echo "
       "fso.GetBaseName(\"C:\\data\\scan.001.txt\"), "
       "fso.GetExtensionName(\"a/b/c.vbs\"), fso.GetParentFolderName(\"C:\\data\\x.txt\"), "
       "fso.GetFileName(\"/tmp/y.dat\"), fso.BuildPath(\"C:\\data\", \"a.txt\"), fso.BuildPath(\"out/\", \"a.txt\")",
       "scan.001 vbs C:\\data y.dat C:\\data\\a.txt out/a.txt"},
      // A file's and a folder's Path is the full path, whatever path the script named it by.
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nhere = "
       "fso.GetParentFolderName(WScript.ScriptFullName)\n"
       "fso.CreateFolder \"data\"\nSet g = fso.CreateTextFile(\"data\\scan001.dat\")\ng.Close\nSet f = "
       "fso.GetFile(\"data\\scan001.dat\")\n"
       "WScript.Echo f.Path = here & \"/data/scan001.dat\", fso.GetFolder(\".\").Path = here, "
       "f.ParentFolder.Path = here & \"/data\", f.ParentFolder.ParentFolder Is Nothing, "
       "fso.GetFolder(\"data/..\").Path = here, fso.GetFolder(\"/\").Path\nfso.DeleteFolder \"data\"",
       "True True True False True /"},
      // Read and Skip take as many characters as asked; WriteBlankLines writes as many line ends.
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet f = fso.CreateTextFile(\"s.txt\")\n"
       "f.WriteLine \"abcdef\"\nf.WriteBlankLines 2\nf.Write \"xyz\"\nf.Close\nSet f = fso.OpenTextFile(\"s.txt\")\n"
       "WScript.Echo f.Read(2), f.Column\nf.Skip 2\nWScript.Echo f.Read(1), f.Column, f.AtEndOfLine\nf.SkipLine\n"
       "WScript.Echo f.Line, Len(f.ReadLine), Len(f.ReadLine), f.Line, f.ReadLine, f.AtEndOfStream, "
       "fso.GetFile(\"s.txt\").Size\n"
       "f.Close\nfso.DeleteFile \"s.txt\"",
       "ab 3\ne 6 False\n2 0 0 4 xyz True 15"},
      // SubFolders.Add makes a folder in the folder and counts it.
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet s = fso.GetFolder(\".\").SubFolders\nn = s.Count\n"
       "Set f = s.Add(\"new1\")\nWScript.Echo f.Name, TypeName(f), fso.FolderExists(\"new1\"), s.Count - n\n"
       "On Error Resume Next\ns.Add \"new1\"\nWScript.Echo Err.Number\nfso.DeleteFolder \"new1\"",
       "new1 Folder True 1\n58"},
      // A file copied onto an existing folder's name is refused; ending the name in a separator copies into it.
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet f = fso.CreateTextFile(\"p.txt\")\nf.Close\n"
       "fso.CreateFolder \"dst\"\nOn Error Resume Next\nfso.CopyFile \"p.txt\", \"dst\"\nWScript.Echo Err.Number, "
       "Err.Description\n"
       "Err.Clear\nfso.CopyFile \"p.txt\", \"dst/\"\nWScript.Echo Err.Number, fso.FileExists(\"dst/p.txt\")\n"
       "fso.DeleteFolder \"dst\"\nfso.DeleteFile \"p.txt\"",
       "70 Permission denied\n0 True"},
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet f = fso.CreateTextFile(\"e.txt\")\nf.Close\n"
       "Set f = fso.OpenTextFile(\"e.txt\")\nx = f.ReadLine",
       "t.vbs(5) error 62: Input past end of file"},
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet f = fso.CreateTextFile(\"w.txt\")\nx = f.ReadAll",
       "t.vbs(3) error 54: Bad file mode"},
      {"Set fso = CreateObject(\"Scripting.FileSystemObject\")\nSet f = fso.CreateTextFile(\"k.txt\")\nf.Close\n"
       "Set f = fso.CreateTextFile(\"k.txt\", False)",
       "t.vbs(4) error 58: File already exists"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.vbs", c.source), c.expected) << c.source;
  // Nothing is written but what the scripts asked for, inside their folder.
  QFile log(folder.filePath("out/log.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readAll(), QByteArray("first\r\nsecond\r\nthird\r\n"));
  QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  names.sort();
  EXPECT_EQ(names, (QStringList{"e.txt", "k.txt", "out", "t.vbs", "w.txt"}));
}

TEST_F(WScriptFromShell, ArgumentsReachTheScriptByPositionAndByName)
{
  const QStringList arguments{"one", "/mode:fast", "two"};
  EXPECT_EQ(Run("t.vbs",
                "Set args = WScript.Arguments\nWScript.Echo args.Count, args(0), args.Item(1), args.Named(\"mode\"), "
                "args.Named.Exists(\"MODE\"), args.Unnamed.Count, args.Unnamed(1), WScript.Arguments(2)\n"
                "For Each a In args: s = s & a & \";\": Next\nWScript.Echo s, WScript.ScriptName",
                arguments),
            "3 one /mode:fast fast True 2 two two\none;/mode:fast;two; t.vbs");
  // TypeName gives the class names of the argument list and its two parts.
  EXPECT_EQ(
      Run("t.vbs",
          "Set args = WScript.Arguments\nWScript.Echo TypeName(args), TypeName(args.Named), TypeName(args.Unnamed)"),
      "WshArguments WshNamed WshUnnamed");
  EXPECT_EQ(Run("t.js",
                "WScript.Echo(WScript.Arguments.length, WScript.Arguments(0), WScript.Arguments.Item(2), "
                "WScript.Arguments.Named(\"mode\"), WScript.Arguments.Unnamed.Count());\n"
                "for (var e = new Enumerator(WScript.Arguments); !e.atEnd(); e.moveNext()) WScript.Echo(e.item());",
                arguments),
            "3 one two fast 2\none\n/mode:fast\ntwo");
}

TEST_F(WScriptFromShell, AScriptStartedByItsNameKnowsItsFullNameAndTheHosts)
{
  const std::string folderPath = folder.path().toStdString();
  const std::string bin = BinFolder().toStdString();
  const struct {
    const char* name;
    const char* source;
  } cases[] = {
      {"full.vbs",
       "WScript.Echo WScript.ScriptFullName\nWScript.Echo WScript.ScriptName\nWScript.Echo WScript.Path\n"
       "WScript.Echo WScript.FullName = WScript.Path & \"/quorra-wscript\""},
      {"full.js",
       "WScript.Echo(WScript.ScriptFullName);\nWScript.Echo(WScript.ScriptName);\nWScript.Echo(WScript.Path);\n"
       "WScript.Echo(WScript.FullName == WScript.Path + \"/quorra-wscript\" ? \"True\" : \"False\");"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run(c.name, c.source, {}, true), folderPath + "/" + c.name + "\n" + c.name + "\n" + bin + "\nTrue")
        << c.source;
}

// WScript's own members in both languages: Sleep waits as long as asked, Quit ends the script with
// the code given (0 without one) and Version is the host's version.
TEST_F(WScriptFromShell, TheHostSleepsQuitsAndTellsItsVersionInBothLanguages)
{
  const struct {
    const char* name;
    const char* source;
    const char* expected;
    int exitCode;
  } cases[] = {
      {"t.vbs",
       "WScript.Echo WScript.Version\nt = Timer\nWScript.Sleep 400\ne = Timer - t\nIf e < 0 Then e = e + 86400\n"
       "WScript.Echo e >= 0.35\nWScript.Quit 3\nWScript.Echo \"after\"",
       "5.8\nTrue", 3},
      {"t.vbs", "WScript.Echo \"a\"\nWScript.Quit\nWScript.Echo \"after\"", "a", 0},
      {"t.vbs", "Sub S\n WScript.Quit 7\nEnd Sub\nS\nWScript.Echo \"after\"", "", 7},
      {"t.js",
       "WScript.Echo(WScript.Version);\nvar t = new Date();\nWScript.Sleep(400);\n"
       "WScript.Echo(new Date() - t >= 400);\nWScript.Quit(4);\nWScript.Echo(\"after\");",
       "5.8\ntrue", 4},
      {"t.js", "WScript.Echo(\"a\");\nWScript.Quit();\nWScript.Echo(\"after\");", "a", 0},
      // The engine names itself and its version 5.8, as WScript.Version does.
      {"t.vbs",
       "WScript.Echo ScriptEngine, ScriptEngineMajorVersion & \".\" & ScriptEngineMinorVersion, "
       "ScriptEngineBuildVersion > 0",
       "VBScript 5.8 True", 0},
      {"t.js",
       "WScript.Echo(ScriptEngine(), ScriptEngineMajorVersion() + \".\" + ScriptEngineMinorVersion(), "
       "ScriptEngineBuildVersion() > 0, typeof ScriptEngineBuildVersion());",
       "JScript 5.8 true number", 0},
  };
  for (const auto& c : cases) {
    exitCode = -1;
    EXPECT_EQ(Run(c.name, c.source), c.expected) << c.source;
    EXPECT_EQ(exitCode, c.exitCode) << c.source;
  }
}

// GetObject without a path reaches a program that runs; none runs here, and none is started.
TEST_F(WScriptFromShell, GetObjectWithoutAPathStartsNoProgram)
{
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Run("t.vbs",
                "On Error Resume Next\nSet t = GetObject(, \"Tarvix\")\nWScript.Echo Err.Number, IsEmpty(t)\n"
                "Err.Clear\nSet t = WScript.GetObject(, \"Tarvix\")\nWScript.Echo Err.Number, Err.Description\n"
                "Err.Clear\nSet d = GetObject(, \"Scripting.Dictionary\")\nWScript.Echo Err.Number\n"
                "Err.Clear\nSet d = GetObject(\"\", \"Scripting.Dictionary\")\nWScript.Echo Err.Number, TypeName(d)\n"
                "On Error GoTo 0\nSet t = GetObject(, \"Tarvix\")"),
            "429 True\n429 ActiveX component can't create object\n429\n0 Dictionary\n"
            "t.vbs(14) error 429: ActiveX component can't create object");
  // Starting the program would wait for it to answer for half a minute.
  EXPECT_LT(clock.elapsed(), 20000);
  // Nor does any program serve an endpoint in the host's runtime folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime.path().toStdString()))
    EXPECT_NE(entry.path().extension(), ".automation") << entry.path();
}

// The program started for CreateObject("Tarvix") ends at once without a display: the script is told
// it cannot have the object as soon as the program is gone, not after half a minute of waiting.
// The program's own complaint shares the host's error output.
TEST_F(WScriptFromShell, AProgramThatEndsAtOnceIsNotWaitedFor)
{
  using ::testing::HasSubstr;
  using ::testing::StartsWith;
  ASSERT_TRUE(QFile::exists(BinFolder() + QStringLiteral("/quorra")));
  // Waiting for the ended program took thirty seconds a start: each start is allowed far more than
  // a loaded machine's start-up of both programs, and far less than that.
  QElapsedTimer clock;
  clock.start();
  const std::string vbs = Run("t.vbs",
                              "On Error Resume Next\nSet t = CreateObject(\"Tarvix\")\n"
                              "WScript.Echo Err.Number, Err.Description\nOn Error GoTo 0\n"
                              "Set t = WScript.CreateObject(\"Tarvix\")\nWScript.Echo \"after\"");
  EXPECT_THAT(vbs, StartsWith("429 ActiveX component can't create object\n"));
  EXPECT_THAT(vbs, HasSubstr("\nt.vbs(5) error 429: ActiveX component can't create object"));
  EXPECT_THAT(vbs, ::testing::Not(HasSubstr("after")));
  EXPECT_LT(clock.restart(), 2 * 15000);
  EXPECT_THAT(
      Run("t.js",
          "try { new ActiveXObject(\"Tarvix\"); } catch (e) { WScript.Echo(e.number & 0xFFFF, e.description); }"),
      StartsWith("429 Automation server can't create object"));
  EXPECT_LT(clock.elapsed(), 15000);
}

TEST_F(WScriptFromShell, JScriptCreatesTheSameObjects)
{
  EXPECT_EQ(
      Run("t.js",
          "var d = new ActiveXObject(\"Scripting.Dictionary\");\nd.Add(\"a\", 1); d.Add(\"b\", { n: 2 });\n"
          "WScript.Echo(d.Count, d.Item(\"b\").n, d.Exists(\"a\"), new VBArray(d.Keys()).toArray().join(\",\"));\n"
          "for (var e = new Enumerator(d); !e.atEnd(); e.moveNext()) WScript.Echo(e.item());\n"
          "var fso = WScript.CreateObject(\"Scripting.FileSystemObject\");\n"
          "var f = fso.CreateTextFile(fso.BuildPath(\".\", \"j.txt\"), true);\nf.WriteLine(\"line one\"); f.Close();\n"
          "f = fso.OpenTextFile(\"j.txt\", 1);\nWScript.Echo(f.ReadLine(), f.AtEndOfStream);\nf.Close();\n"
          "try { d.Add(\"a\", 3); } catch (x) { WScript.Echo(x.description, x.number == 0x800A01C9 - 0x100000000); }\n"
          "try { fso.GetFile(\"none\"); } catch (x) { WScript.Echo(x.message); }\n"
          "try { new ActiveXObject(\"No.Such\"); } catch (x) { WScript.Echo(x.message); }"),
      "2 2 true a,b\na\nb\nline one true\nThis key is already associated with an element of this collection true\n"
      "File not found\nAutomation server can't create object");
}

// JScript's dates read as that engine writes them: the day of the month without a leading zero,
// the zone as "UTC" or "UTC+hhmm" from the local offset, and getYear two digits only from 1900 to
// 1999.
TEST_F(WScriptFromShell, JScriptDatesReadAsTheEngineWritesThem)
{
  const struct {
    const char* zone;
    const char* source;
    const char* expected;
  } cases[] = {
      {"UTC0",
       "var d = new Date(2026, 11, 16, 11, 56, 1);\nWScript.Echo(String(d));\n"
       "WScript.Echo(d.toString() == String(d), d + \"\" == String(d));\nWScript.Echo(d.toUTCString());\n"
       "WScript.Echo(d.toGMTString() == d.toUTCString(), d.toDateString(), \"|\", d.toTimeString());\n"
       "var e = new Date(2026, 0, 5, 9, 3, 7);\nWScript.Echo(e);\nWScript.Echo(e.toUTCString());\n"
       "WScript.Echo(d.getYear(), new Date(1999, 0, 5).getYear(), new Date(1900, 0, 1).getYear(), "
       "new Date(1899, 11, 31).getYear(), new Date(2000, 0, 1).getYear());\nWScript.Echo(String(new Date(NaN)));",
       "Wed Dec 16 11:56:01 UTC 2026\ntrue true\nWed, 16 Dec 2026 11:56:01 UTC\ntrue Wed Dec 16 2026 | 11:56:01 UTC\n"
       "Mon Jan 5 09:03:07 UTC 2026\nMon, 5 Jan 2026 09:03:07 UTC\n2026 99 0 1899 2000\nNaN"},
      // An hour east of Greenwich: local 00:30 on 1 January is 23:30 the day before in UTC.
      {"XYZ-1",
       "var d = new Date(2026, 0, 1, 0, 30, 0);\nWScript.Echo(d);\nWScript.Echo(d.toTimeString());\n"
       "WScript.Echo(d.toUTCString());\nWScript.Echo(new Date(2000, 0, 1, 0, 30).getYear(), "
       "new Date(1970, 0, 1, 0, 30).getYear());",
       "Thu Jan 1 00:30:00 UTC+0100 2026\n00:30:00 UTC+0100\nWed, 31 Dec 2025 23:30:00 UTC\n2000 70"},
      {"XYZ+5:30", "WScript.Echo(new Date(2026, 6, 4, 20, 0, 0));", "Sat Jul 4 20:00:00 UTC-0530 2026"},
  };
  for (const auto& c : cases) {
    timeZone = QString::fromLatin1(c.zone);
    EXPECT_EQ(Run("t.js", c.source), c.expected) << c.zone << "\n" << c.source;
  }
}

// JScript reads a date's text month first ("2/29/2024", "2-29-2024"), with month names in any
// order, a time with AM or PM, day names and parenthesised text passed over, and a zone or none
// (local time); its own toString and toUTCString texts read back. 29 February 2024 12:30:15 UTC is
// 19782 days and 45015 seconds after 1970: 1709209815000 ms.
TEST_F(WScriptFromShell, JScriptReadsDatesInItsOwnForms)
{
  const struct {
    const char* zone;
    const char* source;
    const char* expected;
  } cases[] = {
      // An hour east of Greenwich: local 13:30:15 is 12:30:15 UTC.
      {"XYZ-1",
       "var d = new Date(\"2/29/2024 13:30:15\");\n"
       "WScript.Echo(d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds());\n"
       "WScript.Echo(Date.parse(\"2/29/2024 13:30:15\"), d.getTime(), Date.parse(\"2-29-2024 1:30:15 PM\"));\n"
       "WScript.Echo(Date.parse(\"Thu, 29 Feb 2024 12:30:15 UTC\"), Date.parse(\"Thu Feb 29 13:30:15 UTC+0100 "
       "2024\"));\n"
       "WScript.Echo(Date.parse(\"Thu Feb 29 2024 13:30:15 GMT+0100 (Central (European) Time)\"));\n"
       "WScript.Echo(Date.parse(\"2/29/2024 7:30:15 AM EST\"), Date.parse(\"2/29/2024 07:30:15 UTC-0500\"), "
       "Date.parse(\"2024-02-29T12:30:15Z\"));",
       "2024 1 29 13 30 15\n1709209815000 1709209815000 1709209815000\n1709209815000 1709209815000\n"
       "1709209815000\n1709209815000 1709209815000 1709209815000"},
      // Month names, written out or cut short, with the day and the year in any order; a date
      // without a time is local midnight (23:00 UTC the day before).
      {"XYZ-1",
       "var d = new Date(\"February 29, 2024\");\nWScript.Echo(d.getMonth(), d.getDate(), d.getHours(), d.getTime());\n"
       "WScript.Echo(Date.parse(\"29 Feb 2024\"), Date.parse(\"2024, feb 29\"), Date.parse(\"2024/2/29\"), "
       "Date.parse(\"2-29-2024\"));\n"
       "WScript.Echo(new Date(\"Ju 4 1996\").getMonth(), new Date(\"Ma 1 2000\").getMonth(), "
       "new Date(\"Sept 3 1999\").getMonth());\n"
       "var t = new Date(\"Tuesday November 9 1996\");\nWScript.Echo(t.getMonth(), t.getDate(), t.getDay());\n"
       "WScript.Echo(new Date(\"7/20/96\").getFullYear(), new Date(\"1/1/05\").getFullYear(), "
       "new Date(\"July 10 95\").getFullYear(), new Date(\"1/1/10 B.C.\").getFullYear());\n"
       "WScript.Echo(new Date(\"2/29/2024 12:05 AM\").getHours(), new Date(\"2/29/2024 12:05 PM\").getHours(), "
       "new Date(\"2/29/2024 10:\").getHours());",
       "1 29 0 1709161200000\n1709161200000 1709161200000 1709161200000 1709161200000\n6 4 8\n10 9 6\n"
       "1996 1905 1995 -9\n0 12 10"},
      // What JScript refuses is no date.
      {"XYZ-1",
       "WScript.Echo(Date.parse(\"2/29/2024 3/1/2024\"), Date.parse(\"Feb Mar 1 2024\"), "
       "Date.parse(\"1/1/2024 23:15 PM\"), Date.parse(\"hello\"), Date.parse(\"1/1/2024)\"), "
       "Date.parse(\"Feb 29\"));\nWScript.Echo(String(new Date(\"junk\")), isNaN(new Date(\"13:30 2024\")));",
       "NaN NaN NaN NaN NaN NaN\nNaN true"},
      // A date's own texts read back to its second, in any zone; the Date constructor keeps its
      // other forms.
      {"XYZ+5:30",
       "var d = new Date(2026, 11, 16, 11, 56, 1, 250), s = d.getTime() - 250;\n"
       "WScript.Echo(Date.parse(d.toString()) == s, Date.parse(d.toUTCString()) == s, "
       "new Date(String(d)).getTime() == s, Date.parse(d) == s, new Date(d.toGMTString()).getTime() == s);\n"
       "WScript.Echo(new Date(d).getTime() == d.getTime(), new Date(0).getTime(), new Date(2026, 0).getMonth(), "
       "Date.UTC(1970, 0, 2), typeof Date(), new Date(\"1/2/2026\") instanceof Date, "
       "new Date(\"1/2/2026\").constructor === Date);",
       "true true true true true\ntrue 0 0 86400000 string true true"},
      {"UTC0",
       "var d = new Date(1999, 0, 5, 9, 3, 7);\nWScript.Echo(Date.parse(String(d)) == d.getTime(), "
       "Date.parse(d.toUTCString()) == d.getTime(), Date.parse(\"Jan 5 1999 9:03:07\") == d.getTime());",
       "true true true"},
  };
  for (const auto& c : cases) {
    timeZone = QString::fromLatin1(c.zone);
    EXPECT_EQ(Run("t.js", c.source), c.expected) << c.zone << "\n" << c.source;
  }
}

// JScript's Error([number[, description]]): the number and the description, which is also the
// message; a first argument that is no number is the description.
TEST_F(WScriptFromShell, JScriptErrorTakesItsNumberAndDescription)
{
  const Case cases[] = {
      {"var e = new Error(1234, \"custom failure\");\n"
       "WScript.Echo(e.number, e.description, \"|\", e.message, e instanceof Error, e.name);",
       "1234 custom failure | custom failure true Error"},
      {"var e = new Error(42), f = new Error(), g = Error(7, \"called\"), h = new Error(\"12\", \"text\");\n"
       "WScript.Echo(e.number, \"<\" + e.description + e.message + \">\", f.number, \"<\" + f.description + \">\");\n"
       "WScript.Echo(g.number, g.description, g instanceof Error, h.number, h.description);",
       "42 <> 0 <>\n7 called true 12 text"},
      {"var e = new Error(\"mine\"), f = new Error(0x800A0001, \"hex\");\n"
       "WScript.Echo(e.number, e.description, e.message, f.number, f.description);",
       "0 mine mine -2146828287 hex"},
      {"try { throw new Error(1234, \"custom failure\"); } catch (x) { WScript.Echo(x.number, x.description); }",
       "1234 custom failure"},
      {"var a = 1;\nthrow new Error(1234, \"custom failure\");", "t.js(2) error 1234: custom failure"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.js", c.source), c.expected) << c.source;
}

// JScript's errors carry the language's numbers and texts, caught or ending the script.
TEST_F(WScriptFromShell, JScriptErrorsGiveTheLanguagesNumbers)
{
  const Case cases[] = {
      {"try { foo(); } catch (e) { WScript.Echo(e.number, e.description, (e.number >>> 0).toString(16)); }",
       "-2146823279 'foo' is undefined 800a1391"},
      {"var o = {};\ntry { o.f(); } catch (e) { WScript.Echo(e.number & 0xFFFF, e.description); }\n"
       "try { o.p.q = 1; } catch (e) { WScript.Echo(e.number & 0xFFFF, e.description); }\n"
       "try { throw new Error(\"mine\"); } catch (e) { WScript.Echo(e.number, e.description); }",
       "5002 Function expected\n5007 Object expected\n0 mine"},
      {"var a = 1;\nWScript.Echo(a);\nundefinedName + 1;", "1\nt.js(3) error 5009: 'undefinedName' is undefined"},
      {"var a = 1;\nthrow \"oops\";", "t.js(2) error 5022: Exception thrown and not caught"},
      {"var fso = new ActiveXObject(\"Scripting.FileSystemObject\");\nfso.GetFile(\"none\");",
       "t.js(2) error 53: File not found"},
      {"var a = 1;\nvar b = ;", "t.js(2) error 1002: Syntax error"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.js", c.source), c.expected) << c.source;
}

// JScript reads a whole number written with a leading zero as octal ("010" is 8), or as decimal
// when an 8 or a 9 is among its digits ("08", "019"); in texts, comments, regular expressions,
// names and the other forms of numbers the digits stay as written.
TEST_F(WScriptFromShell, JScriptReadsNumbersWrittenWithALeadingZero)
{
  const Case cases[] = {
      {"var d = new Date(2026, 02, 07);\nWScript.Echo(d.getMonth(), d.getDate());", "2 7"},
      {"WScript.Echo(010, 08, 09, 0777, 00, 019, -010, 010 + 1, [07][0], 0x10, 1e05, 1E-02, 2.010, .05);",
       "8 8 9 511 0 19 -8 9 7 16 100000 0.01 2.01 0.05"},
      {"var s = \"010\", t = '08'; // 010\nvar x010 = 3; /* 011 */\n"
       "WScript.Echo(s, t, x010, /a010/.test(\"a010\"), \"0\" + 10, 100 / 010 / 2);",
       "010 08 3 true 010 6.25"},
      // The lines of a script so read keep their numbers.
      {"var a = 010,\n b = 09;\nWScript.Echo(a + b);\nundefinedName;",
       "17\nt.js(4) error 5009: 'undefinedName' is undefined"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("t.js", c.source), c.expected) << c.source;
}

// JScript writes a member that takes arguments by assigning to its call, "d.Item(k) = v"; other
// calls are no place to assign to.
TEST_F(WScriptFromShell, JScriptAssignsToAnItemThroughItsCall)
{
  EXPECT_EQ(
      Run("t.js",
          "var d = new ActiveXObject(\"Scripting.Dictionary\");\nd.Add(\"a\", 1);\nd.Item(\"a\") = 10;\n"
          "d.Item(\"b\") = \"two\";\nd(\"c\") = 3;\nd.Item(\"a\") += 5;\nd.Key(\"b\") = \"B\";\n"
          "WScript.Echo(d.Count, d.Item(\"a\"), d.Item(\"B\"), d(\"c\"), d.Exists(\"b\"));\n"
          "var s = \"x(1) = 2\"; // d(\"z\") = 0\nWScript.Echo(s, /\\(\\) = /.test(\"f() = 1\"), d.Exists(\"z\"));\n"
          "try { Math.max(1) = 2; } catch (e) { WScript.Echo(e.description, e.number == 0x800A138B - 0x100000000); }\n"
          "var fso = new ActiveXObject(\"Scripting.FileSystemObject\");\n"
          "fso.CreateTextFile(\"q.txt\").Close();\nvar f = fso.GetFile(\"q.txt\");\n"
          "WScript.Echo(f == fso.GetAbsolutePathName(\"q.txt\"), \"<\" + f.Name + \">\");"),
      "3 15 two 3 false\nx(1) = 2 true false\nCannot assign to a function result true\ntrue <q.txt>");
}

}  // namespace
