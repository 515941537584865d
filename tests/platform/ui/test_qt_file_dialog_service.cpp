// The Qt file dialog as a request sets it up: an open dialog reads existing files, a save dialog
// takes any name and writes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "platform/message_service.h"
#include "platform/ui/qt_file_dialog_service.h"

namespace quorra {
namespace {

TEST(QtFileDialogService, OpenAndSaveRequestsSetTheDialogsMode)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    const char* name;
    bool save, mustExist;
    QFileDialog::AcceptMode accept;
    QFileDialog::FileMode mode;
    bool readOnly;
    bool dialogAsks;
  } const cases[] = {
      {"open", false, true, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, true, true},
      {"save", true, false, QFileDialog::AcceptSave, QFileDialog::AnyFile, false, true},
      {"save, the caller asks", true, false, QFileDialog::AcceptSave, QFileDialog::AnyFile, false, false},
  };
  for (const Case& c : cases) {
    FileDialogRequest request;
    request.title = "Store FFT Filter File";
    request.filters = {{"Filter files(*.FFT)", "*.FFT"}};
    request.saveDialog = c.save;
    request.mustExist = c.mustExist;
    request.dialogAsksOverwrite = c.dialogAsks;
    QFileDialog dialog;
    SetUpFileDialog(dialog, request);
    EXPECT_EQ(dialog.acceptMode(), c.accept) << c.name;
    EXPECT_EQ(dialog.fileMode(), c.mode) << c.name;
    EXPECT_EQ(dialog.testOption(QFileDialog::ReadOnly), c.readOnly) << c.name;
    EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite), !c.dialogAsks) << c.name;
  }
}

// The dialog lists a folder by names and kinds only: its type column does not come from a file's
// content, which the listing would read on the UI thread (a /proc file that waits for data stopped
// the program for good).
TEST(QtFileDialogService, TheListingNeverReadsTheFilesItShows)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile picture(dir.filePath(QStringLiteral("picture")));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));  // a PNG file's first bytes
  picture.close();
  FileDialogRequest request;
  request.title = "Open Data File";
  request.filters = {{"All(*.*)", "*.*"}};
  request.initialFolder = dir.path().toStdString();
  request.mustExist = true;
  QFileDialog dialog;
  SetUpFileDialog(dialog, request);
  dialog.show();
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  QElapsedTimer waited;
  waited.start();
  QModelIndex index;
  while (waited.elapsed() < 60000 && !(index = model->index(dir.filePath(QStringLiteral("picture")))).isValid())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(index.isValid());
  while (waited.elapsed() < 60000 && model->type(index).isEmpty())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(model->type(index).contains(QStringLiteral("PNG"))) << model->type(index).toStdString();
  EXPECT_FALSE(model->type(index).isEmpty());
}

// A name typed into a folder that is not there is refused with a box of the dialog's owner (the
// accepted dialog is hidden by then), and the dialog comes back until the folder exists.
TEST(QtFileDialogService, SaveAsAsksAgainWhileTheTypedFolderIsMissing)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TestMessageService boxes;
  ScopedMessageService scopedBoxes(boxes);
  QWidget owner;
  owner.show();
  FileDialogRequest request;
  request.owner = &owner;
  request.title = "Save As";
  request.initialFolder = dir.path().toStdString();
  request.filters = {{"Binary File(*.STP)", "*.STP"}};
  request.saveDialog = true;
  request.mustExist = false;
  request.dialogAsksOverwrite = false;
  request.folderMustExist = true;

  // The operator types a name into a missing folder first, then one into the folder itself.
  const std::vector<QString> typed = {QStringLiteral("missing/scan.STP"), QStringLiteral("scan.STP")};
  size_t shown = 0;
  int boxesOnScreen = 0;  // boxes that bypassed the program's message service
  std::function<void()> answer = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      ++boxesOnScreen;
      box->accept();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal);
               dialog && dialog->isVisible() && shown < typed.size()) {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(typed[shown++]);
      if (shown < typed.size()) QTimer::singleShot(10, answer);
      static_cast<QDialog*>(dialog)->accept();  // as the Save button does
      return;
    }
    QTimer::singleShot(10, answer);
  };
  QTimer::singleShot(10, answer);
  const FileDialogResult result = QtFileDialogService().RunOpenFileDialog(request);

  EXPECT_EQ(shown, typed.size());
  EXPECT_EQ(boxesOnScreen, 0);
  ASSERT_TRUE(result.accepted);
  EXPECT_EQ(result.paths, std::vector<std::string>{(dir.path() + QStringLiteral("/scan.STP")).toStdString()});
  const std::vector<MessageBoxRequest> asked = boxes.Boxes();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].owner, static_cast<WindowHandle>(&owner));
  EXPECT_EQ(asked[0].caption, "Save As");
  EXPECT_EQ(asked[0].text, (dir.path() + QStringLiteral("/missing")).toStdString() +
                               "\nPath does not exist.\nPlease verify the correct path was given.");
}

// The program reads a file whatever the letter case of its name, so an open dialog does too: a
// name typed in another case, or without the suffix the dialog adds in capitals, opens the file
// that is there rather than being called missing; a name of no file in any case still is.
TEST(QtFileDialogService, AnOpenDialogFindsATypedNameInAnyLetterCase)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"sim2.def", "Scan.stp"}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const struct {
    const char* typed;
    const char* extension;
    const char* opened;  // nullptr: the dialog says the file is missing and stays open
  } cases[] = {
      {"sim2", "DEF", "sim2.def"}, {"SIM2.DEF", "DEF", "sim2.def"}, {"sim2.def", "DEF", "sim2.def"},
      {"scan", "STP", "Scan.stp"}, {"sim3", "DEF", nullptr},        {"sim2", "STP", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FileDialogRequest request;
    request.title = "Open";
    request.initialFolder = dir.path().toStdString();
    const std::string pattern = std::string("*.") + c.extension;
    request.filters = {{"Files(" + pattern + ")", pattern}};
    request.defaultExtension = c.extension;
    request.mustExist = true;
    int missingSaid = 0;
    bool typed = false;
    QObject chain;  // ends this case's answers with it
    std::function<void()> answer = [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        ++missingSaid;
        box->accept();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog->isVisible()) {
        if (typed) {
          dialog->reject();  // still open after the typed name: the operator gives up
          return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromLatin1(c.typed));
        typed = true;
        QTimer::singleShot(10, &chain, answer);   // a missing file's box comes while the dialog accepts
        static_cast<QDialog*>(dialog)->accept();  // as the Open button does
        return;
      } else if (typed) {
        return;  // the dialog took the name and is gone
      }
      QTimer::singleShot(10, &chain, answer);
    };
    QTimer::singleShot(10, &chain, answer);
    const FileDialogResult result = QtFileDialogService().RunOpenFileDialog(request);
    if (c.opened) {
      ASSERT_TRUE(result.accepted);
      EXPECT_EQ(result.paths, std::vector<std::string>{dir.filePath(QString::fromLatin1(c.opened)).toStdString()});
      EXPECT_EQ(missingSaid, 0);
    } else {
      EXPECT_FALSE(result.accepted);
      EXPECT_EQ(missingSaid, 1);
    }
  }
}

}  // namespace
}  // namespace quorra
