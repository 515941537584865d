#pragma once
// Colour files (".col" in "Colors/" below the program folder) and the colour table of the display:
// the default table of a first start, reading and writing a file, loading the file the preferences
// name, and the palette of the display bitmap that must always equal the table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorra {

// The bytes of a colour file holding the current table and its name.
std::vector<uint8_t> ColorFileBytes();

// Grey levels (entry i = i, i, i) for 2 .. 242, black for 0 and 1, the fixed colours, then the
// palette of g_displayBitmapInfo (when allocated).
void InitDefaultColorTable();

// Reads "Colors/<fileName>.col" into entries 0 .. 242 (the fixed colours stay) and the table's
// name, and keeps a copy of the entries for restoring. 1 when read; 0 when the file cannot be
// opened (unless quiet: "<path> not found") or is cut short (unless quiet: "<path> damaged"), the
// table then unchanged. The caller updates the palette.
int LoadColorTable(const char* fileName, int quiet);

// Writes the table (all 256 entries) as "Colors/<fileName>.col" through the checked write. 1 when
// written; 0 for a name that is not a plain file name or a file that cannot be written (no
// message; `failure`, when given, then names the file and the system's reason, WriteFailureText;
// the file that was there stays as it was).
int SaveColorTable(const char* fileName, std::string* failure = nullptr);
// Writes the table (all 256 entries) to exactly `path`, through the checked write; 1 when written,
// else 0 with `failure` as for SaveColorTable.
int WriteColorFile(const std::string& path, std::string* failure = nullptr);

// The fixed colours, then all 256 entries into the palette of g_displayBitmapInfo.
void UpdatePalette();

// Loads the colour file the preferences name (g_settingsFileNames.colorTable) quietly. When it is
// missing and `quiet` is 0, the chooser in its colour-file mode offers the files of "Colors/"; the
// chosen one becomes the colour file in use. On success the palette is updated and 1 returned;
// 0 when nothing was loaded (the table then unchanged).
int LoadCurrentColorTable(int quiet);

}  // namespace quorra
