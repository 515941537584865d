/*
 * Turns a name typed or picked in a file dialog into the path to open or write, and holds the
 * service that runs such dialogs. The name helpers work on strings and leave the look at the disk
 * to ExistingFileFor and FileWrittenFor. The installed service is a plain pointer that is not
 * owned, so it must outlive its installation.
 */
#include "platform/file_dialog_service.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "platform/file_stream.h"

namespace quorra {

std::string TypedNameSuffix(const FileDialogRequest& request, int filterIndex)
{
  if (filterIndex < 1 || filterIndex > static_cast<int>(request.filters.size())) return request.defaultExtension;
  if (request.defaultExtension.empty() && (request.saveDialog || request.folderOnly)) return {};
  const std::string& pattern = request.filters[static_cast<size_t>(filterIndex - 1)].pattern;
  const std::string own = pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 ? pattern.substr(2) : std::string();
  // "*.js" leaves "js"; "*.*" leaves "*" and "*.a;*.b" leaves "a;*.b", which fail this test and
  // fall back to the default extension.
  const bool single =
      !own.empty() && std::all_of(own.begin(), own.end(), [](unsigned char c) { return std::isalnum(c); });
  return single ? own : request.defaultExtension;
}

std::string TypedNamePath(const std::string& folder, const std::string& typed, const std::string& suffix)
{
  std::string path = typed;
  if (path.empty() || path.front() != '/')
    path = folder.empty() || folder.back() == '/' ? folder + typed : folder + "/" + typed;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The dot is sought in the name alone, so a dotted folder does not count: "/a.b/run" with "js"
  // becomes "/a.b/run.js".
  if (!suffix.empty() && !name.empty() && name.find('.') == std::string::npos) path += "." + suffix;
  std::string existing = ExistingFileFor(path);
  return existing.empty() ? path : existing;
}

std::string FileTitleOf(const std::string& path)
{
  // Without a separator npos + 1 wraps to 0, and the whole path is the name.
  const std::string file = path.substr(path.find_last_of("/\\") + 1);
  return file.substr(0, file.find('.'));
}

std::string FolderFileWrittenFor(const std::string& folder, const std::string& chosen, const std::string& suffix)
{
  const std::string title = FileTitleOf(chosen);
  if (title.empty()) return {};
  // The second path keeps the typed spelling, which wins where a regular file has it and only
  // letter case differs.
  return FileWrittenFor(folder + title + "." + suffix, folder + chosen.substr(chosen.find_last_of("/\\") + 1));
}

std::string SavedFileFor(const std::string& chosen, std::initializer_list<const char*> ownSuffixes)
{
  std::string own = chosen;
  const size_t slash = chosen.rfind('/');
  const size_t dot = chosen.rfind('.');
  // A dot before the last slash belongs to a folder and starts no suffix.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    for (const char* suffix : ownSuffixes)
      if (strcasecmp(chosen.c_str() + dot + 1, suffix) == 0) own = chosen.substr(0, dot + 1) + suffix;
  }
  const std::string written = FileWrittenFor(own, chosen);
  // FileWrittenFor also names a file that does not exist yet; the typed spelling is then kept.
  return ExistingFileFor(written).empty() ? chosen : written;
}

FileDialogResult TestFileDialogService::RunOpenFileDialog(const FileDialogRequest& request)
{
  requests.push_back(request);
  if (m_results.empty()) return {};
  FileDialogResult result = std::move(m_results.front());
  m_results.pop_front();
  return result;
}

void TestFileDialogService::QueueAccept(std::vector<std::string> paths)
{
  FileDialogResult result;
  result.accepted = true;
  result.paths = std::move(paths);
  QueueResult(std::move(result));
}

namespace {

FileDialogService* g_fileDialogService = nullptr;

// Until a back-end is installed nobody can answer: every dialog is cancelled.
class CancellingFileDialogService : public FileDialogService {
 public:
  FileDialogResult RunOpenFileDialog(const FileDialogRequest&) override { return {}; }
};

}  // namespace

void InstallFileDialogService(FileDialogService* service)
{
  g_fileDialogService = service;
}

FileDialogService& CurrentFileDialogService()
{
  static CancellingFileDialogService builtIn;
  return g_fileDialogService ? *g_fileDialogService : builtIn;
}

// The old pointer is saved before the body replaces it, so nested scopes must end in reverse
// order.
ScopedFileDialogService::ScopedFileDialogService(FileDialogService& service) : m_previous(g_fileDialogService)
{
  InstallFileDialogService(&service);
}

ScopedFileDialogService::~ScopedFileDialogService()
{
  InstallFileDialogService(m_previous);
}

}  // namespace quorra
