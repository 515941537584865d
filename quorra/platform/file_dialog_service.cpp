#include "platform/file_dialog_service.h"

namespace quorra {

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

ScopedFileDialogService::ScopedFileDialogService(FileDialogService& service) : m_previous(g_fileDialogService)
{
  InstallFileDialogService(&service);
}

ScopedFileDialogService::~ScopedFileDialogService()
{
  InstallFileDialogService(m_previous);
}

}  // namespace quorra
