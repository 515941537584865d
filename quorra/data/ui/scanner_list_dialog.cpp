#include "data/ui/scanner_list_dialog.h"

#include <memory>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/settings_io.h"
#include "data/settings_names.h"
#include "platform/ansi_text.h"
#include "platform/ui/qt_file_dialog_service.h"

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

int QtScannerListBackEnd::Run(const std::string& message, const std::vector<std::string>& entries, int& selected)
{
  ScannerListWindow window(message, entries, m_owner);
  const int result = window.exec() == QDialog::Accepted ? 1 : 2;
  selected = window.fileList()->currentItem() && window.fileList()->currentItem()->isSelected()
                 ? window.fileList()->currentRow()
                 : -1;
  return result;
}

void InstallScannerListWindow(QWidget* owner)
{
  static std::unique_ptr<QtScannerListBackEnd> backEnd;
  backEnd = std::make_unique<QtScannerListBackEnd>(owner);
  InstallScannerListBackEnd(backEnd.get());
}

int ChooseControllerDefinitionFile(QWidget* owner, char (&path)[255], char (&name)[255])
{
  QFileDialog dialog(owner, "Open Controller Definition Files",
                     AnsiToQString(std::string(g_programFolder) + "Hardware/"), "Controller Definition Files(*.DEF)");
  // The program's own dialog matches the pattern without regard to case, so "sim.def" is listed
  // under "*.DEF" as it is where file names ignore case.
  UseProgramFileDialog(dialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix("DEF");
  dialog.setOption(QFileDialog::ReadOnly, true);
  // The name field starts as the pattern, so typing over it or pressing Enter lists the definitions.
  dialog.selectFile("*.def");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return -1;
  const QString chosen = dialog.selectedFiles().first();
  CopyField(path, QStringToAnsi(chosen).c_str());
  CopyField(name, QStringToAnsi(QFileInfo(chosen).fileName()).c_str());
  StripShortExtension(name);
  return 0;
}

}  // namespace quorra
