/*
 * Turns the colour table into the bytes of a ".col" file and back, and passes the table on to the
 * display palette. A file is two text lines, then 768 raw bytes holding all reds, all greens and
 * all blues, then a closing text line. Loading parses the whole file in memory and changes the
 * shared table, its name and its backup only once the data proves long enough. Loading does not
 * touch the palette, so UpdatePalette has to follow for the new colours to show.
 */
#include "display/color_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/work_blocks.h"
#include "data/color_table.h"
#include "data/environment_chooser.h"
#include "data/keyword_line.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "display/color_editing.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

constexpr char kNameKey[] = "clut_name     ";
constexpr char kTableKey[] = "color_table   ";
constexpr char kLastKey[] = "last_entry    ";
constexpr size_t kDataSize = 3 * 256;

std::string ColorFilePath(const char* fileName)
{
  return ProgramFilePath("Colors/", std::string(fileName) + ".col");
}

// Up to 79 characters of the next line, its line feed included when it fits; empty at the end.
std::string NextLine(const std::vector<uint8_t>& bytes, size_t& pos)
{
  // A longer line comes back in pieces of 79, and the caller tests each piece for a key as if it
  // were a line.
  const size_t start = pos;
  while (pos < bytes.size() && pos - start < 79) {
    if (bytes[pos++] == '\n') break;
  }
  return std::string(bytes.begin() + start, bytes.begin() + pos);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
  // True means only that the file opened: an empty one gives no bytes, which LoadColorTable then
  // reports as damaged.
  FileStream file(path, "rb");
  if (!file.IsOpen()) return false;
  uint8_t chunk[4096];
  size_t n;
  while ((n = file.Read(chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  return true;
}

}  // namespace

std::vector<uint8_t> ColorFileBytes()
{
  // The bounded length also copes with a name that fills its field without a terminating null.
  const std::string name(g_colorTableName, strnlen(g_colorTableName, sizeof g_colorTableName));
  const std::string head = std::string(kNameKey) + name + "\n" + kTableKey + "256\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (const ColorTableEntry& e : g_colorTable) bytes.push_back(e.red);
  for (const ColorTableEntry& e : g_colorTable) bytes.push_back(e.green);
  for (const ColorTableEntry& e : g_colorTable) bytes.push_back(e.blue);
  const std::string tail = std::string(kLastKey) + "\n";
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

void InitDefaultColorTable()
{
  g_colorTable[0] = g_colorTable[1] = {0, 0, 0};
  // Each grey level equals its index, so entry 100 becomes {100, 100, 100}.
  for (int i = 2; i <= 242; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    g_colorTable[i] = {v, v, v};
  }
  SetFixedColors();
  CopyColorTableToPalette(g_displayBitmapInfo);
}

int LoadColorTable(const char* fileName, int quiet)
{
  // A name that reaches another folder is treated as a missing file.
  const std::string path = ColorFilePath(fileName ? fileName : "");
  std::vector<uint8_t> bytes;
  if (!fileName || !IsPlainName(fileName) || !ReadWholeFile(path, bytes)) {
    if (!quiet) ShowWarning(nullptr, (path + " not found").c_str());
    return 0;
  }
  // The name is collected in a copy, so a damaged file leaves the current one alone; a file
  // without a name line keeps it too.
  char name[12];
  std::memcpy(name, g_colorTableName, sizeof name);
  size_t pos = 0;
  bool tableFound = false;
  while (pos < bytes.size()) {
    const std::string line = NextLine(bytes, pos);
    if (line.compare(0, kKeyLength, kNameKey) == 0) {
      size_t n = 0;
      while (kKeyLength + n < line.size() && static_cast<unsigned char>(line[kKeyLength + n]) >= 32) ++n;
      // Eleven characters at most, so the zeroed field of 12 keeps its terminating null.
      n = std::min<size_t>(n, 11);
      std::memset(name, 0, sizeof name);
      std::memcpy(name, line.data() + kKeyLength, n);
    } else if (line.compare(0, kKeyLength, kTableKey) == 0) {
      // The count after the key is not read; `pos` now stands on the first red byte.
      tableFound = true;
      break;
    }
  }
  if (!tableFound || bytes.size() - pos < kDataSize) {
    if (!quiet) ShowWarning(nullptr, (path + " damaged").c_str());
    return 0;
  }
  const uint8_t* data = bytes.data() + pos;
  // Entry 10 takes bytes 10, 266 and 522. Entries from 243 up keep their present values, whatever
  // the file holds.
  for (int i = 0; i < 243; ++i) g_colorTable[i] = {data[i], data[256 + i], data[512 + i]};
  std::memcpy(g_colorTableName, name, sizeof name);
  // RestoreColorTable copies this back when edits are discarded.
  std::copy(std::begin(g_colorTable), std::end(g_colorTable), g_colorTableBackup);
  // The table is the one loaded: no edit of an earlier one is left to undo or to keep.
  g_colorTableChanged = 0;
  return 1;
}

int SaveColorTable(const char* fileName, std::string* failure)
{
  // A refused name returns 0 with `failure` left untouched.
  if (!fileName || !IsPlainName(fileName)) return 0;
  return WriteColorFile(ColorFilePath(fileName), failure);
}

int WriteColorFile(const std::string& path, std::string* failure)
{
  const std::vector<uint8_t> bytes = ColorFileBytes();
  std::string reason;
  if (WriteFileChecked(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false,
                       &reason))
    return 1;
  if (failure) *failure = WriteFailureText(path, reason);
  return 0;
}

void UpdatePalette()
{
  SetFixedColors();
  CopyColorTableToPalette(g_displayBitmapInfo);
}

int LoadCurrentColorTable(int quiet)
{
  // Points into the settings, so the second load below sees the name the chooser stored.
  char* fileName = g_settingsFileNames.colorTable;
  // Loaded without a warning, because the chooser takes its place when `quiet` is 0.
  if (!LoadColorTable(fileName, 1)) {
    if (quiet) return 0;
    const EnvironmentChoice choice = RunEnvironmentChooser(kChooseMissingColors);
    if (choice.chosenName.empty()) return 0;
    CopyField(g_settingsFileNames.colorTable, choice.chosenName.c_str());
    if (!LoadColorTable(fileName, 1)) return 0;
  }
  UpdatePalette();
  return 1;
}

}  // namespace quorra
