// VBScript's named constants (colours, comparisons, dates, formats, message boxes, strings,
// tristates and variant types) with their documented values.
#include <map>

#include "scripting/vbscript/vbs_operators.h"

namespace quorra::vbs {

// Returns the constant stored under key, or null when there is none. The match is exact and every
// name in the table is lower case, so "vbcrlf" is found but "vbCrLf" is not; callers must fold
// case first. The pointer leads into a table owned by this function, so it must not be freed.
const Value* NamedConstant(const std::string& key)
{
  // The lambda runs once, on the first call, and C++ makes other threads wait until it finishes.
  // Nothing changes the map afterwards, so returned pointers stay valid until static destruction.
  static const std::map<std::string, Value> constants = [] {
    std::map<std::string, Value> c;
    // Colours keep red in the low byte: vbred is 255 and vbblue is 16711680. Message box options
    // combine by addition, so vbyesno + vbquestion + vbdefaultbutton2 is 4 + 32 + 256 = 292. The
    // cast on vbobjecterror gives the negative value -2147221504, as 0x80040000 is too large for a
    // positive int32_t.
    const std::pair<const char*, int32_t> numbers[] = {
        // Colours.
        {"vbblack", 0x000000},
        {"vbred", 0x0000FF},
        {"vbgreen", 0x00FF00},
        {"vbyellow", 0x00FFFF},
        {"vbblue", 0xFF0000},
        {"vbmagenta", 0xFF00FF},
        {"vbcyan", 0xFFFF00},
        {"vbwhite", 0xFFFFFF},
        // Comparisons.
        {"vbbinarycompare", 0},
        {"vbtextcompare", 1},
        // Days of the week and the first week of the year.
        {"vbsunday", 1},
        {"vbmonday", 2},
        {"vbtuesday", 3},
        {"vbwednesday", 4},
        {"vbthursday", 5},
        {"vbfriday", 6},
        {"vbsaturday", 7},
        {"vbusesystemdayofweek", 0},
        {"vbusesystem", 0},
        {"vbfirstjan1", 1},
        {"vbfirstfourdays", 2},
        {"vbfirstfullweek", 3},
        // Date formats.
        {"vbgeneraldate", 0},
        {"vblongdate", 1},
        {"vbshortdate", 2},
        {"vblongtime", 3},
        {"vbshorttime", 4},
        // Errors raised by objects start here.
        {"vbobjecterror", int32_t(0x80040000u)},
        // Message box buttons, icons, defaults, modality and answers.
        {"vbokonly", 0},
        {"vbokcancel", 1},
        {"vbabortretryignore", 2},
        {"vbyesnocancel", 3},
        {"vbyesno", 4},
        {"vbretrycancel", 5},
        {"vbcritical", 16},
        {"vbquestion", 32},
        {"vbexclamation", 48},
        {"vbinformation", 64},
        {"vbdefaultbutton1", 0},
        {"vbdefaultbutton2", 256},
        {"vbdefaultbutton3", 512},
        {"vbdefaultbutton4", 768},
        {"vbapplicationmodal", 0},
        {"vbsystemmodal", 4096},
        {"vbmsgboxhelpbutton", 16384},
        {"vbmsgboxsetforeground", 65536},
        {"vbmsgboxright", 524288},
        {"vbmsgboxrtlreading", 1048576},
        {"vbok", 1},
        {"vbcancel", 2},
        {"vbabort", 3},
        {"vbretry", 4},
        {"vbignore", 5},
        {"vbyes", 6},
        {"vbno", 7},
        // Tristates.
        {"vbusedefault", -2},
        {"vbtrue", -1},
        {"vbfalse", 0},
        // Variant types.
        {"vbempty", 0},
        {"vbnull", 1},
        {"vbinteger", 2},
        {"vblong", 3},
        {"vbsingle", 4},
        {"vbdouble", 5},
        {"vbcurrency", 6},
        {"vbdate", 7},
        {"vbstring", 8},
        {"vbobject", 9},
        {"vberror", 10},
        {"vbboolean", 11},
        {"vbvariant", 12},
        {"vbdataobject", 13},
        {"vbdecimal", 14},
        {"vbbyte", 17},
        {"vbarray", 8192},
    };
    // Assigning through the index means a repeated name would silently replace the earlier entry.
    for (const auto& [name, value] : numbers) c[name] = Value::Long(value);
    const std::pair<const char*, const char*> texts[] = {
        {"vbcr", "\r"},  {"vblf", "\n"},       {"vbcrlf", "\r\n"},      {"vbnewline", "\r\n"},
        {"vbtab", "\t"}, {"vbformfeed", "\f"}, {"vbverticaltab", "\v"}, {"vbnullstring", ""},
    };
    for (const auto& [name, value] : texts) c[name] = Value::String(value);
    // The explicit length keeps the zero character; built from a plain C string, the text would
    // end before it.
    c["vbnullchar"] = Value::String(std::string(1, '\0'));
    return c;
  }();
  // A miss must not add an entry, so this uses find instead of indexing.
  const auto it = constants.find(key);
  return it == constants.end() ? nullptr : &it->second;
}

}  // namespace quorra::vbs
