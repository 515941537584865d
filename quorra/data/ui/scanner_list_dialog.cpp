/*
 * Runs two modal choosers for the data code. InstallScannerListWindow hands the scanner listing a
 * back end whose Run builds a fresh ScannerListWindow for each call and turns its outcome into a
 * result number and a row. ChooseControllerDefinitionFile goes through the current file-dialog
 * service instead, and fills the caller's two fixed buffers only when a file was chosen.
 */
#include "data/ui/scanner_list_dialog.h"

#include <memory>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/settings_io.h"
#include "data/settings_names.h"
#include "platform/ansi_text.h"
#include "platform/file_dialog_service.h"

namespace quorra {

ScannerListWindow::ScannerListWindow(const std::string& message, const std::vector<std::string>& entries,
                                     QWidget* parent)
    : QDialog(parent), m_message(new QPlainTextEdit(this)), m_fileList(new QListWidget(this))
{
  setWindowTitle("Scanner Listing");
  m_message->setObjectName("1816");
  m_message->setReadOnly(true);
  m_message->setPlainText(AnsiToQString(message));
  m_message->setMaximumHeight(60);
  m_fileList->setObjectName("1815");
  for (const std::string& entry : entries) m_fileList->addItem(AnsiToQString(entry));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_fileList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

  auto* left = new QVBoxLayout;
  left->addWidget(m_message);
  left->addWidget(m_fileList);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(buttons);
}

// Returns 1 for OK or a double click and 2 for Cancel or a closed window; selected is set in both
// cases.
int QtScannerListBackEnd::Run(const std::string& message, const std::vector<std::string>& entries, int& selected)
{
  ScannerListWindow window(message, entries, m_owner);
  const int result = window.exec() == QDialog::Accepted ? 1 : 2;
  // A list can have a current item that is not highlighted, so both are tested. Rows count from
  // zero: the third entry gives 2, no highlighted entry gives -1.
  selected = window.fileList()->currentItem() && window.fileList()->currentItem()->isSelected()
                 ? window.fileList()->currentRow()
                 : -1;
  return result;
}

void InstallScannerListWindow(QWidget* owner)
{
  // Static, because only a raw pointer is handed on and the back end must outlive this call. A
  // second call destroys the earlier one, so the new pointer has to be installed straight after.
  static std::unique_ptr<QtScannerListBackEnd> backEnd;
  backEnd = std::make_unique<QtScannerListBackEnd>(owner);
  InstallScannerListBackEnd(backEnd.get());
}

int ChooseControllerDefinitionFile(QWidget* owner, char (&path)[255], char (&name)[255])
{
  FileDialogRequest request;
  request.owner = owner;
  request.title = "Open Controller Definition Files";
  request.filters = {{"Controller Definition Files(*.DEF)", "*.DEF"}};
  request.defaultExtension = "DEF";
  request.initialFolder = std::string(g_programFolder) + "Hardware/";
  // The name field starts as the pattern, so typing over it or pressing Enter lists the definitions.
  request.initialName = "*.def";
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return -1;
  const std::string& chosen = result.paths.front();
  CopyField(path, chosen.c_str());
  // Only the last part of the path is kept, so a path ending in "Hardware/abc.DEF" leaves "abc"
  // once the extension is stripped.
  CopyField(name, QStringToAnsi(QFileInfo(QString::fromLocal8Bit(chosen)).fileName()).c_str());
  StripShortExtension(name);
  return 0;
}

}  // namespace quorra
