#pragma once
// The software update's work, run off the UI thread: fetch the server's "UpdateList.txt" into
// "Updates/" below the program folder, then every listed file that is missing or older than
// required, each into "name.part" and renamed only after its size check, marking in the local
// list the files that are up to date. The download dialog shows the progress and can cancel.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace quorra {

// The update server. The account and password are the maker's, kept as settings (profile section
// "Update") whose defaults are these values.
struct UpdateServer {
  std::string host = "ftp.veltrane.com";
  int port = 21;
  std::string account = "licensevx";
  std::string password = "Kq713-wn";
  std::string folder = "Updates";
};
UpdateServer UpdateServerFromSettings();

struct UpdateOutcome {
  bool failed = false;      // the message ends the dialog
  bool downloaded = false;  // at least one file waits for the installation
  bool cancelled = false;
  std::string message;      // the text of the closing box, empty after a cancel
  std::vector<std::string> refused;  // listed paths that would leave their folders, passed over
};

// What the update's thread tells the dialog (its latest status text) and what the dialog tells it
// (cancel, which ends every transfer).
class UpdateProgress {
 public:
  void SetStatus(std::string text);
  std::string Status() const;
  std::atomic<bool> cancel{false};

 private:
  mutable std::mutex m_lock;
  std::string m_status;
};

// Runs the whole update, reporting through `progress`.
UpdateOutcome RunSoftwareUpdate(const UpdateServer& server, const std::string& programFolder,
                                UpdateProgress& progress);

}  // namespace quorra
