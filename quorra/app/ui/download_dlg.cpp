#include "app/ui/download_dlg.h"

#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell_state.h"
#include "app/ui/main_frame.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/update_dates.h"
#include "data/window_layout.h"
#include "platform/app_windows.h"
#include "platform/framework_calls.h"
#include "platform/message_boxes.h"
#include "platform/ui/dialog_controls.h"

namespace quorra {

CDownloadDlg::CDownloadDlg(UpdateServer server, QWidget* parent) : QDialog(parent), m_server(std::move(server))
{
  setWindowTitle(QStringLiteral("Download Dialog"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_status = MakeControl<QLineEdit>(this, 1752);
  m_status->setReadOnly(true);
  m_status->setAccessibleName(QStringLiteral("update status"));
  m_status->setMinimumWidth(360);
  m_cancel = MakeControl<QPushButton>(this, 1486, "Cancel");
  m_cancel->setEnabled(false);  // until a file is being fetched
  layout->addWidget(m_status);
  layout->addWidget(m_cancel);
  connect(m_cancel, &QPushButton::clicked, this, &CDownloadDlg::reject);
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, &CDownloadDlg::OnTimer);
}

CDownloadDlg::~CDownloadDlg()
{
  Stop();
}

void CDownloadDlg::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (m_worker.joinable()) return;
  const UpdateServer server = m_server;
  const std::string folder = g_programFolder;
  m_worker = std::thread([this, server, folder] {
    UpdateOutcome outcome = RunSoftwareUpdate(server, folder, m_progress);
    m_outcome = std::move(outcome);
    m_done.store(true);
  });
  m_timer->start(100);
}

void CDownloadDlg::OnTimer()
{
  // Read first, so that the text shown last is the one the work ended with.
  const bool done = m_done.load();
  const std::string text = m_progress.Status();
  m_status->setText(QString::fromLatin1(text.c_str()));
  // Connecting and fetching the list cannot be cancelled; a file's download can, once it is open.
  if (m_progress.fileOpen.load()) m_cancel->setEnabled(true);
  if (done) {
    Stop();
    accept();
  }
}

void CDownloadDlg::Stop()
{
  m_timer->stop();
  if (m_worker.joinable()) {
    m_worker.join();
  }
}

void CDownloadDlg::reject()
{
  // Every transfer ends with the dialog; what was fetched whole stays in "Updates".
  m_progress.cancel.store(true);
  Stop();
  QDialog::reject();
}

void CheckForUpdates(const UpdateServer& server)
{
  if (theApp.m_updatePending) {
    ShowWarning(MainFrameWindow(), "Update process already completed.\nPlease restart Program.");
    return;
  }
  // Files that could not be put in place are not fetched.
  if (access(g_programFolder, W_OK) != 0) {
    ShowWarning(MainFrameWindow(),
                "The program folder cannot be written, so updates cannot be installed.\nPlease ask the person who "
                "installed the program to update it.");
    return;
  }
  CDownloadDlg dialog(server, qobject_cast<QWidget*>(MainFrameWindow()));
  dialog.exec();
  const UpdateOutcome& outcome = dialog.Outcome();
  if (outcome.cancelled || outcome.message.empty()) return;
  // A failure part-way leaves what was fetched in "Updates" but installs nothing.
  if (outcome.failed || !outcome.downloaded) {
    ShowFrameworkMessage(outcome.message.c_str());
    return;
  }
  theApp.m_updatePending = 1;
  if (AskYesNo(MainFrameWindow(), outcome.message.c_str()) == kIdYes && g_mainFrame) g_mainFrame->ExitProgram();
}

void OfferWeeklyUpdateCheck(double today)
{
  if (g_controllerAbsent.load() || g_updateDates[1] == 0.0 || today <= g_updateDates[1]) return;
  // Moved on before the question, so that No also waits for the next week; the exit keeps it on disk.
  g_updateDates[1] = today + 8;
  if (AskYesNo(MainFrameWindow(),
               "Do you want to check for Updates? \nThis program may terminate at the end of the "
               "update process.\nDo you want to continue?") == kIdYes)
    CheckForUpdates();
}

}  // namespace quorra
