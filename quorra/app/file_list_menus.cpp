/*
 * Builds the tool lists of the file-list menus from the folders below the program folder, and also
 * the toolbar layout paths and the plot profile lists. ListFolder reads and sorts a folder,
 * ListFolderFiles keeps the files with one extension, and AppendFiles turns those into tools with
 * consecutive ids. The menus are plain data taken from the disk and the global settings at the
 * time of the call, so a later change of either shows only after they are built again.
 */
#include "app/file_list_menus.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include <QDir>
#include <QFile>

#include "control/group_enable.h"
#include "data/buffer_banks.h"
#include "data/preference_sets.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "platform/file_stream.h"

namespace quorra {

// BuildPlotMenu sets end to first plus the number of names, so end is one past the last id and an
// empty list leaves it equal to first.
PlotMenuRange g_spsPlotMenuRange;
PlotMenuRange g_ecPlotMenuRange;

namespace {

constexpr int kShortListLength = 64;  // preference sets, scanners, desktops
constexpr int kLongListLength = 66;   // colour tables, scripts

// The order in which the settings files' file system lists a folder: names compared upper-cased,
// byte by byte, so "." and ".." come before letters and digits.
bool ListingOrder(const std::string& a, const std::string& b)
{
  // The casts matter: toupper is undefined for a negative char, which a non-ASCII byte becomes
  // where char is signed.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
  });
}

struct FolderEntry {
  std::string name;
  bool isFolder = false;
};

// Every entry of a folder below the program folder, "." and ".." included, in listing order.
std::vector<FolderEntry> ListFolder(const std::string& folder)
{
  std::vector<FolderEntry> entries;
  // The folder is appended without a separator, so "" lists the program folder itself and other
  // names must bring their own trailing slash.
  const QDir dir(QFile::decodeName(ResolvePathCase(std::string(g_programFolder) + folder).c_str()));
  // A missing folder counts as an empty one, which leaves a menu with its fixed tools only.
  if (!dir.exists()) return entries;
  const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Unsorted);
  for (const QFileInfo& info : infos)
    entries.push_back({QFile::encodeName(info.fileName()).toStdString(), info.isDir()});
  // Names that differ only in case compare equal, so their order among themselves is not defined.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return ListingOrder(a.name, b.name); });
  return entries;
}

bool SameName(const std::string& a, const char* b)
{
  return strcasecmp(a.c_str(), b) == 0;
}

// Cuts a dot and a three-letter extension: "tip.stm" gives "tip". A name of four characters or
// fewer gives an empty string.
std::string WithoutLastFour(const std::string& name)
{
  return name.size() > 4 ? name.substr(0, name.size() - 4) : "";
}

// Appends one tool per file, numbered on from the list's next id, the first file starting a group;
// stops at the list's last id.
void AppendFiles(FileListMenu& menu, int firstId, int length, const std::vector<std::string>& files, const char* name,
                 bool wholeName)
{
  // Counting the tools already listed lets several calls share one numbering and one limit: after
  // two .vbs files, the first .js file gets firstId + 2. Fixed tools stay out of the count only
  // while their ids lie below firstId.
  int listed = 0;
  for (const FileListTool& t : menu.tools)
    if (t.id >= firstId) ++listed;
  bool first = true;
  for (const std::string& file : files) {
    if (listed >= length) return;
    FileListTool tool;
    tool.id = firstId + listed++;
    tool.name = name;
    tool.caption = wholeName ? file : WithoutLastFour(file);
    tool.beginGroup = first;
    first = false;
    menu.tools.push_back(std::move(tool));
  }
}

FileListMenu PreferenceSetMenu()
{
  const bool live = g_viewOnly == 0;
  FileListMenu menu{"MEV", {}};
  menu.tools.push_back({35, "", "Save", false, false, live});
  menu.tools.push_back({34, "", "Save As...", false, false, true});
  const std::vector<FolderEntry> entries = ListFolder("Preferences/");
  int id = kPreferenceSetFirstId;
  // The id advances only for entries that are taken, so skipped files and dot folders leave no
  // gaps and do not use up the limit.
  for (std::size_t i = 0; i < entries.size() && id < kPreferenceSetFirstId + kShortListLength; ++i) {
    const FolderEntry& e = entries[i];
    if (!e.isFolder || e.name.empty() || e.name[0] == '.') continue;
    // Only a listing whose very first entry is a set starts a group; one that begins with "."
    // (as listings normally do) gives none.
    const bool veryFirst = i == 0;
    FileListTool tool;
    tool.id = id++;
    tool.name = veryFirst ? "ENV1" : "ENV";
    tool.caption = e.name;
    tool.beginGroup = veryFirst;
    tool.checked = live && SameName(e.name, g_settingsFileNames.preferenceSet);
    // With the high voltage on, or in view-only mode, the sets stay listed but cannot be chosen.
    tool.enabled = live && g_highVoltageOn == 0;
    menu.tools.push_back(std::move(tool));
  }
  return menu;
}

FileListMenu ScannerMenu()
{
  // Buffer 0 stands for the current mode here; every op_mode other than 'S' lists the .afm files.
  const bool stm = g_bufferTable[0]->op_mode == 'S';
  FileListMenu menu{"MSC", {}};
  AppendFiles(menu, kScannerFirstId, kShortListLength, ListFolderFiles("Hardware/", stm ? ".stm" : ".afm"),
              stm ? "STM" : "AFM", false);
  const bool live = g_viewOnly == 0;
  for (FileListTool& t : menu.tools) {
    t.checked = live && SameName(t.caption, g_settingsFileNames.scannerCalibration);
    t.enabled = live && g_highVoltageOn == 0;
  }
  return menu;
}

// Desktops, colour tables and scripts: every entry enabled, the current one checked.
void CheckCurrent(FileListMenu& menu, int firstId, const char* current)
{
  for (FileListTool& t : menu.tools)
    if (t.id >= firstId) t.checked = SameName(t.caption, current);
}

}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder, const char* extension)
{
  std::vector<std::string> files;
  const std::size_t n = std::char_traits<char>::length(extension);
  // The size test comes first and keeps the pointer inside the name; being strict, it also leaves
  // out a file called just ".col".
  for (const FolderEntry& e : ListFolder(folder))
    if (!e.isFolder && e.name.size() > n && strcasecmp(e.name.c_str() + e.name.size() - n, extension) == 0)
      files.push_back(e.name);
  return files;
}

std::vector<FileListMenu> BuildFileListMenus()
{
  std::vector<FileListMenu> menus;
  menus.push_back(PreferenceSetMenu());
  menus.push_back(ScannerMenu());

  FileListMenu desktops{"MDE", {{126, "", "Save"}, {37, "", "Save As..."}}};
  AppendFiles(desktops, kDesktopFirstId, kShortListLength, ListFolderFiles("", ".des"), "DESK1", false);
  CheckCurrent(desktops, kDesktopFirstId, g_settingsFileNames.desktop);
  menus.push_back(std::move(desktops));

  FileListMenu colors{"MCO", {{3, "", "Edit..."}}};
  AppendFiles(colors, kColorTableFirstId, kLongListLength, ListFolderFiles("Colors/", ".col"), "COLORS1", false);
  CheckCurrent(colors, kColorTableFirstId, g_settingsFileNames.colorTable);
  menus.push_back(std::move(colors));

  // One numbering over the three kinds; the first script of each kind starts a group.
  FileListMenu scripts{"MST", {{87, "", "Edit..."}}};
  // The calls share the list's limit, so many .vbs files can leave no room for .js or .exe
  // entries.
  for (const char* extension : {".vbs", ".js", ".exe"})
    AppendFiles(scripts, kScriptFirstId, kLongListLength, ListFolderFiles("Scripts/", extension), "SCRIPT1", true);
  CheckCurrent(scripts, kScriptFirstId, g_settingsFileNames.script);
  menus.push_back(std::move(scripts));
  return menus;
}

std::string FormatToolbarLayoutPath(const char* setName)
{
  return PreferenceSetFolder(setName) + "Main53.tb";
}

std::string FormatImagesToolbarLayoutPath(const char* setName)
{
  return PreferenceSetFolder(setName) + "Images53.tb";
}

std::string MasterToolbarLayoutPath()
{
  return std::string(g_programFolder) + "MainMaster.tb";
}

std::vector<std::string> ListPlotProfiles(int slot, bool acModeConnected)
{
  const bool sps = slot == 0;
  const BufferRecord& b0 = *g_bufferTable[0];
  std::vector<std::string> kept;
  for (const std::string& file : ListFolderFiles("Plots/", sps ? ".pro" : ".pec")) {
    const std::string name = WithoutLastFour(file);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Point spectroscopy compares lower-case words, electrochemistry the name as it is.
    const std::string& text = sps ? lower : name;
    // Looks for the first word in point spectroscopy and the second in electrochemistry, matching
    // the form of the text chosen above.
    auto has = [&](const char* spsWord, const char* ecWord) {
      return text.find(sps ? spsWord : ecWord) != std::string::npos;
    };
    // Outside view-only mode, an op_mode other than 'S' or 'A' leaves this false, and the list
    // comes back empty.
    bool take = false;
    if (g_viewOnly)
      take = true;
    else if (b0.op_mode == 'S')
      take = has("stm", "STM");
    else if (b0.op_mode == 'A' && b0.sub_mode == 'M')
      take = has("afm", "AFM") && has("acmode", "ACmode");
    else if (b0.op_mode == 'A')
      take = has("afm", "AFM") && !has("acmode", "ACmode");
    // Without a connected AC mode, point spectroscopy also loses its phase and frequency profiles:
    // "AFM ACmode Phase" passes the mode test in 'A' with sub-mode 'M' and is dropped here.
    // View-only mode still drops phase profiles but keeps frequency ones.
    if (take && sps && !acModeConnected) {
      const bool phase = lower.find("phase") != std::string::npos;
      const bool frequency = lower.find("frequency") != std::string::npos && g_viewOnly == 0;
      take = !phase && !frequency;
    }
    // The name is kept in its original case; the lower-case copy serves only the comparisons.
    if (take) kept.push_back(name);
  }
  return kept;
}

}  // namespace quorra
