#pragma once
// The file-dialog service on Qt: QFileDialog in its own (non-native) form, so that panels of the
// program can sit below the file list and filters behave alike on every desktop.
#include <functional>
#include <string>

#include <QWidget>

#include "platform/file_dialog_service.h"

class QFileDialog;

namespace quorra {

class QtFileDialogService : public FileDialogService {
 public:
  FileDialogResult RunOpenFileDialog(const FileDialogRequest& request) override;
};

// A panel that checks what was typed into it before the dialog is confirmed: while it refuses
// (and has said why), the dialog stays open and nothing is chosen.
class FileDialogPanel : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual bool TakesWhatWasTyped() { return true; }
};

// Makes the panel of a template name: a widget that the dialog then owns. The panel sees the
// dialog open and close through its own show and destruction.
using FileDialogPanelFactory = std::function<QWidget*(QFileDialog* dialog)>;
void RegisterFileDialogPanel(const std::string& templateName, FileDialogPanelFactory factory);

// The Qt name filter of a filter: the caption shown as it stands, matching by the pattern, where
// "*.*" means every file as it does on the system the files come from.
QString QtNameFilter(const FileDialogFilter& filter);

// The program's own dialog, its icons and type names taken from the names and kinds of the files
// it lists, never from their content (reading a /proc file or a fifo would wait for good).
void UseProgramFileDialog(QFileDialog& dialog);
// Builds the dialog of a request (without running it), its panel included.
void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request);
// The filter in force, 1 for the request's first.
int SelectedFilterIndex(const QFileDialog& dialog, const FileDialogRequest& request);

}  // namespace quorra
