// The scanner listing and controller definition windows on the offscreen platform.
#include <fstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "../../app/app_test_env.h"
#include "../../app/ui/ui_test_env.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "data/scanner_listing.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/ui/scanner_list_dialog.h"
#include "platform/file_dialog_service.h"
#include "platform/ui/qt_file_dialog_service.h"

namespace quorra::test {
namespace {

// Runs `act` on the modal window that opens next.
template <class Window, class Act>
void WhenModalOpens(Act act)
{
  // The timer is set before the window exists and fires inside its modal loop. act is copied into
  // the lambda because this function has returned by then; whatever act itself captures by
  // reference must live until the modal call ends.
  QTimer::singleShot(0, [act] {
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    act(window);
  });
}

class ScannerListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ASSERT_TRUE(folder.isValid());
    QDir().mkpath(folder.path() + "/Hardware");
    // The suffixes differ in case and in kind: an "STM" listing has to take both scan files and
    // leave out tube.afm.
    for (const char* file : {"scan1.stm", "scan2.STM", "tube.afm"})
      std::ofstream(folder.path().toStdString() + "/Hardware/" + file) << "last_entry    \r\n";
    // Points the program folder at the temporary one, so the listing reads the Hardware folder
    // made above.
    CopyField(g_programFolder, (folder.path().toStdString() + "/").c_str());
    InstallScannerListWindow(nullptr);
  }
  // The back end is installed globally and would otherwise stay in place after the fixture is
  // gone.
  void TearDown() override { InstallScannerListBackEnd(nullptr); }
  QTemporaryDir folder;
  QtFileDialogService qtDialogs;
  // Declared after qtDialogs, which it refers to: members are destroyed in reverse order, so the
  // scope ends while the service still exists.
  ScopedFileDialogService useQtDialogs{qtDialogs};
};

TEST_F(ScannerListWindowTest, ShowsTheMessageAndTheFilesOfOneKind)
{
  QStringList shown;
  QString message;
  WhenModalOpens<ScannerListWindow>([&](ScannerListWindow* window) {
    // The texts are copied out while the window is open and compared after ChooseScanner has
    // returned.
    message = window->messageBox()->toPlainText();
    for (int row = 0; row < window->fileList()->count(); ++row) shown << window->fileList()->item(row)->text();
    // Rows count from 0, so row 1 is "scan2.STM"; the name given back has lost its suffix.
    window->fileList()->setCurrentRow(1);
    window->accept();
  });
  EXPECT_EQ(ChooseScanner("STM Scanner Calibration File not Found: x.", "STM"), "scan2");
  EXPECT_EQ(shown, (QStringList{"scan1.stm", "scan2.STM"}));
  EXPECT_EQ(message, "STM Scanner Calibration File not Found: x.");
}

TEST_F(ScannerListWindowTest, ListsTheFilesInNameOrderWhateverTheirCase)
{
  // The preference-set chooser orders its names without regard to case; so does this list.
  for (const char* file : {"Tip.STM", "beetle.stm", "Alpha.stm"})
    std::ofstream(folder.path().toStdString() + "/Hardware/" + file) << "last_entry    \r\n";
  QStringList shown;
  WhenModalOpens<ScannerListWindow>([&](ScannerListWindow* window) {
    for (int row = 0; row < window->fileList()->count(); ++row) shown << window->fileList()->item(row)->text();
    // Row 4 is the last of five. Sorted by character code, capitals would come first (Alpha, Tip,
    // beetle, scan1, scan2) and this row would give "scan2" instead of "Tip".
    window->fileList()->setCurrentRow(4);
    window->accept();
  });
  EXPECT_EQ(ChooseScanner("m", "STM"), "Tip");
  EXPECT_EQ(shown, (QStringList{"Alpha.stm", "beetle.stm", "scan1.stm", "scan2.STM", "Tip.STM"}));
}

TEST_F(ScannerListWindowTest, OkWithoutSelectionAndCancelChooseNothing)
{
  // The AFM list does hold a file, tube.afm, so the empty result comes from the missing selection
  // and not from an empty list.
  WhenModalOpens<ScannerListWindow>([](ScannerListWindow* window) { window->accept(); });
  EXPECT_EQ(ChooseScanner("m", "AFM"), "");
  WhenModalOpens<ScannerListWindow>([](ScannerListWindow* window) {
    window->fileList()->setCurrentRow(0);
    window->reject();
  });
  EXPECT_EQ(ChooseScanner("m", "AFM"), "");
  // The cancelled selection is still recorded in the shared dialog data, so chosenName alone does
  // not tell whether the operator pressed OK; the returned name does.
  EXPECT_STREQ(g_scannerListDlg.chosenName, "tube");
}

TEST_F(ScannerListWindowTest, ControllerDefinitionChoiceGivesPathAndName)
{
  std::ofstream(folder.path().toStdString() + "/Hardware/sim.def") << "last_entry    \r\n";
  char path[255] = {};
  char name[255] = {};
  WhenModalOpens<QFileDialog>([this](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Open Controller Definition Files");
    // The dialog opens on the Hardware folder with the name field offering every definition.
    EXPECT_EQ(QDir(dialog->directory()), QDir(folder.path() + "/Hardware"));
    auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->text(), "*.def");
    dialog->selectFile(folder.path() + "/Hardware/sim.def");
    // accept is protected in QFileDialog; invoking the slot by its name goes through Qt's
    // meta-object, which does not apply C++ access rules.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // 0 reports a choice and -1 a cancelled dialog. The path comes back whole, the name without
  // folder and suffix.
  EXPECT_EQ(ChooseControllerDefinitionFile(nullptr, path, name), 0);
  EXPECT_STREQ(name, "sim");
  EXPECT_EQ(std::string(path), folder.path().toStdString() + "/Hardware/sim.def");

  WhenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(ChooseControllerDefinitionFile(nullptr, path, name), -1);
}

// The controller definition dialog takes the file a name stands for: a name typed without ".DEF"
// and the file's name in another letter case with and without its suffix all choose sim.def,
// without a word. The proposed name is the pattern: Enter lists the definitions, says nothing and
// chooses nothing.
TEST_F(ScannerListWindowTest, ControllerDefinitionChoiceTakesTheFileANameStandsFor)
{
  const std::string sim = folder.path().toStdString() + "/Hardware/sim.def";
  std::ofstream(sim) << "last_entry    \r\n";
  quorra_test::TypingFileDialogService dialogs;
  // From here to the end of the test the chooser runs its dialogs through the typing service
  // instead of the fixture's Qt one.
  ScopedFileDialogService useDialogs(dialogs);
  char path[255] = {};
  char name[255] = {};
  dialogs.QueueProposed();
  EXPECT_EQ(ChooseControllerDefinitionFile(nullptr, path, name), -1);
  ASSERT_EQ(dialogs.runs.size(), 1u);
  EXPECT_EQ(dialogs.runs.back().request.title, "Open Controller Definition Files");
  EXPECT_EQ(dialogs.runs.back().boxes, std::vector<std::string>{});
  EXPECT_EQ(dialogs.runs.back().nameAfterFirstTry, "*.def") << "the dialog stays open on the definitions";
  for (const char* typed : {"sim", "SIM.DEF", "Sim"}) {
    SCOPED_TRACE(typed);
    // Both fields are emptied for each name, so a result left over from the name before cannot
    // pass for a new one.
    CopyField(path, "");
    CopyField(name, "");
    dialogs.QueueTyped(QString::fromLatin1(typed));
    EXPECT_EQ(ChooseControllerDefinitionFile(nullptr, path, name), 0);
    EXPECT_EQ(dialogs.runs.back().boxes, std::vector<std::string>{});
    // The path carries the spelling on disk: "SIM.DEF" must still give ".../Hardware/sim.def".
    EXPECT_EQ(std::string(path), sim);
    EXPECT_STREQ(name, "sim");
  }
}

TEST_F(ScannerListWindowTest, ControllerDefinitionDialogListsLowerCaseFilesUnderItsOneFilter)
{
  const std::string hardware = folder.path().toStdString() + "/Hardware/";
  std::ofstream(hardware + "sim.def") << "last_entry    \r\n";
  // A file of another kind in the same folder, which the filter has to keep out of the list.
  std::ofstream(hardware + "head.mic") << "last_entry    \r\n";
  QStringList filters;
  QStringList listed;
  WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
    // The filters as the dialog shows them.
    if (auto* shown = dialog->findChild<QComboBox*>("fileTypeCombo")) {
      for (int i = 0; i < shown->count(); ++i) filters << shown->itemText(i);
    }
    auto* view = dialog->findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr) << "the program's own dialog, not the desktop's";
    // Qt's file model reads the folder in the background, so the rows appear only while events are
    // served. The wait ends as soon as sim.def is listed, or after 5000 milliseconds.
    quorra_test::ServeEventsUntil(
        [&] {
          // The condition is tried repeatedly; without clearing, the rows of each try would pile
          // up and the exact comparison at the end would fail.
          listed.clear();
          // Rows are counted below the view's root index, which stands for the folder on show; the
          // model's own top level is the file system.
          for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
          return listed.contains("sim.def");
        },
        5000);
    dialog->reject();
  });
  char path[255] = {};
  char name[255] = {};
  EXPECT_EQ(ChooseControllerDefinitionFile(nullptr, path, name), -1);
  EXPECT_EQ(filters, QStringList{"Controller Definition Files(*.DEF)"});
  // Comparing the whole list checks both sides of the filter: "*.DEF" matches the lower-case
  // sim.def, and head.mic is absent.
  EXPECT_EQ(listed, QStringList{"sim.def"});
}

}  // namespace
}  // namespace quorra::test
