#pragma once
// The reference a script writer reads: every member of the automation object with its arguments
// and result, one line each, made from the member table and the handlers that serve it, so that
// it lists exactly what a script can call in this program.
#include <string>

#include "scripting/member_table.h"

namespace quorra::automation {

// Its file in the program folder, delivered with the folder and written again when the Script
// Editor opens it.
inline constexpr const char* kMemberReferenceFile = "Tarvix5VBS.htm";

// The member's line: "AccessFrameTool(Short, Variant ByRef, ...) As Short" for a method (no "As"
// without a result; an argument that may be left out in brackets), "TipBias As Single (read and
// write)" for a property; a member this program does not serve says so.
std::string MemberReferenceLine(const MemberInfo& member);
// The page: how a script reaches the object, then the lines ordered by name.
std::string MemberReferencePage();
// Writes the page to `path`; false when it cannot be written whole.
bool WriteMemberReference(const std::string& path);

}  // namespace quorra::automation
