#include "commands/acquired_data_saving.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/group_names.h"
#include "app/name_number.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/startup_file.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "platform/app_windows.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"

namespace quorra {

AutoSave g_autoSave;

namespace {

constexpr int kNameLimit = 63;  // buffername holds 64 bytes with its terminator

// Spectroscopy grids and script-generated data exist only in the binary one-file form.
bool NeedsOneFile(int32_t sourceMode)
{
  return sourceMode == 9 || sourceMode == 10 || sourceMode == 24 || sourceMode == 99;
}

std::string CutAtDot(const char* name)
{
  std::string base(name);
  const size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

bool OneFileForm()
{
  return g_scanSettings.Combine_files && !g_scanSettings.save_split_once;
}

std::string DrivePart()
{
  std::string drive(g_dataFolder.drive);
  if (drive.size() >= 2 && drive[0] == '\\' && drive[1] == ':') drive[1] = '\\';
  return drive;
}

// The name typed into the last "Save As", before it was cut at its first '.' to become the
// buffers' name ("grid1.stp" for grid1): the save that follows writes the file of that spelling
// where one stands. Only the save the command makes uses it.
std::string s_typedName;

// The name a buffer's file is written under: the name typed into "Save As" where the buffer
// carries it, else the buffer's own.
std::string NameToWrite(int buffer)
{
  const char* name = g_bufferTable[buffer]->buffername;
  return !s_typedName.empty() && CutAtDot(s_typedName.c_str()) == name ? s_typedName : std::string(name);
}

// The names the save hands the writer: the group's name for one file, each member's own name for
// a split set, cut and with its member suffix where the group has more than one.
std::vector<std::string> SavedNames(int first, int n)
{
  std::vector<std::string> names;
  if (OneFileForm() || n == 1) {
    names.push_back(NameToWrite(first));
    return names;
  }
  for (int k = first; k < first + n; ++k) {
    std::string name = CutAtDot(g_bufferTable[k]->buffername);
    AppendGroupMemberSuffix(name, k, n);
    names.push_back(name);
  }
  return names;
}

// Whether "Save Data" of the current group would take a file name from a buffer without a name
// (nothing before its first '.').
bool SavesUnnamedBuffer(int buffer)
{
  int first = buffer;
  FindGroupFirstBuffer(buffer, first);
  const int n = OneFileForm() ? 1 : GetGroupSize(buffer);
  for (int k = first; k < first + n; ++k) {
    if (CutAtDot(g_bufferTable[k]->buffername).empty()) return true;
  }
  return false;
}

// The first existing file the save would overwrite, empty when there is none. Only files the
// save writes count: a text image leaves the binary image of its name as it is (a name opened
// without its extension still reads that one, and a chosen .DAT reads itself).
std::string FirstExistingFile(int first, int n)
{
  const ScanSettings& s = g_scanSettings;
  std::vector<const char*> extensions;
  if (OneFileForm())
    extensions = {s.SaveAsASCII ? ".DAT" : ".STP"};
  else if (s.SaveAsASCII)
    extensions = {".STP", ".TXT", ".DAT"};  // the set's header is an ".STP" as well
  else
    extensions = {".STP", ".TXT", ".STD"};
  const std::string folder = DrivePart() + g_dataFolder.directory;
  for (const std::string& name : SavedNames(first, n)) {
    for (const char* extension : extensions) {
      // The very file the writer replaces, named as it stands: of two files that differ only in
      // letter case, the one the write lands on.
      const std::string written = SavedDataFile(folder, name, extension);
      if (!ExistingFileFor(written).empty()) return written;
    }
  }
  return {};
}

// Drive, folder and name, each after a blank: a folder without a drive leaves two blanks. The
// next line names the file that could not be written and the system's reason.
void ReportWriteError(const std::string& name, const std::string& failure)
{
  std::string text = "error writing " + std::string(g_dataFolder.drive) + " " + g_dataFolder.directory + " " + name;
  if (!failure.empty()) text += "\n" + failure;
  ShowWarning(MainFrameWindow(), text.c_str());
}

// Every buffer's name as a save found it: a save that fails changes no name.
class KeptNames {
 public:
  KeptNames()
  {
    for (int b = 0; b < MaxBuffers; ++b) std::memcpy(names_[b], g_bufferTable[b]->buffername, sizeof names_[b]);
  }
  void Restore() const
  {
    for (int b = 0; b < MaxBuffers; ++b) std::memcpy(g_bufferTable[b]->buffername, names_[b], sizeof names_[b]);
  }

 private:
  char names_[MaxBuffers][sizeof BufferRecord::buffername];
};

// A name that "Save As" gave a buffer, and the name it replaced. A save under the new name that
// fails gives the old name back, unless the buffer has been renamed since: a name that was never
// written is not left looking saved, and what was changed in between stays.
struct GivenName {
  int buffer;
  char before[sizeof BufferRecord::buffername];
  char given[sizeof BufferRecord::buffername];
};

// Latest first, so a buffer renamed twice goes back to the name it had before the first.
void PutBackGivenNames(const std::vector<GivenName>& names)
{
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    char* name = g_bufferTable[it->buffer]->buffername;
    if (std::strncmp(name, it->given, sizeof it->given) == 0) std::memcpy(name, it->before, sizeof it->before);
  }
}

// The names given by the "Save As" commands whose save waits for the end of the frame (g_autoSave.bySaveAs).
std::vector<GivenName> s_namesOfScheduledSaveAs;

// Writes the group in the form the settings ask; false after a reported failure.
bool WriteGroup(int first, int n)
{
  ScanSettings& s = g_scanSettings;
  if (OneFileForm()) {
    int from = first, to = first + n - 1;
    const std::string name = SavedNames(first, n).front();
    std::string failure;
    const int ok = DataFileEngine(MainFrameWindow(), kSaveOneFile, from, to, false, false, g_bufferTable, s,
                                  g_dataFolder.drive, g_dataFolder.directory, name.c_str(), -1, &failure);
    s.save_split_once = 0;
    if (!ok) ReportWriteError(g_bufferTable[first]->buffername, failure);
    return ok != 0;
  }
  const std::vector<std::string> names = SavedNames(first, n);
  for (int k = first; k < first + n; ++k) {
    int from = k, to = k;
    const std::string& name = names[k - first];
    std::string failure;
    if (!DataFileEngine(MainFrameWindow(), kSaveSplitSet, from, to, false, false, g_bufferTable, s, g_dataFolder.drive,
                        g_dataFolder.directory, name.c_str(), -1, &failure)) {
      ReportWriteError(n == 1 ? CutAtDot(g_bufferTable[k]->buffername) : name, failure);
      return false;
    }
  }
  return true;
}

void CopyName(char* target, const std::string& name)
{
  std::snprintf(target, kNameLimit + 1, "%s", name.c_str());
}

// The file name part of a chosen path.
std::string FileTitle(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The "Save As" dialog for the group of `buffer` (the buffer alone when buffers are saved one by
// one): the chosen name goes to each buffer it names, recorded in `given`, and the chosen folder
// and file form become the data folder's and the save's. False when the dialog was cancelled.
bool AskSaveName(int buffer, std::vector<GivenName>& given)
{
  ScanSettings& s = g_scanSettings;
  int first = buffer;
  FindGroupFirstBuffer(buffer, first);
  FileDialogRequest request;
  request.owner = MainFrameWindow();
  request.title = "Save As";
  request.initialName = g_bufferTable[buffer]->buffername;
  request.initialFolder = std::string(g_dataFolder.drive) + g_dataFolder.directory;
  request.mustExist = false;
  // A typed name may lead into a missing folder, which would become the data folder that every
  // later save aims at; the dialog asks again instead.
  request.folderMustExist = true;
  // The save itself asks about every existing file of the chosen form (the name can change there),
  // so the dialog does not ask as well.
  request.saveDialog = true;
  request.dialogAsksOverwrite = false;
  if (NeedsOneFile(g_bufferTable[first]->source_mode)) {
    request.filters = {{"Binary File(*.STP)", "*.STP"}};
    request.filterIndex = 1;
  } else {
    request.filters = {{"Binary File(*.STP)", "*.STP"},
                       {"Text File(*.DAT)", "*.DAT"},
                       {"Split Binary(*.STD;*.TXT;*.STP)", "*.STD"},
                       {"Split Text(*.DAT;*.TXT;*.STP)", "*.DAT"}};
    request.filterIndex = (s.Combine_files ? 1 : 3) + (s.SaveAsASCII ? 1 : 0);
  }
  EnableToolWindows(false);
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  EnableToolWindows(true);
  // A cancelled dialog leaves every setting as it was.
  if (!result.accepted || result.paths.empty()) return false;

  const int filter = request.filters.size() == 1 ? 1 : result.filterIndex;
  s.SaveAsASCII = (filter == 2 || filter == 4) ? 1 : 0;
  s.save_split_once = filter >= 3 ? 1 : 0;

  const std::string& path = result.paths.front();
  s_typedName = FileTitle(path).substr(0, kNameLimit);
  const std::string title = CutAtDot(s_typedName.c_str());
  auto giveName = [&](int b) {
    GivenName& name = given.emplace_back();
    name.buffer = b;
    std::memcpy(name.before, g_bufferTable[b]->buffername, sizeof name.before);
    CopyName(g_bufferTable[b]->buffername, title);
    std::memcpy(name.given, g_bufferTable[b]->buffername, sizeof name.given);
  };
  if (s.buffer_mode != 0) {
    giveName(buffer);
  } else {
    const int32_t group = g_bufferTable[buffer]->Group_id;
    for (int i = first; i < LoadBufferCount() && g_bufferTable[i]->Group_id == group; ++i) giveName(i);
  }
  SplitDataFolder(path.c_str(), g_dataFolder);
  FixDriveLetter();
  UpdateScanControlWindow();
  return true;
}

}  // namespace

void RequestSave(int groupWise)
{
  ScanSettings& s = g_scanSettings;
  if (s.SingleScan == 1) {
    s.SingleScan = 0;
    g_controller->DefineBoolParameter(3, 0);
  }
  int buffer = g_currentBuffer;
  if (s.buffer_mode == 1)
    buffer = 0;
  else if (groupWise)
    FindGroupFirstBuffer(g_currentBuffer, buffer);
  g_autoSave.scheduled = 1;
  g_autoSave.buffer = buffer;
  g_autoSave.bySaveAs = 0;
  display().UpdateToolStates();
}

void AppendGroupMemberSuffix(std::string& name, int buffer, int groupSize)
{
  if (groupSize <= 1) return;
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "'%d", (buffer % groupSize + 1) % 100);
  name += suffix;
}

int SaveGroupToDataFile(int& nameAdvanced, int buffer, int incrementName)
{
  ScanSettings& s = g_scanSettings;
  const KeptNames names;
  // The save that a "Save As" scheduled: failing, it gives back the names the command gave.
  std::vector<GivenName> givenBySaveAs;
  if (g_autoSave.bySaveAs && g_autoSave.scheduled && g_autoSave.buffer == buffer)
    givenBySaveAs = std::move(s_namesOfScheduledSaveAs);
  g_autoSave.bySaveAs = 0;
  s_namesOfScheduledSaveAs.clear();
  int first = buffer;
  FindGroupFirstBuffer(buffer, first);
  const int n = GetGroupSize(buffer);
  if (NeedsOneFile(g_bufferTable[first]->source_mode) && (!s.Combine_files || s.SaveAsASCII || s.save_split_once)) {
    ShowWarning(MainFrameWindow(), "SPS, FlexGrid and Script-generated data will be saved in binary ONE FILE format.");
    s.Combine_files = 1;
    s.SaveAsASCII = 0;
    s.save_split_once = 0;
  }
  nameAdvanced = 0;
  if (s.file_auto_nbr) PropagateGroupNames(g_bufferTable);

  int result = 1;
  // A buffer whose name was emptied while its frame ran has no file to be saved under (the bare
  // extension would make a hidden ".STP"): the name is asked for, and without one nothing is written.
  if (SavesUnnamedBuffer(first)) {
    std::vector<GivenName> named;
    if (!AskSaveName(first, named) || SavesUnnamedBuffer(first)) result = 0;
  }
  while (result == 1) {
    const std::string existing = FirstExistingFile(first, n);
    if (existing.empty()) break;
    const std::string question =
        existing + " already exists!\nOverwrite old file(Yes), Assign new name(No) or Cancel ?";
    const int answer = AskYesNoCancel(MainFrameWindow(), question.c_str());
    if (answer == 6) break;
    if (answer == 7 && SaveDataCommand(3, MainFrameWindow()) != 0) continue;
    result = 0;
    break;
  }
  if (result == 1 && !WriteGroup(first, n)) {
    // The data folder and the file form chosen stay: every later save that fails is reported too.
    names.Restore();
    PutBackGivenNames(givenBySaveAs);
    result = -1;
  }
  if (result == 1 && incrementName && s.file_auto_nbr) {
    IncrementNameNumber(g_bufferTable[first]->buffername);
    PropagateGroupNames(g_bufferTable);
    nameAdvanced = 1;
  }
  s_typedName.clear();
  DrawBufferCaption(buffer);
  UpdateScanControlWindow();
  return result;
}

int SaveDataCommand(int code, WindowHandle)
{
  // A buffer without a name has no file to be saved under: the name is asked for.
  if (code == 235 && SavesUnnamedBuffer(g_currentBuffer)) code = 236;
  std::vector<GivenName> given;
  if (code == 236 || code == 3) {
    if (!AskSaveName(g_currentBuffer, given)) return 0;
    if (code == 3) return 1;
  }
  if (g_autoSave.scheduled || LoadScanning() == 1) {
    if (!g_autoSave.scheduled) RequestSave(1);
    // The save waiting for the frame's end is this command's too: failing, it gives back the names
    // of every "Save As" made while it waited.
    if (code == 236) {
      if (!g_autoSave.bySaveAs) s_namesOfScheduledSaveAs.clear();
      s_namesOfScheduledSaveAs.insert(s_namesOfScheduledSaveAs.end(), given.begin(), given.end());
      g_autoSave.bySaveAs = 1;
    }
    return 1;
  }
  int nameAdvanced = 0;
  if (SaveGroupToDataFile(nameAdvanced, g_currentBuffer, 1) >= 0) return 1;
  if (code == 236) {
    PutBackGivenNames(given);
    DrawBufferCaption(g_currentBuffer);
    UpdateScanControlWindow();
  }
  return -1;
}

}  // namespace quorra
