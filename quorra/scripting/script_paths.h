#pragma once
// Paths as scripts give them. Scripts written for Windows pass "C:\...\name.stp" and look for
// "*.STP": backslashes become slashes, a drive path is looked for below the data folder and the
// program folder by its trailing parts, and every existing part is found without regard to letter
// case. Paths are held in strings of any length.
#include <string>
#include <vector>

namespace quorra::automation {

// The path this system uses for `path`; empty when a drive path leads nowhere below the two
// folders. A new file (its folder found) is translated too, so scripts can save.
std::string TranslateScriptPath(const std::string& path);

// The names of the files in `folder` whose extension is `extension` (any letter case), in name
// order; "*" or an empty extension matches every file.
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& extension);

}  // namespace quorra::automation
