// The file dialogs on the offscreen platform: filters and start folder of a request, the chosen
// paths, and the "Import Raw Data File" option panel, filled as the dialog appears, with its
// presets and the options written back when the dialog goes, even when it is cancelled.
#include <fstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "control/acquisition_timers.h"
#include "data/raw_import.h"
#include "data/ui/raw_import_panel.h"
#include "platform/message_service.h"
#include "platform/ui/qt_file_dialog_service.h"

namespace quorra::test {
namespace {

TEST(RawImportDialog, PanelShowsEditsAndKeepsTheOptions)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  RegisterRawImportPanel();
  // The flag is global and outlives the test, so it is put back to 0 at the end.
  g_acquisitionTimers.displayActive = 1;
  // Fresh options supply the 512 columns and 256 bytes to skip expected below. swapBytes is then
  // set to 1 so that the preset has a checked button to clear.
  g_rawImportOptions = RawImportOptions{};
  g_rawImportOptions.swapBytes = 1;

  FileDialogRequest request;
  request.title = "Import Raw Data File";
  request.filters = {{"All(*.*)", "*.*"}, {"Data files(*.STP)", "*.STP"}};
  // Filter numbers count from 1 here: 2 means the second entry, "*.STP".
  request.filterIndex = 2;
  request.initialFolder = folder.path().toStdString();
  request.panel = "LOADALIEN";
  auto* dialog = new QFileDialog;
  SetUpFileDialog(*dialog, request);
  EXPECT_EQ(dialog->windowTitle(), "Import Raw Data File");
  // Qt reads the patterns from the last pair of parentheses, so each filter carries its pattern in
  // a pair of its own after the caption. "*.*" becomes "*", which also matches names without a
  // dot.
  EXPECT_EQ(dialog->nameFilters(), (QStringList{"All(*.*) (*)", "Data files(*.STP) (*.STP)"}));
  EXPECT_EQ(SelectedFilterIndex(*dialog, request), 2);
  // The temporary folder may be reached through a symbolic link, so both sides are resolved before
  // they are compared.
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
  auto* shownFilter = dialog->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(shownFilter, nullptr);
  EXPECT_EQ(shownFilter->itemText(0), "All(*.*)") << "the caption exactly as given";

  auto* panel = dialog->findChild<RawImportPanel*>();
  ASSERT_NE(panel, nullptr);
  dialog->show();
  EXPECT_TRUE(panel->button(kRawSwapBytesId)->isChecked());
  EXPECT_TRUE(panel->button(kRawBinaryId)->isChecked());
  EXPECT_EQ(panel->edit(kRawColumnsId)->text(), "512");
  EXPECT_EQ(panel->edit(kRawSkipBytesId)->text(), "256");

  // Typed before the preset to show what the preset leaves alone: columns stays at 128, while the
  // bytes to skip go from 256 to 8192.
  panel->edit(kRawColumnsId)->setText("128");
  panel->button(kRawDigitalInstId)->click();
  EXPECT_EQ(panel->edit(kRawSkipBytesId)->text(), "8192");
  EXPECT_EQ(panel->edit(kRawColumnsId)->text(), "128");
  EXPECT_FALSE(panel->button(kRawSwapBytesId)->isChecked());
  EXPECT_TRUE(panel->button(kRawSignedId)->isChecked());
  panel->edit(kRawRowsId)->setText("96");

  dialog->reject();
  delete dialog;
  // The options are read only after the dialog has been both rejected and deleted, so the checks
  // do not depend on which of the two steps writes them back.
  const RawImportOptions& o = g_rawImportOptions;
  EXPECT_EQ(o.columns, 128);
  EXPECT_EQ(o.rows, 96) << "typed after the preset, kept although cancelled";
  EXPECT_EQ(o.layout, 1);
  EXPECT_EQ(o.skipBytes, 8192);
  EXPECT_EQ(o.sixteenBits, 1);
  // The options started with 1, so 0 shows that the button cleared by the preset was written back
  // too.
  EXPECT_EQ(o.swapBytes, 0);
  g_acquisitionTimers.displayActive = 0;
}

TEST(RawImportDialog, NumberBoxesAreNamedByTheirCaptions)
{
  // A screen reader, or a check that drives the dialog by names, finds each number box by the
  // caption beside it and types the option it means.
  quorra_test::EnsureWidgetsApp();
  RegisterRawImportPanel();
  g_acquisitionTimers.displayActive = 1;
  g_rawImportOptions = RawImportOptions{};
  FileDialogRequest request;
  request.title = "Import Raw Data File";
  request.filters = {{"All(*.*)", "*.*"}};
  request.panel = "LOADALIEN";
  auto* dialog = new QFileDialog;
  SetUpFileDialog(*dialog, request);
  auto* panel = dialog->findChild<RawImportPanel*>();
  ASSERT_NE(panel, nullptr);
  dialog->show();
  // Walks the line edits under the panel and compares their accessible names. No match gives
  // nullptr, which the caller's ASSERT_NE reports together with the caption.
  const auto byName = [panel](const QString& name) -> QLineEdit* {
    for (QLineEdit* box : panel->findChildren<QLineEdit*>()) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
      if (face && face->text(QAccessible::Name) == name) return box;
    }
    return nullptr;
  };
  // Three different numbers make a mix-up visible: if "horizontal" named the rows box, 300 would
  // turn up in rows instead of columns.
  const struct {
    const char* caption;
    const char* typed;
  } boxes[] = {{"horizontal", "300"}, {"vertical", "200"}, {"skip first", "64"}};
  for (const auto& b : boxes) {
    QLineEdit* box = byName(QString::fromLatin1(b.caption));
    ASSERT_NE(box, nullptr) << b.caption;
    box->setText(QString::fromLatin1(b.typed));
  }
  dialog->reject();
  delete dialog;
  EXPECT_EQ(g_rawImportOptions.columns, 300);
  EXPECT_EQ(g_rawImportOptions.rows, 200);
  EXPECT_EQ(g_rawImportOptions.skipBytes, 64);
  g_acquisitionTimers.displayActive = 0;
}

TEST(RawImportDialog, RunningTheDialogGivesTheChosenPaths)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The service is expected to give full paths, compared as plain strings below, so the folder is
  // taken in its resolved form from the start.
  const std::string dir = QDir(folder.path()).canonicalPath().toStdString();
  // The two data files differ in the case of their suffix, and both must be accepted under
  // "*.STP".
  for (const char* name : {"a.STP", "b.stp", "c.txt"}) std::ofstream(dir + "/" + name) << "x";
  FileDialogRequest request;
  request.title = "Open Data File";
  request.filters = {{"Data files(*.STP)", "*.STP"}, {"ASCII Data files(*.DAT)", "*.DAT"}};
  request.initialFolder = dir;
  request.multipleSelection = true;
  QtFileDialogService service;

  // RunOpenFileDialog does not return until its window closes, so the steps that drive the window
  // are queued first; the timer fires once the dialog's own event loop runs.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Several names go into the one name field, each in double quotes with a space between, which
    // is how QFileDialog reads a multiple selection.
    dialog->selectFile(QStringLiteral("\"a.STP\" \"b.stp\""));
    // accept is protected in QFileDialog but public in QDialog. The cast only gets past the access
    // rule; the call is virtual and still runs the file dialog's own accept.
    static_cast<QDialog*>(dialog)->accept();
  });
  const FileDialogResult chosen = service.RunOpenFileDialog(request);
  EXPECT_TRUE(chosen.accepted);
  EXPECT_EQ(chosen.paths, (std::vector<std::string>{dir + "/a.STP", dir + "/b.stp"}));
  // The request sets no filter number, and the result names the first filter, counted from 1.
  EXPECT_EQ(chosen.filterIndex, 1);

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  const FileDialogResult cancelled = service.RunOpenFileDialog(request);
  EXPECT_FALSE(cancelled.accepted);
  EXPECT_TRUE(cancelled.paths.empty());
}

// A number box whose text is no size or header length is refused when Open is pressed: the box
// shows the option it keeps again, a message says why, and the dialog stays open, so nothing is
// imported (an unreadable text was read as 0, and the import then stopped without a word).
TEST(RawImportDialog, OpenWithATextThatIsNoWholeNumberSaysSoAndKeepsTheDialogOpen)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string dir = QDir(folder.path()).canonicalPath().toStdString();
  // 8192 bytes, which is 64 by 64 values of two bytes each; 64 is also the size typed in the
  // accepted run at the end.
  std::ofstream(dir + "/scan.raw") << std::string(64 * 64 * 2, 'x');
  RegisterRawImportPanel();
  g_acquisitionTimers.displayActive = 1;
  TestMessageService boxes;
  ScopedMessageService scopedBoxes(boxes);
  FileDialogRequest request;
  request.title = "Import Raw Data File";
  request.filters = {{"All(*.*)", "*.*"}};
  request.initialFolder = dir;
  request.panel = "LOADALIEN";
  const std::string whole = " is a whole number from 0 to 2147483647): the field keeps ";
  // There are two kinds of refusal. "12x", an empty text and "abc" are no numbers at all; "-128",
  // "1.5" and "3000000000" are numbers, but negative, fractional or above 2147483647, and their
  // message names the allowed range.
  const struct {
    int id;
    const char* typed;
    std::string said;
  } cases[] = {
      {kRawColumnsId, "12x", "\"12x\" is not a number: the field keeps 512."},
      {kRawRowsId, "", "\"\" is not a number: the field keeps 512."},
      {kRawSkipBytesId, "abc", "\"abc\" is not a number: the field keeps 256."},
      {kRawColumnsId, "-128", "\"-128\" is refused (a number of columns" + whole + "512."},
      {kRawRowsId, "1.5", "\"1.5\" is refused (a number of rows" + whole + "512."},
      {kRawSkipBytesId, "3000000000", "\"3000000000\" is refused (a number of bytes to skip" + whole + "256."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case starts from the default options and an empty message list, so the kept value and
    // the single message belong to this text alone.
    g_rawImportOptions = RawImportOptions{};
    boxes.Clear();
    bool stayedOpen = false;
    QString shown;
    // Capturing by reference works because RunOpenFileDialog returns only after the dialog has
    // closed, while these locals still exist.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* panel = dialog->findChild<RawImportPanel*>();
      ASSERT_NE(panel, nullptr);
      panel->edit(c.id)->setText(QString::fromLatin1(c.typed));
      dialog->selectFile(QStringLiteral("scan.raw"));
      static_cast<QDialog*>(dialog)->accept();  // as Open does
      // Has to be read between accept and reject: after reject the dialog is hidden in any case,
      // and the check would say nothing about the refusal.
      stayedOpen = dialog->isVisible();
      shown = panel->edit(c.id)->text();
      // A refused accept leaves the modal loop running, so the dialog is closed here; otherwise
      // RunOpenFileDialog would not return.
      dialog->reject();
    });
    const FileDialogResult result = QtFileDialogService().RunOpenFileDialog(request);
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(result.paths.empty()) << "nothing to import";
    EXPECT_EQ(shown, c.id == kRawSkipBytesId ? "256" : "512");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.said);
    // Cancelling writes the panel back as well, so these checks show that the refused text did not
    // reach the options on that way either.
    EXPECT_EQ(g_rawImportOptions.columns, 512);
    EXPECT_EQ(g_rawImportOptions.rows, 512);
    EXPECT_EQ(g_rawImportOptions.skipBytes, 256);
  }
  // Whole numbers are taken and the dialog gives the chosen file.
  g_rawImportOptions = RawImportOptions{};
  boxes.Clear();
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* panel = dialog->findChild<RawImportPanel*>();
    ASSERT_NE(panel, nullptr);
    // Blanks around a number do not count: " 64 " is taken as 64.
    panel->edit(kRawColumnsId)->setText(QStringLiteral(" 64 "));
    panel->edit(kRawRowsId)->setText(QStringLiteral("64"));
    // 0 is the lowest number allowed and must replace the default of 256 without a message.
    panel->edit(kRawSkipBytesId)->setText(QStringLiteral("0"));
    dialog->selectFile(QStringLiteral("scan.raw"));
    static_cast<QDialog*>(dialog)->accept();
  });
  const FileDialogResult taken = QtFileDialogService().RunOpenFileDialog(request);
  EXPECT_TRUE(taken.accepted);
  EXPECT_EQ(taken.paths, (std::vector<std::string>{dir + "/scan.raw"}));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(g_rawImportOptions.columns, 64);
  EXPECT_EQ(g_rawImportOptions.skipBytes, 0);
  g_acquisitionTimers.displayActive = 0;
}

}  // namespace
}  // namespace quorra::test
