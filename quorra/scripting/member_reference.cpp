/*
 * Turns the member table into a help page for script writers. Each table entry is paired with its
 * handler through the dispatch id, so a line shows both the declared signature and whether this
 * program serves it. The page builder sorts the members by name, formats and escapes one line for
 * each, and the writer puts the finished text into a file.
 */
#include "scripting/member_reference.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_stream.h"
#include "scripting/automation_object.h"

namespace quorra::automation {

namespace {

// A result of '-' has no case here and would give "?", so MemberReferenceLine tests for it before
// asking.
const char* TypeName(char type)
{
  switch (type) {
    case 'h':
      return "Short";
    case 'l':
      return "Long";
    case 'f':
      return "Single";
    case 'b':
      return "Boolean";
    case 's':
      return "String";
    case 'v':
      return "[Variant]";
    case 'V':
      return "Variant ByRef";
    case 'L':
      return "Long ByRef";
    default:
      return "?";
  }
}

const char* PropertyAccess(const MemberHandler* h)
{
  // A handler that has only a call counts as not served, because a property needs a getter or a
  // setter.
  if (!h || (!h->get && !h->put)) return " (not served by this program)";
  if (h->get && h->put) return " (read and write)";
  return h->get ? " (read only)" : " (write only)";
}

// One pass over the original characters keeps the ampersand of an inserted entity from being
// escaped again.
std::string HtmlEscaped(const std::string& text)
{
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string MemberReferenceLine(const MemberInfo& member)
{
  const MemberHandler* handler = HandlerOf(member.id);
  std::string line = member.name;
  if (member.property) return line + " As " + TypeName(member.result) + PropertyAccess(handler);
  line += '(';
  // The letters end at the terminating zero, and a comma precedes all but the first: "hV" gives
  // "(Short, Variant ByRef)", an empty list "()".
  for (const char* a = member.args; *a; ++a) {
    if (a != member.args) line += ", ";
    line += TypeName(*a);
  }
  line += ')';
  if (member.result != '-') line += std::string(" As ") + TypeName(member.result);
  if (!handler || !handler->call) line += " (not served by this program)";
  return line;
}

std::string MemberReferencePage()
{
  // Sorting pointers leaves the table itself in dispatch id order.
  std::vector<const MemberInfo*> members;
  for (const MemberInfo& m : MemberTable()) members.push_back(&m);
  std::sort(members.begin(), members.end(),
            [](const MemberInfo* a, const MemberInfo* b) { return strcasecmp(a->name, b->name) < 0; });
  std::string page =
      "<html><head><meta charset=\"utf-8\"><title>Help Methods &amp; Properties</title></head><body>\n"
      "<h2>Methods and properties of the automation object \"Tarvix\"</h2>\n"
      "<p>A script reaches the running program with <code>Set t = CreateObject(\"Tarvix\")</code> "
      "(VBScript) or <code>var t = new ActiveXObject(\"Tarvix\")</code> (JScript) and then calls the "
      "members below, for example <code>t.StartSPMScan</code>. Names are found without regard to case; "
      "a name that is not listed answers error 438.</p>\n"
      "<p>Types: Short (16-bit), Long (32-bit), Single (floating point), Boolean, String, Variant; "
      "ByRef marks an argument the member writes into the script's variable; an argument in brackets "
      "may be left out at the end.</p>\n<pre>\n";
  // Escaping is applied to the member lines alone, since the surrounding page text is already
  // markup.
  for (const MemberInfo* m : members) page += HtmlEscaped(MemberReferenceLine(*m)) + "\n";
  page += "</pre>\n</body></html>\n";
  return page;
}

bool WriteMemberReference(const std::string& path)
{
  return WriteFileChecked(path, MemberReferencePage(), false);
}

}  // namespace quorra::automation
