/*
 * Lets the operator pick one file of a given extension from the hardware folder and hands back its
 * bare name. ChooseScanner fills the one shared dialog object, then DoModal lists the folder,
 * passes the list to the installed back-end and turns the returned row into chosenName. The row
 * number only has meaning for that list, so the same vector is used for showing and for taking the
 * name.
 */
#include "data/scanner_listing.h"

#include <QDir>
#include <QStringList>

#include "data/settings_io.h"
#include "data/settings_names.h"
#include "platform/file_stream.h"

namespace quorra {

CScannerListDlg g_scannerListDlg;

namespace {

ScannerListBackEnd* g_backEnd = nullptr;

}  // namespace

// Logs the call before looking at the queue, so a dialog that cancels on an empty queue is
// recorded too.
int TestScannerListBackEnd::Run(const std::string& message, const std::vector<std::string>& entries, int& selected)
{
  messages.push_back(message);
  shownEntries.push_back(entries);
  if (replies.empty()) {
    selected = -1;
    return 2;
  }
  Reply reply = replies.front();
  replies.erase(replies.begin());
  selected = reply.selected;
  return reply.result;
}

// Keeps the bare pointer without owning it, so the back-end must outlive its use here.
void InstallScannerListBackEnd(ScannerListBackEnd* backEnd)
{
  g_backEnd = backEnd;
}

std::vector<std::string> CScannerListDlg::ListScannerFiles() const
{
  // Listed in name order regardless of case, as the preference-set chooser lists its files.
  std::vector<std::string> names;
  const QDir folder(QString::fromLocal8Bit(ResolvePathCase(std::string(g_programFolder) + "Hardware/").c_str()));
  const QStringList entries = folder.entryList({QStringLiteral("*.") + QString::fromLocal8Bit(extension.c_str())},
                                               QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  for (const QString& entry : entries) names.push_back(entry.toLocal8Bit().toStdString());
  return names;
}

void CScannerListDlg::TakeSelection(const std::vector<std::string>& entries, int selected)
{
  // Cleared first, so a row of -1 or one past the list leaves no name from an earlier dialog.
  chosenName[0] = '\0';
  if (selected < 0 || selected >= static_cast<int>(entries.size())) return;
  CopyField(chosenName, entries[selected].c_str());
  StripShortExtension(chosenName);
}

int CScannerListDlg::DoModal()
{
  const std::vector<std::string> entries = ListScannerFiles();
  int selected = -1;
  int result = g_backEnd ? g_backEnd->Run(message, entries, selected) : 2;
  // The name is taken when the window closes, for OK and for Cancel alike.
  TakeSelection(entries, selected);
  return result;
}

std::string ChooseScanner(const std::string& message, const char* extension)
{
  CScannerListDlg& dialog = g_scannerListDlg;
  dialog.message = message;
  dialog.extension = extension;
  // A cancelled dialog may still have filled chosenName, so the result decides, not the name.
  if (dialog.DoModal() != 1) return {};
  return dialog.chosenName;
}

}  // namespace quorra
