/*
 * Pins the text that FormatC and FormatCInto write and the values that ScanC, LeadingIntC and
 * LeadingDoubleC read. Exponents carry at least three digits, where glibc's printf writes two. The
 * tables hold finished strings, so a failure shows both texts but not the format. The last test
 * changes the locale of the whole process and has to put it back for tests that run later.
 */
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/cformat.h"

using quorra::FormatC;
using quorra::ScanC;

namespace {

TEST(FormatC, ExponentFormsCarryThreeDigits)
{
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string got;
    const char* want;
  };
  // Widths count the longer exponent: 1.500e+000 has ten characters, so %12.3e adds two spaces.
  // With the default precision of six, %g keeps 100000 (exponent 5) plain but turns 1000000
  // (exponent 6) into 1e+006. Infinity is padded with spaces even under the 0 flag.
  const Case cases[] = {
      {FormatC("%e", 150.0), "1.500000e+002"},
      {FormatC("%E", 150.0), "1.500000E+002"},
      {FormatC("%g", 1000000.0), "1e+006"},
      {FormatC("%g", 100000.0), "100000"},
      {FormatC("%G", 0.00001), "1E-005"},
      {FormatC("%g", 0.5), "0.5"},
      {FormatC("%g", 123456.0), "123456"},
      {FormatC("%0.3e", 2000000.0), "2.000e+006"},
      {FormatC("%0.0e", 123456.0), "1e+005"},
      {FormatC("%0.1e", -0.00005), "-5.0e-005"},
      {FormatC("%e", 1e-300), "1.000000e-300"},
      {FormatC("%+e", 0.0), "+0.000000e+000"},
      {FormatC("%12.3e|", 1.5), "  1.500e+000|"},
      {FormatC("%-12.3e|", 1.5), "1.500e+000  |"},
      {FormatC("%012.3e", -1.5), "-01.500e+000"},
      {FormatC("% .2e", 1.5), " 1.50e+000"},
      {FormatC("%*.*e", 11, 1, 2.5), "   2.5e+000"},
      {FormatC("%Le", 150.0L), "1.500000e+002"},
      {FormatC("%010e", inf), "       inf"},
      {FormatC("%e", -inf), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatC, OtherConversionsAsTheCLibrary)
{
  struct Case {
    std::string got;
    const char* want;
  };
  // Filled by %n while the table is built; -1 would show that nothing was stored.
  int counted = -1;
  // 2.25 is exact in binary, so %07.1f meets a true tie and rounds to the even digit, 00002.2.
  const Case cases[] = {
      {FormatC("%f", 1.5), "1.500000"},
      {FormatC("%0.1f %0.2f %0.3f", 5000.0, 50.0, 5.0), "5000.0 50.00 5.000"},
      {FormatC("%8.2f|%07.1f", -3.14159, 2.25), "   -3.14|00002.2"},
      {FormatC("%i|%d|%2i|%8i", -7, 42, 3, 12345), "-7|42| 3|   12345"},
      {FormatC("%02d:%02d:%02d %02d.%02d.%04d", 9, 5, 0, 1, 2, 2024), "09:05:00 01.02.2024"},
      {FormatC("%3.3d", 7), "007"},
      {FormatC("%x %X %lx %llx", 255u, 0xabcu, 0x1234abcdUL, 0x123456789abULL), "ff ABC 1234abcd 123456789ab"},
      {FormatC("%s%c%s", "ControllerType", ' ', "x"), "ControllerType x"},
      {FormatC("%-6s|%5s", "ab", "cd"), "ab    |   cd"},
      {FormatC("%*d|%-*d|", 4, 1, 3, 2), "   1|2  |"},
      {FormatC("100%% %u", 5u), "100% 5"},
      {FormatC("%lf", 0.25), "0.250000"},
      {FormatC("ab%ncd", &counted), "abcd"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  const std::string longText(300, 'x');
  EXPECT_EQ(FormatC("<%s>", longText.c_str()), "<" + longText + ">");
  EXPECT_EQ(counted, 2);
}

TEST(FormatC, FixedBufferIsCutAndTerminated)
{
  char text[6] = "?????";
  // The result is the full length, 13 for 1.500000e+000, not the five characters that fit before
  // the terminator.
  EXPECT_EQ(quorra::FormatCInto(text, sizeof text, "%e", 1.5), 13);
  EXPECT_STREQ(text, "1.500");
  // Without a fresh terminator the earlier text would show through as 42500.
  EXPECT_EQ(quorra::FormatCInto(text, sizeof text, "%i", 42), 2);
  EXPECT_STREQ(text, "42");
}

TEST(ScanC, ScansTheSystemsFormats)
{
  float f = 0;
  double d = 0;
  int a = 0, b = 0, c = 0;
  unsigned x = 0;
  char text[32] = {};
  char letter = 0;
  EXPECT_EQ(ScanC("1.5e+002", "%f", &f), 1);
  EXPECT_FLOAT_EQ(f, 150.0f);
  EXPECT_EQ(ScanC("  -0.25", "%lf", &d), 1);
  EXPECT_DOUBLE_EQ(d, -0.25);
  EXPECT_EQ(ScanC("3 -4 5", "%i %i %i", &a, &b, &c), 3);
  // One check for three results: 300 - 40 + 5 = 265.
  EXPECT_EQ(a * 100 + b * 10 + c, 265);
  EXPECT_EQ(ScanC("1a2B", "%x", &x), 1);
  EXPECT_EQ(x, 0x1a2Bu);
  EXPECT_EQ(ScanC("two words here\nnext", "%[^\n]", text), 1);
  EXPECT_STREQ(text, "two words here");
  EXPECT_EQ(ScanC("M", "%c", &letter), 1);
  EXPECT_EQ(letter, 'M');
  // Text that does not match gives 0, but input that ends before the first conversion gives EOF,
  // which is not zero either.
  EXPECT_EQ(ScanC("abc", "%f", &f), 0);
  EXPECT_EQ(ScanC("", "%f", &f), EOF);
}

TEST(LeadingNumbers, AsAtoiAndAtof)
{
  struct IntCase {
    const char* text;
    int32_t want;
  };
  // Values out of range stop at the int32_t limits instead of wrapping, and text without leading
  // digits gives 0.
  const IntCase ints[] = {{"305", 305},
                          {"  -12abc", -12},
                          {"+7", 7},
                          {"abc", 0},
                          {"", 0},
                          {"99999999999", INT32_MAX},
                          {"-99999999999", INT32_MIN},
                          {"12.9", 12}};
  for (const auto& c : ints) EXPECT_EQ(quorra::LeadingIntC(c.text), c.want) << c.text;
  struct DoubleCase {
    const char* text;
    double want;
  };
  const DoubleCase doubles[] = {{"1.5", 1.5}, {" -2.5e+002 x", -250.0}, {"x1", 0.0}, {"", 0.0}};
  for (const auto& c : doubles) EXPECT_DOUBLE_EQ(quorra::LeadingDoubleC(c.text), c.want) << c.text;
}

// Qt installs the user's locale; a German one writes decimal commas through printf. The
// formatter and scanner must not follow it.
TEST(CLocaleNumbers, IgnoreTheProcessLocale)
{
  const std::string dir = ::testing::TempDir() + "cformat_locale";
  const std::string make =
      "mkdir -p " + dir + " && localedef -c -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  // localedef reports warnings through its exit code; what counts is whether the locale loads.
  [[maybe_unused]] const int made = std::system(make.c_str());
  // glibc reads LOCPATH when setlocale loads a locale, so it must be set first.
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale source on this machine";
  char probe[16];
  // Without a comma here, the checks below would pass even for code that follows the locale.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // the locale really is in force

  EXPECT_EQ(FormatC("%f %e %g", 1.5, 1.5, 0.25), "1.500000 1.500000e+000 0.25");
  float f = 0;
  // A scanner using the decimal comma would stop at the point and store 2.
  EXPECT_EQ(ScanC("2.75", "%f", &f), 1);
  EXPECT_FLOAT_EQ(f, 2.75f);
  EXPECT_DOUBLE_EQ(quorra::LeadingDoubleC("2.75"), 2.75);
  // The checks above are EXPECT, not ASSERT, so a failure still reaches this reset.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
