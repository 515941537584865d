// The chooser window on the offscreen platform: it shows what its logic gives and passes the
// operator's selection, check box and OK back.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "../../app/ui/ui_test_env.h"
#include "data/ui/environment_chooser_dlg.h"

namespace quorra::test {
namespace {

// A chooser whose note names the last selection, recording the events it receives.
class ScriptedChooser : public ListChooser {
 public:
  std::string Title() const override { return "Tarvix"; }
  std::string Prompt() const override { return "Pick one"; }
  const std::vector<std::string>& Entries() const override { return entries; }
  // Counts from 0, so 1 opens the list on "bob"; the first test reads the same number back from
  // the combo box.
  int Preselected() const override { return 1; }
  std::string Note() const override { return note; }
  bool CheckBoxShown() const override { return checkBox; }
  // Changing the note here shows whether the window asks for Note() again after a selection: index
  // 2 has to turn the shown text into "selected 2".
  void SelectionEnded(int index) override
  {
    selections.push_back(index);
    note = "selected " + std::to_string(index);
  }
  void CheckClicked(bool checked) override { checks.push_back(checked); }
  void Ok(int index) override { oks.push_back(index); }

  std::vector<std::string> entries{"Alice", "bob", "Default"};
  std::string note = "This file is read only";
  bool checkBox = true;
  // The vectors keep the calls in order, so a test can tell one report from two, or from none.
  std::vector<bool> checks;
  std::vector<int> oks;
  std::vector<int> selections;
};

TEST(EnvironmentChooserWindow, ShowsTheListAndReportsTheOperatorsChoice)
{
  quorra_test::EnsureWidgetsApp();
  ScriptedChooser chooser;
  CEnvironmentChooserDlg dlg(chooser);
  EXPECT_EQ(dlg.windowTitle(), "Tarvix");
  EXPECT_EQ(dlg.prompt()->text(), "Pick one");
  ASSERT_EQ(dlg.setList()->count(), 3);
  EXPECT_EQ(dlg.setList()->currentIndex(), 1);
  EXPECT_EQ(dlg.note()->text(), "This file is read only");
  EXPECT_TRUE(dlg.note()->isReadOnly());

  dlg.setList()->setCurrentIndex(2);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
  // emits it to stand for a pick with the mouse.
  Q_EMIT dlg.setList()->activated(2);
  EXPECT_EQ(dlg.note()->text(), "selected 2");
  dlg.dontShow()->click();
  EXPECT_EQ(chooser.checks, std::vector<bool>{true});
  // The button is found by its object name. Its click has to pass the current index, 2, to Ok and
  // close the window as accepted.
  dlg.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(chooser.oks, std::vector<int>{2});
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(EnvironmentChooserWindow, TheNoteFollowsASelectionMadeWithoutTheMouse)
{
  quorra_test::EnsureWidgetsApp();
  ScriptedChooser chooser;
  CEnvironmentChooserDlg dlg(chooser);
  EXPECT_TRUE(chooser.selections.empty()) << "the preselection is no selection of the operator";
  // An assistive tool sets the selection; the combo emits no activation.
  dlg.setList()->setCurrentIndex(0);
  // Comparing the whole vector also checks the count: reporting the same change twice would give
  // {0, 0}.
  EXPECT_EQ(chooser.selections, std::vector<int>{0});
  EXPECT_EQ(dlg.note()->text(), "selected 0");
  dlg.setList()->setCurrentIndex(2);
  EXPECT_EQ(chooser.selections, (std::vector<int>{0, 2}));
  EXPECT_EQ(dlg.note()->text(), "selected 2");
}

TEST(EnvironmentChooserWindow, CheckBoxHiddenWhenTheModeHasNone)
{
  quorra_test::EnsureWidgetsApp();
  ScriptedChooser chooser;
  chooser.checkBox = false;
  CEnvironmentChooserDlg dlg(chooser);
  // A child of a window that is not shown is never visible, so without this call the next check
  // would pass even for a check box left in place.
  dlg.show();
  EXPECT_FALSE(dlg.dontShow()->isVisible());
  dlg.reject();  // closing without OK reports no choice
  EXPECT_TRUE(chooser.oks.empty());
}

}  // namespace
}  // namespace quorra::test
