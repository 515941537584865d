#pragma once
// The software update's work, run off the UI thread: fetch the server's "UpdateList.txt" into
// "Updates/" below the program folder, then every listed file that is missing or older than
// required, each into "name.part" and renamed only after its size check, marking in the local
// list the files that are up to date. The download dialog shows the progress and can cancel.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorra {

// The update server. Host, port, account and password are settings, never part of the program:
// section "Update" (keys "Host", "Port", "Account", "Password") of the program folder's
// "Update.ini", which the delivered program folder carries, each key overridden by the same key of
// the per-user profile.
struct UpdateServer {
  std::string host;
  int port = 21;
  std::string account;
  std::string password;
  std::string folder = "Updates";
};
inline constexpr const char* kUpdateSettingsFile = "Update.ini";
// The settings of the program folder g_programFolder names; a key set nowhere stays empty (port 21).
UpdateServer UpdateServerFromSettings();

struct UpdateOutcome {
  bool failed = false;      // the message ends the dialog
  bool downloaded = false;  // at least one file waits for the installation
  bool cancelled = false;
  std::string message;               // the text of the closing box, empty after a cancel
  std::vector<std::string> refused;  // listed paths that would leave their folders, passed over
};

// What the update's thread tells the dialog (its latest status text, and once a listed file's
// remote copy is open for its download) and what the dialog tells it (cancel, which ends every
// transfer).
class UpdateProgress {
 public:
  void SetStatus(std::string text);
  std::string Status() const;
  std::atomic<bool> fileOpen{false};
  std::atomic<bool> cancel{false};
  // A listed file comes in one 1,024-byte block at a time with this pause after each whole block and
  // after its end, so that a download takes no more than about 50 kB/s of the line. Called on the
  // update's thread.
  static constexpr std::chrono::milliseconds kBlockPause{20};
  std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds ms) {
    std::this_thread::sleep_for(ms);
  };

 private:
  mutable std::mutex m_lock;
  std::string m_status;
};

// Runs the whole update, reporting through `progress`.
UpdateOutcome RunSoftwareUpdate(const UpdateServer& server, const std::string& programFolder, UpdateProgress& progress);

}  // namespace quorra
