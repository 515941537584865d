#pragma once
// The software update's work, run off the UI thread: fetch the server's "UpdateList.txt" into
// "Updates/" below the program folder, then every listed file that is missing or older than
// required, each into "name.part" and renamed only after its size check, marking in the local
// list the files that are up to date. The download dialog shows the progress and can cancel.
#include <atomic>
#include <functional>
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

// Runs the whole update. `status` receives each progress text; `cancel` ends every transfer.
UpdateOutcome RunSoftwareUpdate(const UpdateServer& server, const std::string& programFolder,
                                const std::function<void(const std::string&)>& status,
                                const std::atomic<bool>& cancel);

}  // namespace quorra
