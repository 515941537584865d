/*
 * Converts between the interpreter's strings, which keep each UTF-16 unit as a UTF-8 sequence of
 * its own, and unit arrays, standard UTF-8 and code-page bytes, and also folds and orders text.
 * ToCodePage, FromUtf8, ToUtf8 and the compare first split their input with Units, which rests on
 * DecodeAt; the way back goes through AppendCodePoint. Both of those let surrogates pass, so a
 * lone one survives a round trip through units. ToUtf8 is the place where a pair is joined into
 * one character again.
 */
#include "scripting/vbscript/vbs_text.h"

#include <algorithm>
#include <cstdint>

#include <QChar>
#include <QString>

namespace quorra::vbs {
namespace {

// The characters of the code page's bytes 0x80-0x9F; the five it leaves unassigned keep their
// control characters, so every byte reads and writes back as itself.
constexpr char16_t kHighBytes[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsContinuation(unsigned char b)
{
  return (b & 0xC0) == 0x80;
}

// The next code point of UTF-8 at `i` (surrogates allowed), or -1 for a byte that begins none;
// `length` is how many bytes it takes.
int32_t DecodeAt(std::string_view s, size_t i, size_t& length)
{
  // The caller must pass i < s.size(). On failure `length` stays 1, so a loop that adds it steps
  // over just the bad byte and tries the next one afresh.
  const auto b = static_cast<unsigned char>(s[i]);
  length = 1;
  if (b < 0x80) return b;
  size_t extra = 0;
  int32_t cp = 0, least = 0;
  if ((b & 0xE0) == 0xC0)
    extra = 1, cp = b & 0x1F, least = 0x80;
  else if ((b & 0xF0) == 0xE0)
    extra = 2, cp = b & 0x0F, least = 0x800;
  else if ((b & 0xF8) == 0xF0)
    extra = 3, cp = b & 0x07, least = 0x10000;
  else
    return -1;
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + extra >= s.size()) return -1;
  for (size_t k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (!IsContinuation(c)) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  // `least` refuses overlong forms: C0 80 has the shape of two bytes but gives 0, below 0x80, so
  // it is not taken for a character.
  if (cp < least || cp > 0x10FFFF) return -1;
  length = extra + 1;
  return cp;
}

// Writes the shortest form and does not test for surrogates: 0xD83D comes out as the three bytes
// ED A0 BD. AppendUnit depends on this, while ToUtf8 has to filter surrogates before calling.
void AppendCodePoint(std::string& out, uint32_t cp)
{
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

bool IsHighSurrogate(char16_t u)
{
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u)
{
  return u >= 0xDC00 && u <= 0xDFFF;
}

// The letter an accented letter is made from (its canonical decomposition's first character), and
// the letters the decompositions leave out.
char16_t BaseLetter(char16_t lower)
{
  switch (lower) {
    case 0x00F8:
      return u'o';  // o with stroke
    case 0x00F0:    // eth
    case 0x0111:
      return u'd';  // d with stroke
    case 0x0142:
      return u'l';  // l with stroke
    case 0x0127:
      return u'h';  // h with stroke
    default:
      break;
  }
  QChar c(lower);
  // One step may leave a letter that still carries a mark: U+1EBF gives U+00EA, which gives "e".
  // The limit of four steps bounds the loop.
  for (int depth = 0; depth < 4 && c.decompositionTag() == QChar::Canonical; ++depth) {
    const QString parts = c.decomposition();
    if (parts.isEmpty()) break;
    c = parts.at(0);
  }
  return LowerUnit(c.unicode());
}

// `primary` ranks a unit by kind and base letter; `secondary` is the lower-case unit itself and
// separates units whose primaries tie.
struct Weight {
  uint32_t primary;
  char16_t secondary;
};
Weight WeightOf(char16_t unit)
{
  const char16_t lower = LowerUnit(unit);
  const QChar c(lower);
  // The offsets keep the three kinds apart: a symbol's primary is at most 0xFFFF, digits start at
  // 0x10000 and letters at 0x20000.
  if (c.isLetter()) return {0x20000u + BaseLetter(lower), lower};
  if (c.isDigit()) return {0x10000u + uint32_t(c.digitValue()), lower};
  return {lower, lower};
}

}  // namespace

std::u16string Units(std::string_view text)
{
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    const int32_t cp = DecodeAt(text, i, length);
    if (cp < 0) {
      out += UnitOfByte(static_cast<unsigned char>(text[i]));
    } else if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600; its upper bits give 0xD83D and its low ten bits 0xDE00.
      out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += char16_t(cp);
    }
    i += length;
  }
  return out;
}

void AppendUnit(std::string& text, char16_t unit)
{
  AppendCodePoint(text, unit);
}

std::string FromUnits(std::u16string_view units)
{
  std::string out;
  out.reserve(units.size());
  for (char16_t u : units) AppendUnit(out, u);
  return out;
}

// Each unit is one UTF-8 sequence of one to three bytes (FromUnits makes no longer ones): it
// begins at every byte that does not continue one.
size_t UnitCount(std::string_view text)
{
  return size_t(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(static_cast<unsigned char>(c)); }));
}

size_t OffsetOfUnit(std::string_view text, size_t index)
{
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
    // Counts down at each unit's first byte. For "ab", index 2 reaches 0 only after the loop,
    // which gives the size; index 3 ends at 1, which gives npos.
    if (index-- == 0) return i;
  }
  return index == 0 ? text.size() : std::string_view::npos;
}

// Walks back from the end, so the cost depends on `count` and not on the whole text. A count
// beyond the number of units gives 0, and a count of 0 gives the size.
size_t OffsetOfLastUnits(std::string_view text, size_t count)
{
  size_t i = text.size();
  while (count > 0 && i > 0) {
    --i;
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) --count;
  }
  return i;
}

char16_t UnitOfByte(unsigned char byte)
{
  return byte >= 0x80 && byte < 0xA0 ? kHighBytes[byte - 0x80] : char16_t(byte);
}

int ByteOfUnit(char16_t unit)
{
  // These units equal their own byte. The rest must be searched for: 0x20AC is found at place 0
  // and gives 0x80, while unit 0x80 itself is not in the table and gives -1.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  const auto* at = std::find(std::begin(kHighBytes), std::end(kHighBytes), unit);
  return at == std::end(kHighBytes) ? -1 : int(0x80 + (at - std::begin(kHighBytes)));
}

std::string FromCodePage(std::string_view bytes)
{
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) AppendUnit(out, UnitOfByte(static_cast<unsigned char>(b)));
  return out;
}

std::string ToCodePage(std::string_view text)
{
  std::string out;
  // A character beyond 16 bits arrives here as two surrogates, so it is written as two question
  // marks.
  for (char16_t u : Units(text)) {
    const int b = ByteOfUnit(u);
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

std::string FromUtf8(std::string_view utf8)
{
  return FromUnits(Units(utf8));
}

std::string ToUtf8(std::string_view text)
{
  const std::u16string units = Units(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // The bound on i + 1 comes first so that a high surrogate at the very end counts as a lone
    // one.
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      AppendCodePoint(out, 0x10000u + ((uint32_t(u) - 0xD800u) << 10) + (uint32_t(units[i + 1]) - 0xDC00u));
      ++i;
    } else {
      AppendCodePoint(out, IsHighSurrogate(u) || IsLowSurrogate(u) ? 0xFFFDu : u);
    }
  }
  return out;
}

bool IsUtf8Text(std::string_view bytes)
{
  bool beyondAscii = false;
  for (size_t i = 0; i < bytes.size();) {
    size_t length = 1;
    const int32_t cp = DecodeAt(bytes, i, length);
    // DecodeAt accepts encoded surrogates because the interpreter's strings hold them, but
    // standard UTF-8 forbids them, so they are ruled out here.
    if (cp < 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    beyondAscii = beyondAscii || cp >= 0x80;
    i += length;
  }
  return beyondAscii;
}

// Maps one unit to one unit, so a change of case never changes a string's length in units.
char16_t UpperUnit(char16_t unit)
{
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? char16_t(unit - 0x20) : unit;
  return QChar(unit).toUpper().unicode();
}

char16_t LowerUnit(char16_t unit)
{
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit;
  return QChar(unit).toLower().unicode();
}

std::u16string Folded(std::u16string units)
{
  for (char16_t& u : units) u = LowerUnit(u);
  return units;
}

// Goes over the texts twice, so an accent counts only when base letters and lengths agree: "é"
// sorts before "eb" because the first pass ties on "e" and the length decides, while "é" against
// "e" is settled by the second pass and gives 1.
int CollateText(std::string_view a, std::string_view b)
{
  const std::u16string x = Units(a), y = Units(b);
  const size_t n = std::min(x.size(), y.size());
  auto sign = [](auto p, auto q) { return p < q ? -1 : (p > q ? 1 : 0); };
  for (size_t i = 0; i < n; ++i) {
    if (const int r = sign(WeightOf(x[i]).primary, WeightOf(y[i]).primary)) return r;
  }
  if (x.size() != y.size()) return sign(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    if (const int r = sign(WeightOf(x[i]).secondary, WeightOf(y[i]).secondary)) return r;
  }
  return 0;
}

}  // namespace quorra::vbs
