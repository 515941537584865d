// Files, folders and the preference set: the data folder, file searches, the file chooser, loading
// and saving image data and the raw-file options. Paths from scripts go through
// TranslateScriptPath, so scripts written for Windows find their files here.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <QDateTime>
#include <QFileInfo>

#include "app/rich_text_dlgs.h"
#include "app/services.h"
#include "commands/acquired_data_saving.h"
#include "commands/mode_switch.h"
#include "commands/open_commands.h"
#include "commands/preference_set_commands.h"
#include "commands/unsaved_work.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/current_buffer.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/ole_date.h"
#include "data/preference_file.h"
#include "data/raw_import.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "display/services.h"
#include "platform/ansi_text.h"
#include "platform/app_windows.h"
#include "platform/file_dialog_service.h"
#include "platform/text_helpers.h"
#include "scripting/automation_object.h"
#include "scripting/script_paths.h"

namespace quorra::automation {

namespace {

// The search of FindFirstFile and GetNextFile: one for the program, as scripts expect.
struct FileSearch {
  bool open = false;
  std::vector<std::string> names;
  size_t next = 0;
};
FileSearch g_fileSearch;

Value NameWithoutExtension(std::string name)
{
  // A '.' among the last four characters ends the name.
  const size_t from = name.size() >= 4 ? name.size() - 4 : 0;
  const size_t dot = name.find('.', from);
  if (dot != std::string::npos) name.resize(dot);
  return Value::MakeString(AnsiToQString(name));
}

Value GetDataPath(MemberCall& c)
{
  c.self.pathBuffer = std::string(g_dataFolder.drive) + g_dataFolder.directory;
  return Value::MakeString(AnsiToQString(c.self.pathBuffer));
}

void PutDataPath(MemberCall& c)
{
  std::string path = TranslateScriptPath(c.Ansi(0));
  if (path.empty()) return;
  // A file name at the end is dropped: the folder is what remains up to the last '/'.
  path.resize(path.rfind('/') + 1);
  if (path.size() >= sizeof g_dataFolder.directory) return;
  g_dataFolder.drive[0] = '\0';
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", path.c_str());
}

Value NextFound()
{
  if (!g_fileSearch.open) return Value::MakeString({});
  if (g_fileSearch.next >= g_fileSearch.names.size()) {
    g_fileSearch = FileSearch{};
    return Value::MakeString({});
  }
  return NameWithoutExtension(g_fileSearch.names[g_fileSearch.next++]);
}

Value CallFindFirstFile(MemberCall& c)
{
  g_fileSearch = FileSearch{};
  const std::string folder = TranslateScriptPath(c.Ansi(0) + "/");
  if (folder.empty()) return Value::MakeString({});
  g_fileSearch.names = FilesWithExtension(folder, c.Ansi(1));
  g_fileSearch.open = !g_fileSearch.names.empty();
  return NextFound();
}

Value CallGetNextFile(MemberCall&)
{
  return NextFound();
}

Value CallGetFilenameComponents(MemberCall& c)
{
  FileDialogRequest request;
  request.owner = MainFrameWindow();
  request.title = c.Ansi(0);
  request.filters = {{"Data files(*.STP)", "*.STP"}};
  request.defaultExtension = "STP";
  request.mustExist = true;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  std::string folder, name, extension, prefix;
  int32_t number = 0;
  if (result.accepted && !result.paths.empty()) {
    const std::string& path = result.paths.front();
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = title.rfind('.');
    name = dot == std::string::npos ? title : title.substr(0, dot);
    const size_t pathDot = path.rfind('.');
    if (pathDot != std::string::npos && (slash == std::string::npos || pathDot > slash))
      extension = path.substr(pathDot + 1, 3);
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    // A name of digits only has neither prefix nor number.
    if (digits > 0) {
      prefix = name.substr(0, digits);
      const std::string tail = name.substr(digits).substr(0, 9);
      number = tail.empty() ? 0 : int32_t(std::stol(tail));
    }
  }
  c.Out(1) = Value::MakeString(AnsiToQString(folder));
  c.Out(2) = Value::MakeString(AnsiToQString(name));
  c.Out(3) = Value::MakeString(AnsiToQString(extension));
  c.Out(4) = Value::MakeString(AnsiToQString(prefix));
  c.Out(5) = Value::MakeLong(number);
  return Value::MakeShort(0);
}

Value CallBrowseForFolder(MemberCall& c)
{
  FileDialogRequest request;
  request.owner = MainFrameWindow();
  request.title = c.Ansi(0).empty() ? std::string("Folder for Scripting data") : c.Ansi(0);
  request.folderOnly = true;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return Value::MakeString({});
  return Value::MakeString(AnsiToQString(result.paths.front()));
}

Value CallLoadDataFile(MemberCall& c)
{
  const std::string given = c.Ansi(0);
  if (given.empty()) return Value::MakeShort(int16_t(OpenDataFileCommand(234, MainFrameWindow(), nullptr)));
  const std::string path = TranslateScriptPath(given);
  if (path.empty()) return Value::MakeShort(-1);
  return Value::MakeShort(int16_t(OpenDataFileCommand(234, MainFrameWindow(), path.c_str())));
}

Value CallLoadData(MemberCall&)
{
  return Value::MakeShort(int16_t(OpenDataFileCommand(kLoadDataCommand, MainFrameWindow(), nullptr)));
}

// 0 when saved, declined at the overwrite question or scheduled for the frame's end; -1 when the
// file could not be written (the message has been shown), as the other file members fail, and
// when the name asked for a buffer without one was not given.
Value CallSaveData(MemberCall&)
{
  return Value::MakeShort(SaveDataCommand(235, MainFrameWindow()) <= 0 ? -1 : 0);
}

Value CallSetRawFileParameters(MemberCall& c)
{
  RawImportOptions& o = g_rawImportOptions;
  o.columns = c.Short(0);
  o.rows = c.Short(1);
  o.skipBytes = c.Short(2);
  o.swapBytes = c.Bool(3) ? 1 : 0;
  o.ascii = c.Bool(4) ? 1 : 0;
  o.sixteenBits = c.Bool(5) ? 1 : 0;
  o.signedData = c.Bool(6) ? 1 : 0;
  return Value::MakeShort(0);
}

Value CallUpdateEnvironment(MemberCall&)
{
  SaveEnvironmentFile(g_bufferTable, g_scanSettings, g_settingsFileNames.preferenceSet, ".env", 1);
  return Value::MakeBool(true);
}

// The raw options read a file into the current buffer, which takes their size first. The file is
// read before any buffer changes: a file that cannot be read leaves every buffer, its size and its
// image as they were, and asks nothing.
Value CallLoadRawFile(MemberCall& c)
{
  const std::string path = TranslateScriptPath(c.Ansi(0));
  const RawImportOptions& o = g_rawImportOptions;
  if (o.columns <= 0 || o.rows <= 0 || path.empty()) return Value::MakeShort(-1);
  const int64_t count = int64_t(o.columns) * o.rows;
  // A size beyond the sample memory of all buffers is never read.
  if (count * 2 > kSampleMemoryBudget) return Value::MakeShort(-1);
  const SampleFormat format = RawSampleFormat(o);
  std::vector<uint16_t> image(static_cast<size_t>(count));
  if (ReadImageSamples(path, o.skipBytes, format, o.rows, o.columns, image.data()) != 0) return Value::MakeShort(-1);
  if (o.signedData)
    for (uint16_t& value : image) value ^= 0x8000;

  BufferRecord& r = CurrentRecord();
  const int32_t oldColumns = r.samples_x, oldRows = r.samples_y;
  auto resize = [&r](int32_t columns, int32_t rows) {
    {
      std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
      r.samples_x = columns;
      r.samples_y = rows;
    }
    ReconfigureBuffers();
  };
  const bool resized = r.samples_x != o.columns || r.samples_y != o.rows;
  if (resized) {
    // The new size empties every buffer, not only the one the file fills.
    if (!MayDiscardUnsavedWork(kUnsavedImages, kResizeBuffersAction)) return Value::MakeShort(-1);
    resize(o.columns, o.rows);
  } else if (!MayReplaceBufferImages(g_currentBuffer, g_currentBuffer, kReplaceImageAction)) {
    // The file takes the place of the current buffer's image.
    return Value::MakeShort(-1);
  }
  bool stored = false;
  {
    std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
    stored = r.samples && AllocatedSampleCount(g_currentBuffer) >= count;
    if (stored) std::copy(image.begin(), image.end(), r.samples);
  }
  if (!stored) {
    // The memory for the new size could not be had: the buffers take their old size again.
    if (resized) resize(oldColumns, oldRows);
    return Value::MakeShort(-1);
  }
  StoreValidCount(r, int32_t(count));
  // The buffer holds what the file holds: an image it held before, unsaved or changed, is gone.
  NoteBuffersInFile(g_currentBuffer, g_currentBuffer);
  display().RefreshBufferInfo();
  return Value::MakeShort(0);
}

// The current preference set read again, keeping the buffer layout and resolution of the
// running program.
Value CallLoadEnvironment(MemberCall&)
{
  PreferenceLoadGuard guard;
  if (!guard.Ask("Load the Preference File")) return Value::MakeBool(false);
  if (LoadScanning()) {
    g_controller->DefineScan(0);
    SleepSeconds(2);
  }
  ClearControllerEnabledFlags();
  const char oldMode = BufferAt(0).op_mode, oldSub = BufferAt(0).sub_mode;
  const float device = g_approachParameters[0].values[0];
  const int wholeDevice = std::isfinite(device) && device == std::trunc(device) ? 1 : 0;
  const int32_t columns0 = BufferAt(0).samples_x, columns1 = BufferAt(1).samples_x;
  const ScanSettings before = g_scanSettings;
  SaveSpectroscopySettings();
  int32_t selected = g_currentBuffer;
  if (LoadEnvironmentFile(g_bufferTable, g_scanSettings, g_settingsFileNames.preferenceSet, selected, 0, ".env", 1) !=
      0)
    return Value::MakeBool(false);
  guard.Loaded();
  LoadSpectroscopySettings(g_settingsFileNames.preferenceSet);
  if (selected != g_currentBuffer)
    SetCurrentBuffer(selected, false);
  else if (!g_highVoltageOn)
    EnableGroupOnController(g_currentBuffer);
  if (g_scanSettings.buffer_mode != before.buffer_mode || BufferAt(0).samples_x != columns0 ||
      BufferAt(1).samples_x != columns1) {
    g_scanSettings.buffer_mode = before.buffer_mode;
    g_scanSettings.uniform_groups = before.uniform_groups;
    g_scanSettings.buffer_arg_1 = before.buffer_arg_1;
    {
      std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
      for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).samples_x = BufferAt(b).samples_y = b == 0 ? columns0 : columns1;
    }
    ReconfigureBuffers();
  }
  int result = 0;
  SwitchMicroscopeMode(oldMode, oldSub, BufferAt(0).op_mode, BufferAt(0).sub_mode, wholeDevice, &result);
  int mask = 0;
  ClampScanAreasToRange(mask);
  control().RepaintMonitor();
  control().FillBufferTabs();
  control().UpdateBufferAssignControls();
  UpdateScanControlWindow();
  return Value::MakeBool(true);
}

Value CallShowMessage(MemberCall& c)
{
  shell().FocusMainWindow();
  const std::string text = c.Ansi(0), title = c.Ansi(1);
  CRichTextSkipDlg& dialog = g_richTextSkipDlg;
  // A title or text too long for its field leaves the previous one.
  if (title.size() < sizeof dialog.m_title) std::snprintf(dialog.m_title, sizeof dialog.m_title, "%s", title.c_str());
  if (text.size() < sizeof dialog.m_text) std::snprintf(dialog.m_text, sizeof dialog.m_text, "%s", text.c_str());
  dialog.m_buttons = c.Long(2);
  return Value::MakeShort(int16_t(dialog.DoModal()));
}

Value CallSaveAsBitmap(MemberCall& c)
{
  const std::string path = TranslateScriptPath(c.Ansi(2));
  return Value::MakeShort(int16_t(display().SaveBitmapView(c.Short(0), c.Short(1), path.c_str())));
}

Value CallLoadAsBitmap(MemberCall&)
{
  display().OpenBitmapInView();
  return Value::MakeShort(0);
}

Value CallCopyFromBitmapView(MemberCall&)
{
  display().CopyBitmapView();
  return Value::MakeShort(0);
}

// The file's last change becomes the current buffer's acquisition time.
Value CallLoadBitmapFile(MemberCall& c)
{
  const std::string path = TranslateScriptPath(c.Ansi(0));
  display().LoadBitmapIntoView(path.c_str());
  const QFileInfo file(QString::fromStdString(path));
  if (path.empty() || !file.isFile() || !file.isReadable()) return Value::MakeShort(-1);
  CurrentRecord().image_id_ole = LocalOleDate(std::time_t(file.lastModified().toSecsSinceEpoch()));
  return Value::MakeShort(0);
}

constexpr MemberHandler kFileMembers[] = {
    {61, GetDataPath, PutDataPath, nullptr},
    {116, nullptr, nullptr, CallUpdateEnvironment},
    {132, nullptr, nullptr, CallLoadEnvironment},
    {133, nullptr, nullptr, CallShowMessage},
    {134, nullptr, nullptr, CallSetRawFileParameters},
    {136, nullptr, nullptr, CallLoadRawFile},
    {139, nullptr, nullptr, CallSaveAsBitmap},
    {140, nullptr, nullptr, CallGetNextFile},
    {141, nullptr, nullptr, CallFindFirstFile},
    {143, nullptr, nullptr, CallLoadDataFile},
    {184, nullptr, nullptr, CallSaveData},
    {185, nullptr, nullptr, CallLoadData},
    {194, nullptr, nullptr, CallLoadAsBitmap},
    {195, nullptr, nullptr, CallCopyFromBitmapView},
    {202, nullptr, nullptr, CallGetFilenameComponents},
    {203, nullptr, nullptr, CallBrowseForFolder},
    {210, nullptr, nullptr, CallLoadBitmapFile},
};

}  // namespace

std::span<const MemberHandler> FileMemberHandlers()
{
  return kFileMembers;
}

}  // namespace quorra::automation
