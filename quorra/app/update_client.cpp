#include "app/update_client.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <sys/stat.h>

#include <curl/curl.h>

#include <QSettings>

#include "app/software_update.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/program_folder.h"

namespace quorra {

namespace {

constexpr const char* kNoConnection = "Update Failed.\nCan't get FTP connection (no internet or no server)";
constexpr long kConnectSeconds = 20;
constexpr long kStalledSeconds = 30;  // a transfer slower than 1 byte/s for this long is dropped

struct Transfer {
  std::FILE* file = nullptr;
  int64_t received = 0;
  bool writeFailed = false;
  UpdateProgress* progress = nullptr;
  std::string shownName;    // the file named in the status while it comes in; empty: no status
  bool showsSteps = false;  // the server's replies move the status on: logged in, folder opened
};

constexpr int64_t kBlockBytes = 1024;

bool WriteAll(Transfer& t, const char* data, size_t n)
{
  if (n != 0 && std::fwrite(data, 1, n, t.file) != n) {
    t.writeFailed = true;
    return false;
  }
  t.received += static_cast<int64_t>(n);
  return true;
}

// A listed file is taken in 1,024-byte blocks: each whole block is announced with the kilobytes
// that came before it, written, and followed by the pause that paces the download.
size_t WriteBlock(char* data, size_t size, size_t count, void* user)
{
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->shownName.empty()) return WriteAll(*t, data, n) ? n : 0;
  size_t done = 0;
  while (done < n) {
    const int64_t intoBlock = t->received % kBlockBytes;
    const size_t part = std::min(n - done, static_cast<size_t>(kBlockBytes - intoBlock));
    if (intoBlock + static_cast<int64_t>(part) == kBlockBytes)
      t->progress->SetStatus(FormatC("Downloading %s ... %i kB transferred.", t->shownName.c_str(),
                                     static_cast<int>(t->received / kBlockBytes)));
    if (!WriteAll(*t, data + done, part)) return 0;
    done += part;
    if (t->received % kBlockBytes == 0) t->progress->pause(UpdateProgress::kBlockPause);
  }
  return n;
}

// The server's replies: "125" or "150" to the retrieval means the remote file is open and its
// transfer starts, from which on the download can be cancelled.
size_t ServerReply(char* data, size_t size, size_t count, void* user)
{
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  const std::string_view reply(data, n);
  if (!t->shownName.empty() && (reply.rfind("125", 0) == 0 || reply.rfind("150", 0) == 0))
    t->progress->fileOpen.store(true);
  // Each text stands while its step runs: the folder is opened once the server has let us in, the
  // list once the folder is open.
  if (t->showsSteps && reply.rfind("230", 0) == 0) t->progress->SetStatus("Opening Update Directory ...");
  if (t->showsSteps && reply.rfind("250", 0) == 0) t->progress->SetStatus("Opening Update List ...");
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  return static_cast<Transfer*>(user)->progress->cancel.load() ? 1 : 0;
}

// The URL of a file below the server's update folder, each path part escaped.
std::string FileUrl(CURL* curl, const UpdateServer& server, const std::string& relative)
{
  std::string url = "ftp://" + server.host + ":" + std::to_string(server.port) + "/";
  std::string path = server.folder + "/" + relative;
  size_t from = 0;
  while (from <= path.size()) {
    const size_t slash = path.find('/', from);
    const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    char* escaped = curl_easy_escape(curl, part.c_str(), static_cast<int>(part.size()));
    url += escaped ? escaped : "";
    curl_free(escaped);
    if (slash == std::string::npos) break;
    url += "/";
    from = slash + 1;
  }
  return url;
}

// One binary, passive-mode retrieval into `local`. The curl result code.
CURLcode Fetch(const UpdateServer& server, const std::string& relative, const std::string& local, Transfer& t,
               bool& created)
{
  created = false;
  CURL* curl = curl_easy_init();
  if (!curl) return CURLE_FAILED_INIT;
  t.file = std::fopen(local.c_str(), "wb");
  if (!t.file) {
    curl_easy_cleanup(curl);
    return CURLE_WRITE_ERROR;
  }
  created = true;
  curl_easy_setopt(curl, CURLOPT_URL, FileUrl(curl, server, relative).c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, server.account.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, server.password.c_str());
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
  // A listed file is read a block at a time, as it is paced.
  if (!t.shownName.empty()) curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kBlockBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBlock);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ServerReply);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (std::fclose(t.file) != 0) t.writeFailed = true;
  t.file = nullptr;
  return rc;
}

bool NoConnection(CURLcode rc)
{
  return rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_LOGIN_DENIED ||
         rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_FTP_WEIRD_SERVER_REPLY || rc == CURLE_URL_MALFORMAT;
}

}  // namespace

UpdateServer UpdateServerFromSettings()
{
  const std::string file = ResolvePathCase(std::string(g_programFolder) + kUpdateSettingsFile);
  const QSettings folder(QString::fromLocal8Bit(file.c_str()), QSettings::IniFormat);
  auto value = [&folder](const char* key) {
    const QString name = QString::fromLatin1(key);
    return GetProfileString(QStringLiteral("Update"), name, folder.value(QStringLiteral("Update/") + name).toString());
  };
  UpdateServer s;
  s.host = value("Host").toStdString();
  bool isNumber = false;
  const int port = value("Port").toInt(&isNumber);
  if (isNumber && port > 0 && port < 65536) s.port = port;
  s.account = value("Account").toStdString();
  s.password = value("Password").toStdString();
  return s;
}

void UpdateProgress::SetStatus(std::string text)
{
  std::lock_guard<std::mutex> hold(m_lock);
  m_status = std::move(text);
}

std::string UpdateProgress::Status() const
{
  std::lock_guard<std::mutex> hold(m_lock);
  return m_status;
}

UpdateOutcome RunSoftwareUpdate(const UpdateServer& server, const std::string& programFolder, UpdateProgress& progress)
{
  const std::atomic<bool>& cancel = progress.cancel;
  auto status = [&progress](std::string text) { progress.SetStatus(std::move(text)); };
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  UpdateOutcome out;
  auto fail = [&out](std::string message) {
    out.failed = true;
    out.message = std::move(message);
    return out;
  };
  if (!initialised) return fail(kNoConnection);
  const std::string updates = programFolder + "Updates/";
  mkdir(updates.c_str(), 0755);
  mkdir((programFolder + "Backup/").c_str(), 0755);

  status("Searching for Update Server ...");
  const std::string listPath = updates + "UpdateList.txt";
  Transfer listTransfer;
  listTransfer.progress = &progress;
  listTransfer.showsSteps = true;
  bool created = false;
  const CURLcode listRc = Fetch(server, "UpdateList.txt", listPath + ".part", listTransfer, created);
  if (listRc != CURLE_OK) {
    if (created) std::remove((listPath + ".part").c_str());
    if (cancel.load()) {
      out.cancelled = true;
      return out;
    }
    if (NoConnection(listRc)) return fail(kNoConnection);
    if (listRc == CURLE_REMOTE_ACCESS_DENIED) return fail("No Updates Folder Found on Remote Server.");
    return fail(
        "No UpdateList File Found on Remote Server.\nThis can be due to network timeout or missing file.\n"
        "Please try again later.");
  }
  std::rename((listPath + ".part").c_str(), listPath.c_str());
  const std::optional<std::string> list = ReadWholeFile(listPath);
  if (!list) return fail("Unable to Open Local UpdateList File.");

  UpdateListScan scan(*list);
  for (;;) {
    const std::optional<UpdateListScan::Fetch> file = scan.Next(programFolder);
    // The marks of the files found up to date go to the local list as they are made.
    if (!WriteWholeFile(listPath, scan.Text())) return fail("Unable to Open Local UpdateList File.");
    if (!file) break;
    status(FormatC("Opening %s ...", file->remote.c_str()));
    // The scan has refused every source whose folders lead elsewhere through a link.
    for (const std::string& base : {updates, programFolder + "Backup/", programFolder})
      MakeFolderLevels(base, file->source);
    const std::string local = updates + file->source;
    const std::string part = local + ".part";
    Transfer t;
    t.progress = &progress;
    t.shownName = file->source;
    const CURLcode rc = Fetch(server, file->remote, part, t, created);
    if (!created) {
      return fail(FormatC("Can't create local file %s to receive update.\nDownload aborted.", file->remote.c_str()));
    }
    if (cancel.load()) {
      std::remove(part.c_str());
      out.cancelled = true;
      return out;
    }
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND) {
      std::remove(part.c_str());
      return fail(
          FormatC("Error: %s specified in UpdateList not found on server.\nDownload aborted.", file->remote.c_str()));
    }
    if (rc == CURLE_REMOTE_ACCESS_DENIED) {
      std::remove(part.c_str());
      return fail("Error: Can't open Update Directory.");
    }
    if (NoConnection(rc)) {
      std::remove(part.c_str());
      return fail(kNoConnection);
    }
    const bool sizeRight = file->expectedSize < 0 || file->expectedSize == t.received;
    if (rc != CURLE_OK || t.writeFailed || !sizeRight) {
      std::remove(part.c_str());
      if (rc == CURLE_OK && !t.writeFailed)
        return fail(FormatC("File size error %i expected %i received\nDownload aborted.", file->expectedSize,
                            static_cast<int>(t.received)));
      return fail(FormatC("An error occured downloading %s.\nDownload aborted.", local.c_str()));
    }
    if (std::rename(part.c_str(), local.c_str()) != 0)
      return fail(FormatC("An error occured downloading %s.\nDownload aborted.", local.c_str()));
    out.downloaded = true;
    // The file's end (its short last block, possibly empty) is followed by the same pause.
    if (t.progress) t.progress->pause(UpdateProgress::kBlockPause);
  }
  out.refused = scan.Refused();
  // Entries passed over are said: the files they name were not checked, so the list is not called
  // up to date as a whole.
  std::string refused;
  if (!out.refused.empty()) {
    refused = "These entries of the update list lead outside the program folder and were passed over:\n";
    for (const std::string& entry : out.refused) refused += entry + "\n";
  }
  if (!out.downloaded) {
    out.message = refused.empty() ? "No software updates are necessary.\nYour current files have been verified to "
                                    "be up to date.\nPlease try again next week."
                                  : refused + "\nThe other listed files are up to date.";
  } else {
    out.message = (refused.empty() ? std::string() : refused + "\n") +
                  "Download successful. Installation will begin when you exit the program.\nDo you want to exit now?";
  }
  return out;
}

}  // namespace quorra
