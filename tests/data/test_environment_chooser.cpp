// The chooser of a preference set or a colour file: what it lists, what it preselects, the
// read-only note, and the immediate end with an empty list.
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "data/environment_chooser.h"
#include "platform/dialog_service.h"
#include "settings_test_support.h"

namespace quorra::test {
namespace {

constexpr const char* kReadOnly = "This file is read only";

// Runs the chooser against a test dialog service: each dialog shown leaves a record in
// dialogs_.dialogs and is answered from queued replies, so no user is needed. The folders a test
// makes are the entries it expects back.
class EnvironmentChooserTest : public SettingsTest {
 protected:
  // The removal comes after the base set-up, so a default set present by then cannot join the
  // lists. The expected entries and the empty-list test rely on this.
  void SetUp() override
  {
    SettingsTest::SetUp();
    QDir(QString::fromStdString(Path("Preferences/default"))).removeRecursively();
  }
  void TearDown() override
  {
    // A read-only folder must be writable again for the temporary folder to go.
    for (const std::string& folder : readOnlyFolders)
      QFile::setPermissions(QString::fromStdString(Path(folder)),
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SettingsTest::TearDown();
  }
  // mkpath also creates missing parents and accepts a folder that exists already. A read-only
  // folder keeps its execute bit, so it can still be entered, and is noted for TearDown.
  void MakeFolder(const std::string& relative, bool readOnly = false)
  {
    const QString path = QString::fromStdString(Path(relative));
    QDir().mkpath(path);
    if (readOnly) {
      QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
      readOnlyFolders.push_back(relative);
    }
  }

  // Paths as given to MakeFolder; TearDown passes them through Path again.
  std::vector<std::string> readOnlyFolders;
  TestDialogService dialogs_;
  // Declared after dialogs_, which it refers to, so it is destroyed first.
  ScopedDialogService scopedDialogs_{dialogs_};
};

TEST_F(EnvironmentChooserTest, StartupListShowsTheSetFoldersWithTheCurrentOnePreselected)
{
  // The expected order Alice, bob, Default ignores case; plain byte order would put bob last. The
  // folder with a leading dot is left out.
  for (const char* folder : {"Preferences/Default", "Preferences/bob", "Preferences/Alice", "Preferences/.svn"})
    MakeFolder(folder);
  Put("Preferences/old.env", "not a folder");
  // Differs in case from the folder bob, yet index 1 is preselected, and the result carries the
  // folder's spelling, not this one.
  CopyField(g_settingsFileNames.preferenceSet, "BOB");

  struct Case {
    const char* name;
    // When false, nothing is queued and the test service's own answer applies: OK on the
    // preselected entry.
    bool replied;
    DialogReply reply;
    const char* chosen;
    int dontShowAgain;
  };
  DialogReply other;
  // Index 2 of the sorted list is Default; the one click turns the check box on, hence
  // dontShowAgain 1.
  other.select = 2;
  other.checkClicks = {true};
  DialogReply closed;
  closed.result = 2;
  const Case cases[] = {
      {"OK on the preselected set", false, {}, "bob", 0},
      {"another set, not shown again", true, other, "Default", 1},
      {"closed without OK", true, closed, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records pile up over the cases, and each case expects exactly one.
    dialogs_.dialogs.clear();
    if (c.replied) dialogs_.QueueReply(c.reply);
    const EnvironmentChoice choice = RunEnvironmentChooser(kChooseAtStartup);
    ASSERT_EQ(dialogs_.dialogs.size(), 1u);
    const DialogRecord& shown = dialogs_.dialogs[0];
    EXPECT_EQ(shown.kind, DialogKind::ListChooser);
    EXPECT_EQ(shown.title, "Tarvix");
    EXPECT_EQ(shown.text, "Please select from the following list of Environments (Personal Preferences)");
    EXPECT_EQ(shown.entries, (std::vector<std::string>{"Alice", "bob", "Default"}));
    EXPECT_EQ(shown.preselected, 1);
    EXPECT_EQ(shown.note, "");
    EXPECT_TRUE(shown.checkBoxShown);
    EXPECT_EQ(choice.chosenName, c.chosen);
    EXPECT_EQ(choice.dontShowAgain, c.dontShowAgain);
  }
}

TEST_F(EnvironmentChooserTest, ReadOnlyNote)
{
  // Sorted, alpha is 0, locked 1 and zeta 2; the selection steps below use these indices.
  MakeFolder("Preferences/alpha");
  MakeFolder("Preferences/locked", true);
  MakeFolder("Preferences/zeta");
  CopyField(g_settingsFileNames.preferenceSet, "locked");

  // At start-up the note follows the selection; when the preference file is missing it is set
  // for the preselected entry only.
  struct Case {
    int mode;
    const char* prompt;
    bool checkBox;
    const char* afterOther;
    const char* afterLocked;
  };
  const Case cases[] = {
      {kChooseAtStartup, "Please select from the following list of Environments (Personal Preferences)", true, "",
       kReadOnly},
      {kChooseMissingPreferences, "Unable to find Preferences file. Please select from the following list:", false,
       kReadOnly, kReadOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Driven directly, not through RunEnvironmentChooser, so the note can be read between two
    // selection changes.
    EnvironmentChooser chooser(c.mode);
    ASSERT_TRUE(chooser.OnInitDialog());
    EXPECT_EQ(chooser.Prompt(), c.prompt);
    EXPECT_EQ(chooser.CheckBoxShown(), c.checkBox);
    EXPECT_EQ(chooser.Preselected(), 1);
    EXPECT_EQ(chooser.Note(), kReadOnly);
    // Moves to zeta, which is writable: the start-up mode clears the note, the other mode keeps
    // it.
    chooser.SelectionEnded(2);
    EXPECT_EQ(chooser.Note(), c.afterOther);
    chooser.SelectionEnded(1);
    EXPECT_EQ(chooser.Note(), c.afterLocked);
  }
}

TEST_F(EnvironmentChooserTest, ColourFilesAreListedInUpperCaseWithoutTheirExtension)
{
  MakeFolder("Colors");
  // The extension matches in either case and notes.txt is dropped. Blue.COL becomes BLUE and sorts
  // before GRAY although it is created last.
  for (const char* file : {"Colors/gray.col", "Colors/notes.txt", "Colors/Blue.COL"}) Put(file, "x");

  dialogs_.dialogs.clear();
  const EnvironmentChoice choice = RunEnvironmentChooser(kChooseMissingColors);

  ASSERT_EQ(dialogs_.dialogs.size(), 1u);
  const DialogRecord& shown = dialogs_.dialogs[0];
  EXPECT_EQ(shown.text, "Unable to find specified color file. Please select from the following list:");
  EXPECT_EQ(shown.entries, (std::vector<std::string>{"BLUE", "GRAY"}));
  EXPECT_EQ(shown.preselected, 0);
  EXPECT_FALSE(shown.checkBoxShown);
  EXPECT_EQ(choice.chosenName, "BLUE");
}

TEST_F(EnvironmentChooserTest, EmptyListEndsAtOnceWithAnEmptyChoice)
{
  Put("Preferences/old.env", "files do not count");
  for (int mode : {kChooseAtStartup, kChooseMissingColors, kChooseMissingPreferences}) {
    SCOPED_TRACE(mode);
    dialogs_.dialogs.clear();
    const EnvironmentChoice choice = RunEnvironmentChooser(mode);
    EXPECT_TRUE(dialogs_.dialogs.empty());
    EXPECT_EQ(choice.chosenName, "");
  }
  // A mode the chooser does not know shows an empty list.
  MakeFolder("Preferences/default");
  // The folder just made would be listed if this mode were handled like start-up. Unlike the three
  // modes above, a dialog does appear, and OK without an entry gives an empty name.
  const EnvironmentChoice choice = RunEnvironmentChooser(7);
  ASSERT_EQ(dialogs_.dialogs.size(), 1u);
  EXPECT_TRUE(dialogs_.dialogs[0].entries.empty());
  EXPECT_EQ(choice.chosenName, "");
}

}  // namespace
}  // namespace quorra::test
