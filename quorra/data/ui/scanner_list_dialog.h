#pragma once
// The "Scanner Listing" window: the message across the top, the list of calibration files below
// it, OK and Cancel on the right.
#include <QDialog>

#include "data/scanner_listing.h"

class QListWidget;
class QPlainTextEdit;

namespace quorra {

class ScannerListWindow : public QDialog {
  Q_OBJECT
 public:
  ScannerListWindow(const std::string& message, const std::vector<std::string>& entries, QWidget* parent = nullptr);
  QPlainTextEdit* messageBox() const { return m_message; }  // edit 1816
  QListWidget* fileList() const { return m_fileList; }      // list box 1815

 private:
  QPlainTextEdit* m_message;
  QListWidget* m_fileList;
};

// Shows the window modally, owned by `owner`.
class QtScannerListBackEnd : public ScannerListBackEnd {
 public:
  explicit QtScannerListBackEnd(QWidget* owner) : m_owner(owner) {}
  int Run(const std::string& message, const std::vector<std::string>& entries, int& selected) override;

 private:
  QWidget* m_owner;
};

// Makes the window the scanner listing of the program, owned by the main window.
void InstallScannerListWindow(QWidget* owner);

// The file dialog "Open Controller Definition Files": 0 with the chosen full path and the name
// without its extension, -1 when cancelled.
int ChooseControllerDefinitionFile(QWidget* owner, char (&path)[255], char (&name)[255]);

}  // namespace quorra
