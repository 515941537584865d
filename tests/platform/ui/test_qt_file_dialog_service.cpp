// The Qt file dialog as a request sets it up: an open dialog reads existing files, a save dialog
// takes any name and writes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "platform/file_stream.h"
#include "platform/message_service.h"
#include "platform/ui/qt_file_dialog_service.h"
#include "typed_file_dialog.h"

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

using quorra_test::RunTypedDialog;

// The program reads a file whatever the letter case of its name, so an open dialog does too: a
// name typed in another case, or without the suffix the dialog adds in capitals (the chosen
// filter's where the dialog has no default extension of its own, as a viewer's Open), is offered
// with the Open button and opens the file that is there, alone, as a full path or in a list of
// quoted names; a name of no file in any case, alone or in a list, is not offered, and Enter has it
// said missing.
TEST(QtFileDialogService, AnOpenDialogFindsATypedNameInAnyLetterCase)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"sim2.def", "Scan.stp", "sweep1.ivs"}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const struct {
    const char* typed;  // a name from "/" on is typed after the folder's path
    const char* extension;
    bool multiple;                    // several files may be chosen, every file listed unless `filtered`
    bool offered;                     // the Open button is enabled once the name is typed
    std::vector<const char*> opened;  // none: the dialog says a file is missing and stays open
    const char* missing;              // the name said missing
    bool filtered = false;            // the filter's suffix and no default extension of the dialog's own
  } cases[] = {
      {"sim2", "DEF", false, true, {"sim2.def"}, nullptr},
      {"SIM2.DEF", "DEF", false, true, {"sim2.def"}, nullptr},
      {"sim2.def", "DEF", false, true, {"sim2.def"}, nullptr},
      {"scan", "STP", false, true, {"Scan.stp"}, nullptr},
      {"\"SCAN.STP\"", "STP", false, true, {"Scan.stp"}, nullptr},
      {"\"SIM2.def\" \"scan.STP\"", "DEF", true, true, {"sim2.def", "Scan.stp"}, nullptr},
      {"sim3", "DEF", false, false, {}, "sim3.DEF"},
      {"sim2", "STP", false, false, {}, "sim2.STP"},
      {"\"SIM2.def\" \"scan3.STP\"", "DEF", true, false, {}, "scan3.STP"},
      // The dialog offers the listed file it finds itself; the missing one is said on the click.
      {"\"sim2.def\" \"Scan3.stp\"", "DEF", true, true, {}, "Scan3.stp"},
      // A viewer's Open: its filter alone gives the suffix; the proposed name is the file's without it.
      {"sweep1", "ivs", true, true, {"sweep1.ivs"}, nullptr, true},
      {"SWEEP1", "ivs", true, true, {"sweep1.ivs"}, nullptr, true},
      {"/sweep1", "ivs", true, true, {"sweep1.ivs"}, nullptr, true},
      {"/SWEEP1.IVS", "ivs", true, true, {"sweep1.ivs"}, nullptr, true},
      {"sweep2", "ivs", true, false, {}, "sweep2.ivs", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FileDialogRequest request;
    request.title = "Open";
    request.initialFolder = dir.path().toStdString();
    const std::string pattern = c.multiple && !c.filtered ? std::string("*.*") : std::string("*.") + c.extension;
    request.filters = {{"Files(" + pattern + ")", pattern}, {"Others(*.xt1)", "*.xt1"}};
    if (!c.filtered) request.defaultExtension = c.extension;
    request.mustExist = true;
    request.multipleSelection = c.multiple;
    const QString typed = (c.typed[0] == '/' ? dir.path() : QString()) + QString::fromLatin1(c.typed);

    const quorra_test::TypedDialogRun run = RunTypedDialog(request, typed);

    EXPECT_EQ(run.buttonOffered, c.offered);
    if (!c.opened.empty()) {
      ASSERT_TRUE(run.result.accepted);
      std::vector<std::string> expected;
      for (const char* name : c.opened) expected.push_back(dir.filePath(QString::fromLatin1(name)).toStdString());
      EXPECT_EQ(run.result.paths, expected);
      EXPECT_TRUE(run.boxes.empty());
    } else {
      EXPECT_FALSE(run.result.accepted);
      EXPECT_EQ(run.boxes,
                std::vector<std::string>{std::string(c.missing) +
                                         "\nFile not found.\nPlease verify the correct file name was given."});
    }
  }
}

// The program writes over a file whatever the letter case of the name it is given, so a save
// dialog that asks before replacing a file asks about the file a name in another case would
// replace, naming it; No keeps the dialog open with the name as typed, Yes takes that file.
TEST(QtFileDialogService, ASaveDialogAsksAboutTheFileANameInAnotherCaseReplaces)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    QFile file(dir.filePath(QStringLiteral("pulseECtip.vbs")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::string question = "pulseECtip.vbs already exists.\nDo you want to replace it?";
  const struct {
    const char* typed;
    QMessageBox::StandardButton answer;
    const char* saved;  // nullptr: nothing taken
    bool asked;
  } cases[] = {
      {"PULSEECTIP", QMessageBox::No, nullptr, true},
      {"PULSEECTIP", QMessageBox::Yes, "pulseECtip.vbs", true},
      {"PulseEcTip.VBS", QMessageBox::Yes, "pulseECtip.vbs", true},
      {"pulseECtip", QMessageBox::Yes, "pulseECtip.vbs", true},
      {"bias7", QMessageBox::Yes, "bias7.vbs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FileDialogRequest request;
    request.title = "Save Script";
    request.saveDialog = true;
    request.mustExist = false;
    request.dialogAsksOverwrite = true;
    request.initialFolder = dir.path().toStdString();
    request.initialName = "Untitled.vbs";
    request.filters = {{"VBScript Files(*.vbs)", "*.vbs"}};
    request.defaultExtension = "vbs";

    const quorra_test::TypedDialogRun run = RunTypedDialog(request, QString::fromLatin1(c.typed), {c.answer});

    if (c.asked) {
      EXPECT_EQ(run.boxes, std::vector<std::string>{question});
    } else {
      EXPECT_TRUE(run.boxes.empty());
    }
    if (c.saved) {
      ASSERT_TRUE(run.result.accepted);
      EXPECT_EQ(run.result.paths, std::vector<std::string>{dir.filePath(QString::fromLatin1(c.saved)).toStdString()});
    } else {
      EXPECT_FALSE(run.result.accepted);
      EXPECT_EQ(run.nameAfterFirstTry, QString::fromLatin1(c.typed));
    }
  }
}

// A command that writes a chosen name elsewhere (its own folder, the name cut at its first ".",
// its own suffix) gives the dialog its "file this name writes": the dialog asks about that file,
// named with its folder, and never about the file of the name typed.
TEST(QtFileDialogService, ASaveDialogAsksOnlyAboutTheFileTheCommandWrites)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir own;
  QTemporaryDir shown;
  ASSERT_TRUE(own.isValid() && shown.isValid());
  for (const QString& path :
       {own.filePath(QStringLiteral("default.des")), shown.filePath(QStringLiteral("default.des")),
        shown.filePath(QStringLiteral("mine.des"))}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::string ownFolder = own.path().toStdString();
  const std::string question = ownFolder + "/default.des already exists.\nDo you want to replace it?";
  std::vector<std::string> asked;  // what the dialog asked the command
  const struct {
    const char* typed;
    QMessageBox::StandardButton answer;
    bool asked;
    const char* taken;  // the path handed on, in the folder shown; nullptr: nothing taken
  } cases[] = {
      {"default", QMessageBox::No, true, nullptr},
      {"default", QMessageBox::Yes, true, "default.des"},
      {"\"default\"", QMessageBox::No, true, nullptr},  // quoted, as the dialog also takes a name
      {"default.v2", QMessageBox::Yes, true, "default.v2"},
      {"mine", QMessageBox::Yes, false, "mine.des"},  // stands only where the dialog shows: not written
      {"fresh", QMessageBox::Yes, false, "fresh.des"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    asked.clear();
    FileDialogRequest request;
    request.title = "store desktop file";
    request.saveDialog = true;
    request.mustExist = false;
    request.initialFolder = shown.path().toStdString();
    request.filters = {{"desktop files(*.des)", "*.des"}};
    request.defaultExtension = "des";
    request.writtenFile = [&](const std::string& chosen) {
      asked.push_back(chosen);
      std::string name = chosen.substr(chosen.rfind('/') + 1);
      name = name.substr(0, name.find('.'));
      return FileWrittenFor(ownFolder + "/" + name + ".des");
    };

    const quorra_test::TypedDialogRun run = RunTypedDialog(request, QString::fromLatin1(c.typed), {c.answer});

    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), shown.filePath(QString::fromLatin1(c.taken ? c.taken : "default.des")).toStdString());
    EXPECT_EQ(run.boxes, c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
    if (c.taken) {
      ASSERT_TRUE(run.result.accepted);
      EXPECT_EQ(run.result.paths, std::vector<std::string>{shown.filePath(QString::fromLatin1(c.taken)).toStdString()});
    } else {
      EXPECT_FALSE(run.result.accepted);
      EXPECT_EQ(run.nameAfterFirstTry, QString::fromLatin1(c.typed));
    }
  }
}

}  // namespace
}  // namespace quorra
