/*
 * Converts between Windows-1252 bytes and QString by way of one table for 0x80 to 0x9F, indexed by
 * byte in one direction and searched by character in the other.
 */
#include "platform/ansi_text.h"

namespace quorra {
namespace {

// Characters of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToAnsiChar(char16_t c)
{
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // The index found gives the byte: 0x2026 stands at index 5 and becomes 0x85.
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

QString AnsiToQString(std::string_view text)
{
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char ch : text) {
    // A plain char may be signed; without the cast, bytes from 0x80 up would be negative and miss
    // the table range. Byte 0x96 reads entry 22, 0x2013.
    const auto b = static_cast<unsigned char>(ch);
    out.append(QChar(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b)));
  }
  return out;
}

QString SymbolLeadToQString(std::string_view text)
{
  QString out = AnsiToQString(text);
  // Both codes lie above 0x9F, so the conversion has left them at their byte values.
  if (!out.isEmpty() && out[0] == QChar(0xE5))
    out[0] = QChar(0x2211);
  else if (!out.isEmpty() && out[0] == QChar(0xF2))
    out[0] = QChar(0x222B);
  return out;
}

std::string QStringToAnsi(const QString& text)
{
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;  // one '?' per character
    // A surrogate without its partner also gives one '?'.
    out += c.isSurrogate() ? '?' : ToAnsiChar(c.unicode());
  }
  return out;
}

}  // namespace quorra
