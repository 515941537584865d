#pragma once
// The program's real file dialogs, used as an operator uses them: a name is typed into the dialog's
// name field (or the proposed one kept) and the Open or Save button clicked, or Enter pressed in the
// field when the button is not offered. Each box that comes while the dialog takes the name is
// recorded and answered in turn; a dialog still open after that (a box answered No, a name said
// missing) is given up with Cancel.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "../folder_files.h"
#include "platform/file_dialog_service.h"
#include "platform/ui/qt_file_dialog_service.h"

namespace quorra_test {

struct TypedDialogRun {
  quorra::FileDialogRequest request;
  quorra::FileDialogResult result;
  bool buttonOffered = false;      // the Open or Save button was enabled once the name stood there
  std::vector<std::string> boxes;  // the texts of the boxes the dialog showed, in order
  QString nameAfterFirstTry;       // the name field when the dialog stayed open
};

// Runs the request's real dialog, types `typed` (nothing typed: the proposed name stays) and takes
// it as described above, answering the dialog's boxes from `answers` (OK once they run out). With
// `moveTo` the operator first moves the dialog to that folder, as a click in its list does.
inline TypedDialogRun RunTypedDialog(const quorra::FileDialogRequest& request, const QString& typed,
                                     std::vector<QMessageBox::StandardButton> answers = {}, bool keepProposed = false,
                                     const QString& moveTo = {})
{
  EnsureWidgetsApp();
  TypedDialogRun run;
  run.request = request;
  int tried = 0;
  QObject chain;  // ends the run's answers with it
  std::function<void()> answer = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      run.boxes.push_back(box->text().toStdString());
      const QMessageBox::StandardButton given = answers.empty() ? QMessageBox::Ok : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      if (QAbstractButton* button = box->button(given))
        button->click();
      else
        box->accept();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog->isVisible()) {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      if (!name || !buttons) {
        ADD_FAILURE() << "the dialog has no name field or buttons";
        dialog->reject();
        return;
      }
      // Typed into the field of the active dialog, as an operator types: the dialog fills the
      // field from the list's selection while the field has not the focus.
      if (!dialog->isActiveWindow() || !name->hasFocus()) {
        dialog->activateWindow();
        name->setFocus();
        QTimer::singleShot(10, &chain, answer);
        return;
      }
      if (tried == 0 && !moveTo.isEmpty() && dialog->directory().absolutePath() != moveTo) {
        dialog->setDirectory(moveTo);
        QTimer::singleShot(10, &chain, answer);
        return;
      }
      if (tried == 1) run.nameAfterFirstTry = name->text();
      if (tried++ == 1) {
        dialog->reject();  // still open: the operator gives up
        return;
      }
      if (!keepProposed) name->setText(typed);
      QPushButton* go = buttons->button(request.saveDialog ? QDialogButtonBox::Save : QDialogButtonBox::Open);
      if (!go) {
        ADD_FAILURE() << "the dialog has no Open or Save button";
        dialog->reject();
        return;
      }
      run.buttonOffered = go->isEnabled();
      QTimer::singleShot(10, &chain, answer);  // a box comes while the dialog takes the name
      if (go->isEnabled()) {
        go->click();
      } else {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(name, &enter);
      }
      return;
    } else if (tried > 0 && !modal) {
      return;  // the dialog took the name and is gone
    }
    QTimer::singleShot(10, &chain, answer);
  };
  QTimer::singleShot(10, &chain, answer);
  run.result = quorra::QtFileDialogService().RunOpenFileDialog(request);
  return run;
}

// The file dialog service for a command run through: each dialog the command asks for is the real
// one, given the next queued name; with none queued the dialog is cancelled unseen.
class TypingFileDialogService : public quorra::FileDialogService {
 public:
  // The next dialog gets `typed`; `keepProposed` leaves the proposed name in the field instead.
  void QueueTyped(QString typed, std::vector<QMessageBox::StandardButton> answers = {}, bool keepProposed = false)
  {
    m_queue.push_back({std::move(typed), std::move(answers), keepProposed, {}});
  }
  // The next dialog is first moved to `folder`, then gets `typed`.
  void QueueTypedIn(QString folder, QString typed, std::vector<QMessageBox::StandardButton> answers = {})
  {
    m_queue.push_back({std::move(typed), std::move(answers), false, std::move(folder)});
  }
  void QueueProposed(std::vector<QMessageBox::StandardButton> answers = {})
  {
    QueueTyped(QString(), std::move(answers), true);
  }

  quorra::FileDialogResult RunOpenFileDialog(const quorra::FileDialogRequest& request) override
  {
    if (m_queue.empty()) {
      runs.push_back({request, {}, false, {}, {}});
      return {};
    }
    const Typed next = std::move(m_queue.front());
    m_queue.pop_front();
    runs.push_back(RunTypedDialog(request, next.typed, next.answers, next.keepProposed, next.moveTo));
    return runs.back().result;
  }

  std::vector<TypedDialogRun> runs;

 private:
  struct Typed {
    QString typed;
    std::vector<QMessageBox::StandardButton> answers;
    bool keepProposed;
    QString moveTo;
  };
  std::deque<Typed> m_queue;
};

// A row of a save command's table: the files there before (each holding its own name), the name
// typed and the answer to the dialog's question, the file that question names (nullptr: none
// asked) and the file written (nullptr: none).
struct SaveRow {
  std::vector<const char*> files;
  const char* typed;
  QMessageBox::StandardButton answer;
  const char* asked;
  const char* written;
};

// The folder holding exactly the row's files before it runs.
inline void PutRowFiles(const QString& folder, const SaveRow& row)
{
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  for (const char* name : row.files) {
    QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly) || file.write(name) < 0) ADD_FAILURE() << "cannot put " << name;
  }
}

// The boxes the save dialog showed for the row: the replace question about the file it names.
inline std::vector<std::string> RowQuestion(const SaveRow& row)
{
  if (!row.asked) return {};
  return {std::string(row.asked) + " already exists.\nDo you want to replace it?"};
}

}  // namespace quorra_test
