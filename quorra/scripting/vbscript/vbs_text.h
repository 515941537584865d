#pragma once
// The characters of the interpreter's strings. A string is a sequence of UTF-16 code units, as the
// language has it (Len counts units, ChrW makes any of them); a std::string holds each unit in its
// UTF-8 form, one to three bytes, a lone surrogate too. Text that is plain ASCII is the same in
// both. Chr, Asc and the 8-bit text files use the Western code page, whose 256 bytes each stand for
// one character.
#include <string>
#include <string_view>

namespace quorra::vbs {

std::u16string Units(std::string_view text);
std::string FromUnits(std::u16string_view units);
void AppendUnit(std::string& text, char16_t unit);
// How many units a string holds (what Len gives); the byte where its unit `index` begins (its
// size for the index just past its last unit, npos beyond); where its last `count` units begin.
size_t UnitCount(std::string_view text);
size_t OffsetOfUnit(std::string_view text, size_t index);
size_t OffsetOfLastUnits(std::string_view text, size_t count);

// The code page: the character a byte stands for, and the byte of a character (-1 for none).
char16_t UnitOfByte(unsigned char byte);
int ByteOfUnit(char16_t unit);
// 8-bit text read in the code page; text written in it, "?" for a character it lacks.
std::string FromCodePage(std::string_view bytes);
std::string ToCodePage(std::string_view text);

// UTF-8 (a terminal's, a file name's) and the strings: a character beyond the 16-bit units becomes
// its surrogate pair; a byte that is no UTF-8 is read in the code page. Back out, a lone surrogate
// is written as the replacement character.
std::string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::string_view text);
// Whether `bytes` is UTF-8 with at least one character beyond ASCII (a text saved as UTF-8).
bool IsUtf8Text(std::string_view bytes);

// The cases of a unit, and the one folding of every text compare that finds or matches text.
char16_t UpperUnit(char16_t unit);
char16_t LowerUnit(char16_t unit);
std::u16string Folded(std::u16string units);
// The order of text compare: symbols, then digits, then letters by their base letter (an accented
// letter beside its plain one), case ignored; -1, 0 or 1. Zero exactly when the folded texts match.
int CollateText(std::string_view a, std::string_view b);

}  // namespace quorra::vbs
