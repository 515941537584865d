#pragma once
// The software update's "Download Dialog": the status of the work, which runs on its own thread
// (see app/update_client.h), and Cancel once a file is being fetched. Closing it ends every
// transfer.
#include <atomic>
#include <thread>

#include <QDialog>

#include "app/update_client.h"

class QLineEdit;
class QPushButton;
class QTimer;

namespace quorra {

class CDownloadDlg : public QDialog {
 public:
  explicit CDownloadDlg(UpdateServer server, QWidget* parent = nullptr);
  ~CDownloadDlg() override;
  // The outcome once the dialog has ended.
  const UpdateOutcome& Outcome() const { return m_outcome; }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;  // Cancel, Escape and closing the window

 private:
  void OnTimer();
  void Stop();

  QLineEdit* m_status = nullptr;
  QPushButton* m_cancel = nullptr;
  QTimer* m_timer = nullptr;
  UpdateServer m_server;
  std::thread m_worker;
  UpdateProgress m_progress;
  std::atomic<bool> m_done{false};
  UpdateOutcome m_outcome;  // written by the worker before m_done
};

// Help menu "Software Update": refused once an update waits for the exit; otherwise the dialog,
// then its closing message and, after a download, the question whether to exit now.
void CheckForUpdates(const UpdateServer& server = UpdateServerFromSettings());

// Start-up's weekly offer, `today` in days since 30 December 1899: once the stored next-check date
// has passed, the next one is set to today + 8 before the question; Yes runs the update (which
// refuses a program folder that cannot be written).
void OfferWeeklyUpdateCheck(double today);

}  // namespace quorra
