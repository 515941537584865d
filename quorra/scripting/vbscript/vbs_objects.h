#pragma once
// The objects scripts create for themselves whatever the host: "Scripting.Dictionary" and
// "Scripting.FileSystemObject" with its files, folders and text streams. The ".vbs" and ".js"
// engines both hand them out.
#include <memory>
#include <string>
#include <vector>

#include "scripting/vbscript/vbs_value.h"

namespace quorra::vbs {

// The object for `progId` (in any letter case); null for the ids these are not.
std::shared_ptr<ScriptObject> CreateStandardObject(const std::string& progId);

// WScript.Arguments: every argument by position (Item, Count, Length), and those written
// "/name:value" or "/name" by name (Named) apart from the rest (Unnamed).
std::shared_ptr<ScriptObject> MakeArgumentsObject(const std::vector<std::string>& arguments);

// Where GetSpecialFolder points: 0 the system's shared files, 1 its programs, 2 the temporary folder.
std::string SpecialFolderPath(int which);

}  // namespace quorra::vbs
