#include "commands/open_commands.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/services.h"
#include "app/services.h"
#include "app/shell_state.h"
#include "commands/file_preview.h"
#include "commands/raw_import_command.h"
#include "commands/unsaved_work.h"
#include "commands/view_mode.h"
#include "control/controller_base.h"
#include "control/group_reset.h"
#include "control/line_trip.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_contrast.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/channel_names.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/deferred_action.h"
#include "data/mode_banks.h"
#include "data/raw_import.h"
#include "data/scan_parameter_sync.h"
#include "data/startup_file.h"
#include "data/view_only_state.h"
#include "display/picture_paste.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

bool g_forceContrastAdjust = true;

int FindApostrophe(const char* name)
{
  if (!name || !*name) return -1;
  const char* p = std::strchr(name, '\'');
  return p ? static_cast<int>(p - name) : -1;
}

void CutNameAtApostrophe(BufferRecord& record)
{
  int end = FindApostrophe(record.buffername);
  if (end <= 0) return;
  while (end > 1 && record.buffername[end - 1] == ' ') --end;
  record.buffername[end] = '\0';
}

namespace {

// Options of the levelling that loaded line-fitted buffers get again: the words before and after
// the mode word 237 (a fit line by line).

std::string FileNamePart(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name up to its first '.', at most 63 characters: the buffer name a file gives.
std::string NameBeforeDot(const std::string& name)
{
  std::string base = name.substr(0, name.find('.'));
  if (base.size() > 63) base.resize(63);
  return base;
}

// The recent-file entry of an opened name: its base, or the text file itself (".DAT" kept, so
// that it opens as itself again).
std::string RecentName(const std::string& name)
{
  const std::string base = name.substr(0, name.find('.'));
  return HasTextExtension(name) ? base + name.substr(name.rfind('.')) : base;
}

// The path of a data file without its extension: drive, folder and the name up to its first '.'.
std::string FileBase(const char* drive, const char* folder, const char* name)
{
  std::string stem(name);
  stem.resize(std::min(stem.size(), stem.find('.')));
  return std::string(drive ? drive : "") + (folder ? folder : "") + stem;
}

// The data folder becomes the folder of the dialog's first file.
void TakeDataFolder(const FileDialogResult& result)
{
  if (result.paths.empty()) return;
  SplitDataFolder(result.paths.front().c_str(), g_dataFolder);
  FixDriveLetter();
}

std::vector<std::string> SelectedNames(const FileDialogResult& result)
{
  std::vector<std::string> names;
  for (const std::string& path : result.paths) names.push_back(FileNamePart(path));
  return names;
}

// Runs an open dialog with every tool window disabled around it.
FileDialogResult RunFileDialog(const FileDialogRequest& request)
{
  EnableToolWindows(false);
  FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  EnableToolWindows(true);
  return result;
}

// In the view-only state a file takes the place of the image (and the comment) shown: what was
// changed or typed there since it was last written or read is asked about first, naming the
// command. The live state's are put aside whole by the switch to the view-only state.
bool MayLoadOverViewOnlyWork(const char* action, unsigned kinds)
{
  return !g_viewOnly || MayDiscardUnsavedWork(kinds, action);
}

// Runs an import dialog; on OK the data folder becomes the folder of the chosen files, whose names
// are returned. `action` names the command when it began in the view-only state (what it shows is
// asked about on OK); nullptr when the command entered that state itself.
bool ChooseFiles(const FileDialogRequest& request, std::vector<std::string>& names, const char* action)
{
  const FileDialogResult result = RunFileDialog(request);
  if (!result.accepted || result.paths.empty()) return false;
  if (action && !MayLoadOverViewOnlyWork(action, kUnsavedImages)) return false;
  TakeDataFolder(result);
  names = SelectedNames(result);
  return true;
}

// Says why a file did not load: the command's own text when it is not there, what is wrong with
// it when it is, and nothing more when the reader has said so already.
void ReportFailedLoad(WindowHandle owner, const std::string& notFound, const std::string& name)
{
  const LoadFailure failure = LastLoadFailure();
  const std::string text = failure == LoadFailure::NotFound ? notFound : LoadFailureText(failure, name.c_str());
  if (!text.empty()) ShowWarning(owner, text.c_str());
}

// Buffers beyond those in use have no sample memory: an import stops before them.
bool BufferAvailable(int i)
{
  if (i < g_bufferCount && i < MaxBuffers) return true;
  ShowWarning(MainFrameWindow(), "out of buffers");
  return false;
}

FileDialogRequest OpenRequest(const char* title)
{
  FileDialogRequest request;
  request.owner = MainFrameWindow();
  request.title = title;
  request.initialFolder = DataFolderPath();
  request.multipleSelection = true;
  request.mustExist = true;
  return request;
}

// The stored spectroscopy points as a command found them: they belong to the images in the
// buffers, so a command that loads nothing (cancelled, declined or failed) puts them back.
class KeptStoredPoints {
 public:
  KeptStoredPoints() { std::copy(std::begin(g_storedPoints), std::end(g_storedPoints), points_.begin()); }
  void Restore() const { std::copy(points_.begin(), points_.end(), std::begin(g_storedPoints)); }

 private:
  std::array<StoredPoint, std::size(g_storedPoints)> points_{};
};

// The first steps of the import commands: false when the operator cancelled the switch to the
// view-only state, which ends the command. Entering view-only puts the live points aside with the
// live images; the points it leaves are the ones a command that loads nothing puts back.
bool EnterViewOnlyState(std::optional<KeptStoredPoints>& kept)
{
  if (!g_viewOnly && !EnterViewMode()) return false;
  kept.emplace();
  ClearStoredPoints();
  return true;
}

// The refreshes that end LoadData and Open Data.
void RefreshAfterLoad()
{
  UpdateScanControlWindow();
  display().RefreshBufferInfo();
  display().UpdateToolStates();
  RefreshSignalPages();
  control().UpdateScanControlTitle();
  control().UpdateServoControlTitle();
  analysis().RedrawCrossSection();
}

// Line-fitted 3-D views are levelled again, and the display windows fitted when asked.
void LevelAndAdjust(int buffer)
{
  const BufferRecord& r = *g_bufferTable[buffer];
  if (r.view3d_draw_mode > 0 && r.drawmode != 0) {
    analysis().LevelFlatten(buffer, 1, kLineLevelOptions);
    // Levelled as it is opened: the operator has changed nothing of what the file holds.
    NoteBuffersInFile(buffer, buffer);
  }
  if (g_forceContrastAdjust) AutoAdjustBufferDisplays(buffer);
}

// Joins buffer i to the group of the buffer before it when both carry the same name.
void JoinGroupOfSameName(int i)
{
  BufferRecord& r = *g_bufferTable[i];
  const BufferRecord& previous = *g_bufferTable[i - 1];
  if (std::strcmp(r.buffername, previous.buffername) == 0) r.Group_id = previous.Group_id;
}

// What Open Data changes before it reads any file: every buffer made its own group (which sizes
// them alike and may change how many are in use), the stored points and the comments emptied. Put back when the
// command loads nothing, so that a declined or failed open leaves the buffers as they were.
class OpenPreparation {
 public:
  OpenPreparation()
      : bufferCount_(g_bufferCount),
        bufferMode_(g_scanSettings.buffer_mode),
        uniformGroups_(g_scanSettings.uniform_groups),
        bufferArg1_(g_scanSettings.buffer_arg_1),
        comments_(CommentsText()),
        commentsTyped_(CommentsTypedSinceFile())
  {
    for (int b = 0; b < MaxBuffers; ++b)
      layout_[b] = {g_bufferTable[b]->samples_x, g_bufferTable[b]->samples_y, g_bufferTable[b]->Group_id};
  }

  void Restore() const
  {
    {
      std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
      for (int b = 0; b < MaxBuffers; ++b) {
        BufferRecord& r = *g_bufferTable[b];
        r.samples_x = layout_[b].columns;
        r.samples_y = layout_[b].rows;
        r.Group_id = layout_[b].group;
      }
      g_scanSettings.buffer_mode = bufferMode_;
      g_scanSettings.uniform_groups = uniformGroups_;
      g_scanSettings.buffer_arg_1 = bufferArg1_;
      StoreBufferCount(bufferCount_);
    }
    storedPoints_.Restore();
    SetCommentsText(comments_);
    SetCommentsTypedSinceFile(commentsTyped_);
    control().FillBufferTabs();
    RedrawBufferWindow(g_currentBuffer, 1, 1);
  }

 private:
  struct Layout {
    int32_t columns;
    int32_t rows;
    int32_t group;
  };
  std::array<Layout, MaxBuffers> layout_{};
  KeptStoredPoints storedPoints_;
  int32_t bufferCount_;
  int32_t bufferMode_;
  int32_t uniformGroups_;
  float bufferArg1_;
  std::string comments_;
  bool commentsTyped_;
};

int LoadData(WindowHandle owner)
{
  BufferRecord& current = *g_bufferTable[g_currentBuffer];
  // The comment shown goes only when the file brings its own; otherwise it stays beside the image.
  const bool replacesComments =
      g_viewOnly && !std::strpbrk(current.buffername, "/\\") &&
      DataFileBringsComments(FileBase(g_dataFolder.drive, g_dataFolder.directory, current.buffername));
  if (!MayLoadOverViewOnlyWork("Load Data", kUnsavedImages | (replacesComments ? unsigned(kUnsavedComments) : 0u)))
    return 0;
  if (!g_viewOnly) {
    char name[sizeof current.buffername];
    std::memcpy(name, current.buffername, sizeof name);
    if (!EnterViewMode()) return 0;
    std::memcpy(current.buffername, name, sizeof name);
  }
  const KeptStoredPoints points;
  if (!LoadCurrentBufferFile(owner, MainFrameWindow(), g_dataFolder.drive, g_dataFolder.directory)) points.Restore();
  return 0;
}

// In the view-only state the files take the place of the images and the comment shown (the new
// groups lay every buffer out anew).
bool MayOpenOverViewOnlyWork()
{
  return MayLoadOverViewOnlyWork("Open Data", kUnsavedImages | kUnsavedComments);
}

int OpenData(WindowHandle owner, const char* path)
{
  std::vector<std::string> names;
  if (path && *path) {
    if (!MayOpenOverViewOnlyWork()) return 0;
    // The folder is taken before the live settings are put aside, so that going live again keeps
    // it; a cancelled switch to the view-only state leaves the old one.
    const DataFolder before = g_dataFolder;
    SplitDataFolder(path, g_dataFolder);
    if (!g_viewOnly && !EnterViewMode()) {
      g_dataFolder = before;
      return 0;
    }
    // A text file keeps its extension and opens as itself, not as the binary file of its name.
    std::string name = FileNamePart(path);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && !HasTextExtension(name)) name.resize(dot);
    names.push_back(name);
  } else {
    if (g_scanSettings.Combine_files) g_loadAllImages = true;
    FileDialogRequest request = OpenRequest("Open Data File");
    request.filters = {{"Data files(*.STP)", "*.STP"}, {"ASCII Data files(*.DAT)", "*.DAT"}};
    request.filterIndex = g_scanSettings.SaveAsASCII ? 2 : 1;
    request.defaultExtension = "STP";
    request.initialName = g_recentFileMenu[0].toLocal8Bit().toStdString();
    request.panel = "LOADFILE";
    g_previewImageMode = 0;
    const FileDialogResult result = RunFileDialog(request);
    if (!result.accepted || result.paths.empty()) return 0;
    if (!MayOpenOverViewOnlyWork()) return 0;
    if (!g_viewOnly && !EnterViewMode()) return 0;
    TakeDataFolder(result);
    names = SelectedNames(result);
  }

  const OpenPreparation before;
  ResetBufferGroups();
  ClearStoredPoints();
  control().FillBufferTabs();
  ClearComments();
  if (!names.front().empty() && g_loadAllImages) display().SetAdjustAllInGroup(true);
  g_deferredAction.redrawAll = 0;

  const char* drive = g_dataFolder.drive;
  const char* folder = g_dataFolder.directory;
  std::vector<std::string> loadedSets;  // bases of the split sets loaded by this command
  // Bases of the split sets whose reconfiguration was declined: their other selected members are
  // not asked about again, and they take no buffer.
  std::vector<std::string> declinedSets;
  bool loadedAny = false;
  int k = 0;
  for (const std::string& name : names) {
    int i = g_currentBuffer + k;
    if (i >= g_bufferCount) {
      ShowWarning(MainFrameWindow(), "out of buffers");
      break;
    }
    const int apostrophe = FindApostrophe(name.c_str());
    if (apostrophe >= 0 && g_loadAllImages) {
      const std::string base = name.substr(0, apostrophe);
      if (std::find(loadedSets.begin(), loadedSets.end(), base) != loadedSets.end()) {
        ++k;
        continue;
      }
      if (std::find(declinedSets.begin(), declinedSets.end(), base) != declinedSets.end()) continue;
      bool loadedSet = false;
      for (int j = 1; i < g_bufferCount; ++j) {
        BufferRecord& r = *g_bufferTable[i];
        char oldName[sizeof r.buffername];
        std::memcpy(oldName, r.buffername, sizeof oldName);
        r.buffername[0] = '\0';
        const std::string member = FormatC("%s'%i", base.c_str(), j);
        int count = 0;
        const int loaded = LoadFileIntoBuffers(owner, i, drive, folder, member.c_str(), count);
        if (loaded != 1) {
          std::memcpy(r.buffername, oldName, sizeof oldName);
          if (loaded == kLoadDeclined && !loadedSet) declinedSets.push_back(base);
          // The set ends at the first member that is not there; one that is there
          // but cannot be read says why.
          else if (loaded != kLoadDeclined)
            ReportFailedLoad(MainFrameWindow(), "", member);
          break;
        }
        loadedSet = loadedAny = true;
        if (!r.buffername[0]) CopyText(r.buffername, base.c_str());
        BuildChannelNameTable(r);
        CutNameAtApostrophe(r);
        if (k > 0) JoinGroupOfSameName(i);
        LevelAndAdjust(i);
        ++k;
        ++i;
      }
      // The set's tiles are drawn once, when its members end or the buffers run out.
      if (k > 0) RedrawBufferWindow(i - 1, 0, 0);
      if (loadedSet) loadedSets.push_back(base);
      continue;
    }

    BufferRecord& r = *g_bufferTable[i];
    char oldName[sizeof r.buffername];
    std::memcpy(oldName, r.buffername, sizeof oldName);
    r.buffername[0] = '\0';
    int count = 0;
    const int loaded = LoadFileIntoBuffers(owner, i, drive, folder, name.c_str(), count);
    if (loaded != 1) {
      std::memcpy(r.buffername, oldName, sizeof oldName);
      // A declined file leaves its buffer to the next selected name.
      if (loaded == kLoadDeclined) continue;
      ReportFailedLoad(MainFrameWindow(), FormatC("%s not found", name.c_str()), name);
      if (!loadedAny) before.Restore();
      return -1;
    }
    loadedAny = true;
    if (!r.buffername[0]) CopyText(r.buffername, NameBeforeDot(name).c_str());
    CutNameAtApostrophe(r);
    LevelAndAdjust(i);
    display().AddRecentFile((DataFolderPath() + RecentName(name)).c_str());
    // A single member of a split set joins the set's buffer before it.
    if (apostrophe >= 0 && k > 0) JoinGroupOfSameName(i);
    BuildChannelNameTable(r);
    RedrawBufferWindow(i, 0, 0);
    k += apostrophe >= 0 ? 1 : count;
  }

  if (!loadedAny) before.Restore();
  BuildRenderedHistogram(*g_bufferTable[g_currentBuffer]);
  if (g_deferredAction.redrawAll) {
    BuildChannelNameTable(*g_bufferTable[g_currentBuffer]);
    RedrawBufferWindow(g_currentBuffer, 1, 1);
    g_deferredAction.redrawAll = 0;
  }
  UpdatePointCounts();
  RefreshAfterLoad();
  return 0;
}

int ImportImage()
{
  const char* const viewOnlyAction = g_viewOnly ? "Import Image" : nullptr;
  std::optional<KeptStoredPoints> kept;
  if (!EnterViewOnlyState(kept)) return 0;
  const KeptStoredPoints& points = *kept;
  FileDialogRequest request = OpenRequest("Import Image");
  request.filters = {{"BMP(*.bmp)", "*.bmp"}, {"JPEG(*.jpg)", "*.jpg"}, {"TIFF(*.tif)", "*.tif"}};
  request.defaultExtension = "BMP";
  request.panel = "LOADFILE";
  g_previewImageMode = 1;
  std::vector<std::string> names;
  if (!ChooseFiles(request, names, viewOnlyAction)) {
    points.Restore();
    return 0;
  }
  bool loadedAny = false;
  int i = g_currentBuffer;
  for (const std::string& name : names) {
    if (!BufferAvailable(i)) break;
    BufferRecord& r = *g_bufferTable[i];
    const std::string path = DataFolderPath() + name;
    // The buffer takes the picture's name only with its samples: an unreadable file leaves it
    // as it was. A file that is there but holds no picture we can decode is told apart from
    // a missing one.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
      ShowWarning(MainFrameWindow(), FormatC("File not found: %s", path.c_str()).c_str());
      ++i;
      continue;
    }
    if (!PasteImageToBuffer(ReadPicture24(path), r)) {
      ShowWarning(MainFrameWindow(), "cannot get bitmap info");
      ++i;
      continue;
    }
    CopyText(r.buffername, NameBeforeDot(name).c_str());
    loadedAny = true;
    r.partial_data = 0;
    StoreValidCount(r, r.samples_x * r.samples_y);
    // The buffer holds what the picture file holds: a change made before is gone with it.
    NoteBuffersInFile(i, i);
    if (g_forceContrastAdjust) AutoAdjustDisplayWindow(r);
    RedrawBufferWindow(i, 0, 0);
    ++i;
  }
  if (!loadedAny) points.Restore();
  RedrawCurrentBuffer();
  return 0;
}

int ImportRawData(WindowHandle owner)
{
  const char* const viewOnlyAction = g_viewOnly ? "Import Raw Data" : nullptr;
  std::optional<KeptStoredPoints> kept;
  if (!EnterViewOnlyState(kept)) return 0;
  const KeptStoredPoints& points = *kept;
  FileDialogRequest request = OpenRequest("Import Raw Data File");
  request.filters = {{"All(*.*)", "*.*"}};
  request.initialName = std::string(g_bufferTable[g_currentBuffer]->buffername) + ".std";
  request.panel = "LOADALIEN";
  std::vector<std::string> names;
  if (!ChooseFiles(request, names, viewOnlyAction)) {
    points.Restore();
    return 0;
  }
  int i = g_currentBuffer;
  bool loadedAny = false;
  for (const std::string& name : names) {
    if (!BufferAvailable(i)) break;
    int images = 1;
    bool loaded = false;
    const bool goOn = ImportRawFile(owner, i, DataFolderPath() + name, NameBeforeDot(name), images, loaded);
    loadedAny = loadedAny || loaded;
    if (!goOn) break;
    i += images;
    if (i >= MaxBuffers) break;
  }
  if (!loadedAny) points.Restore();
  UpdateScanControlWindow();
  BuildChannelNameTable(*g_bufferTable[g_currentBuffer]);
  return 0;
}

}  // namespace

int LoadFileIntoBuffers(WindowHandle parent, int first, const char* drive, const char* folder, const char* name,
                        int& count)
{
  int last = first;
  const int loaded = DataFileEngine(parent, kLoadDataFile, first, last, g_loadAllImages, g_fitDiskData, g_bufferTable,
                                    g_scanSettings, drive, folder, name, -1);
  if (loaded != 1) return loaded;
  count = g_loadAllImages ? last - first + 1 : 1;
  for (int b = first; b < first + count && b < MaxBuffers; ++b) {
    g_controller->DefineScan(0);
    ClearControllerEnabledFlags();
    BufferRecord& r = *g_bufferTable[b];
    r.fft_flag = 0;
    if (r.drawmode == 7) {
      // The tilted rendering evaluates the surface terms of a whole-surface fit (mode 73) one
      // order above the line fit, without subtracting it.
      const int32_t order = r.linefit_order + 1;
      analysis().LevelFlatten(b, 1, {1, 0, 0, 73, order, order, (order + 1) * (order + 1), 1, 0});
      if (r.linefit_order == 0) {
        r.DisplayTiltX = -r.fit_coefficients[1];
        r.DisplayTiltY = -r.fit_coefficients[2];
      }
    }
    InitBufferScanRange(r);
    ComputeBufferZRange(r);
    SyncGroupScanParameters();
    shell().UpdateEnableTool();
    control().FillBufferTabs();
    r.frame_complete = 0;
    // The scan-line cursor saved the old image's pixels beneath it; restoring them would paint
    // over the loaded image.
    display().MarkLineCursorNotDrawn(static_cast<int>(r.tile_index));
  }
  g_scanSettings.show_points = 1;
  RefreshSignalPages();
  NoteBuffersInFile(first, first + count - 1);
  return 1;
}

int OpenDataFileCommand(int code, WindowHandle owner, const char* path)
{
  switch (code) {
    case kOpenDataCommand:
      return OpenData(owner, path);
    case kLoadDataCommand:
      return LoadData(owner);
    case kImportImageCommand:
      return ImportImage();
    case kImportRawDataCommand:
      return ImportRawData(owner);
    default:
      return 0;
  }
}

namespace {

enum class LiveImagesLoad { Go, Kept, Unreadable };

// A load into the live buffers replaces the images of the buffers the file fills, and a series of
// images lays every buffer out anew: the file's header says which, and the one unsaved-work
// question is asked before anything changes. Kept when the operator kept the images; Unreadable
// (with why in `failure`) when the header cannot be read, as the load itself would find.
LiveImagesLoad MayLoadOverLiveImages(const char* drive, const char* folder, const char* name, LoadFailure& failure)
{
  if (g_viewOnly) return LiveImagesLoad::Go;  // the live images wait aside in the view-only state
  const std::string base = FileBase(drive, folder, name);
  auto header = std::make_unique<DataFileHeader>();
  DataFileHeaderInfo info;
  if (ReadDataFileHeader(base + ".STP", g_currentBuffer, -1, false, g_scanSettings, *header, info) != 0) {
    failure = LastLoadFailure();
    if (ReadDataFileHeader(base + ".DAT", g_currentBuffer, -1, false, g_scanSettings, *header, info) != 0) {
      if (LastLoadFailure() != LoadFailure::NotFound) failure = LastLoadFailure();
      return LiveImagesLoad::Unreadable;
    }
  }
  if (header->settings.buffer_mode == 1)
    return MayDiscardUnsavedWork(kUnsavedImages, kResizeBuffersAction) ? LiveImagesLoad::Go : LiveImagesLoad::Kept;
  const int first = std::max(g_currentBuffer, info.lowestTarget);
  const int images = g_loadAllImages ? std::max(info.blocks, 1) : 1;
  return MayReplaceBufferImages(first, first + images - 1, kReplaceImageAction) ? LiveImagesLoad::Go
                                                                                : LiveImagesLoad::Kept;
}

}  // namespace

bool LoadCurrentBufferFile(WindowHandle owner, WindowHandle messageOwner, const char* drive, const char* folder)
{
  const BufferRecord& current = *g_bufferTable[g_currentBuffer];
  // The name is outside input (a script or a loaded file set it): it names a file of the
  // folder, never a path elsewhere.
  const bool plainName = !std::strpbrk(current.buffername, "/\\");
  if (plainName) {
    LoadFailure failure = LoadFailure::NotFound;
    switch (MayLoadOverLiveImages(drive, folder, current.buffername, failure)) {
      case LiveImagesLoad::Go:
        break;
      case LiveImagesLoad::Kept:
        return false;
      case LiveImagesLoad::Unreadable: {
        const std::string text =
            failure == LoadFailure::NotFound ? "file not found" : LoadFailureText(failure, current.buffername);
        if (!text.empty()) ShowWarning(messageOwner, text.c_str());
        return false;
      }
    }
  }
  ClearStoredPoints();
  int count = 0;
  const int loaded =
      plainName ? LoadFileIntoBuffers(owner, g_currentBuffer, drive, folder, current.buffername, count) : 0;
  if (loaded == kLoadDeclined) return false;
  if (loaded != 1) {
    if (plainName)
      ReportFailedLoad(messageOwner, "file not found", current.buffername);
    else
      ShowWarning(messageOwner, "file not found");
    return false;
  }
  BuildChannelNameTable(*g_bufferTable[g_currentBuffer]);
  RedrawBufferWindow(g_currentBuffer, 0, 0);
  RefreshAfterLoad();
  return true;
}

}  // namespace quorra
