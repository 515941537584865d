#pragma once
// The path by which the GUI-free code asks the operator for files to open. The program installs
// the Qt back-end; tests install a TestFileDialogService, which records each request and answers
// from a queue. Until something is installed every dialog is cancelled, so GUI-free code never
// blocks on one. Titles and filter captions are Windows-1252; paths are file-system paths. UI
// thread only.
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_handle.h"

namespace quorra {

struct FileDialogFilter {
  std::string caption;  // shown as it stands, e.g. "Data files(*.STP)"
  std::string pattern;  // e.g. "*.STP"; letter case is ignored, "*.*" matches every file
};

struct FileDialogRequest {
  WindowHandle owner = nullptr;
  std::string title;
  std::vector<FileDialogFilter> filters;
  int filterIndex = 1;           // the preselected filter, 1 for the first
  std::string defaultExtension;  // added to a typed name without one; empty for none
  std::string initialFolder;
  std::string initialName;
  bool multipleSelection = false;
  bool mustExist = true;            // the path and the file must exist
  bool folderMustExist = false;     // a save dialog's chosen folder must exist; the file need not
  bool folderOnly = false;          // a folder is chosen instead of files
  bool saveDialog = false;          // a file to write: any name may be typed, an existing one asks first
  bool dialogAsksOverwrite = true;  // false where the caller puts its own question about an existing file
  // The file this name writes: given the path the dialog hands on (the typed name in the folder
  // shown, with the dialog's suffix where the name has none), the file the command's write lands
  // on, in the folder, cut, suffix and spelling the command gives it. Where it is set, a save
  // dialog asks before replacing only through it: about the file it names, named as it stands
  // (with its folder where that is not the one shown), and never about the path it was given.
  std::function<std::string(const std::string& chosen)> writtenFile;
  // A panel of the program's own inside the dialog, by its template name ("LOADALIEN"); empty
  // for none. The back-end creates the panel registered under that name.
  std::string panel;
};

struct FileDialogResult {
  bool accepted = false;
  std::vector<std::string> paths;  // full paths, in the order the dialog gives them
  int filterIndex = 1;             // the filter in force when the dialog closed
};

// The suffix a name typed without one takes in the dialog of `request` while its filter
// `filterIndex` (1 for the first) is chosen: that filter's own where it has a single one ("*.js":
// "js") in a dialog with a default extension or one that opens files, else the default extension;
// empty for none.
std::string TypedNameSuffix(const FileDialogRequest& request, int filterIndex);

// The file a name typed into a file dialog stands for, the one every check, question and write
// after the dialog takes: the name in `folder` (or the path typed), with `suffix` added when the
// name has none, and then the existing file of that name in any letter case (ExistingFileFor)
// where there is one.
std::string TypedNamePath(const std::string& folder, const std::string& typed, const std::string& suffix);

// A path's file name without its folder, cut at its first ".": the name of a desktop, a colour
// table and the like.
std::string FileTitleOf(const std::string& path);
// The file that a command keeping its files in one folder writes for the path its dialog hands on
// (`chosen`): in `folder` (ending in "/") whatever folder the dialog showed, the file name cut at
// its first ".", with `suffix`, spelt as FileWrittenFor spells it (the name as typed where it
// stands in `folder` exactly). Empty where the cut leaves no name.
std::string FolderFileWrittenFor(const std::string& folder, const std::string& chosen, const std::string& suffix);

// The file a save writes for the path its dialog hands on (`chosen`), for a command that writes the
// chosen name as it stands but for the spelling of its own suffix: the name as typed where a file
// stands at it exactly; else the name with its suffix spelt as the command spells it (one of
// `ownSuffixes`, "FFT") where a file stands at that; else the file of that name in another letter
// case; a name of no file is written as chosen. Such a command's dialog asks through it, and its
// write takes it.
std::string SavedFileFor(const std::string& chosen, std::initializer_list<const char*> ownSuffixes);

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // Runs the open-file dialog modally.
  virtual FileDialogResult RunOpenFileDialog(const FileDialogRequest& request) = 0;
};

// Records every request and answers from a queue; with the queue empty the dialog is cancelled.
class TestFileDialogService : public FileDialogService {
 public:
  FileDialogResult RunOpenFileDialog(const FileDialogRequest& request) override;

  void QueueResult(FileDialogResult result) { m_results.push_back(std::move(result)); }
  // OK with these paths.
  void QueueAccept(std::vector<std::string> paths);

  std::vector<FileDialogRequest> requests;

 private:
  std::deque<FileDialogResult> m_results;
};

// The installed service; nullptr restores the built-in back-end, which cancels every dialog.
void InstallFileDialogService(FileDialogService* service);
FileDialogService& CurrentFileDialogService();

class ScopedFileDialogService {
 public:
  explicit ScopedFileDialogService(FileDialogService& service);
  ~ScopedFileDialogService();
  ScopedFileDialogService(const ScopedFileDialogService&) = delete;
  ScopedFileDialogService& operator=(const ScopedFileDialogService&) = delete;

 private:
  FileDialogService* m_previous;
};

}  // namespace quorra
