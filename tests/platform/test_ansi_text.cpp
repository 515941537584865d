/*
 * Pins the conversion between single-byte code page text and QString in both directions, including
 * what replaces a character the page lacks.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/ansi_text.h"

namespace {

TEST(AnsiText, CodePageCharactersBothWays)
{
  struct Case {
    const char* ansi;
    const char16_t* unicode;
  };
  const Case cases[] = {
      {"Scan 5.3", u"Scan 5.3"},
      {"\x80 \x85 \x99", u"\u20AC \u2026 \u2122"},
      {"\xC5ngstr\xF6m \xB5m \xB0", u"\u00C5ngstr\u00F6m \u00B5m \u00B0"},
      {"\x8A\x9F", u"\u0160\u0178"},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.unicode);
    EXPECT_EQ(quorra::AnsiToQString(c.ansi), text) << c.ansi;
    EXPECT_EQ(quorra::QStringToAnsi(text), c.ansi) << c.ansi;
  }
}

TEST(AnsiText, EveryByteSurvivesARoundTrip)
{
  std::string all;
  // Zero is left out. The round trip holds only if no two bytes share a character.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(quorra::QStringToAnsi(quorra::AnsiToQString(all)), all);
}

TEST(AnsiText, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
  // U+1F600 takes two UTF-16 units, yet one question mark is expected.
  EXPECT_EQ(quorra::QStringToAnsi(QString::fromUtf16(u"a\u4E2Db\U0001F600c")), "a?b?c");
}

}  // namespace
