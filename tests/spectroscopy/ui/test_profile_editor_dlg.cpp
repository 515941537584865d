// The "EDIT PROFILE" dialog run for a page as the operator uses it: fields shown from the profile,
// codes typed and left, saving under a new name, cancelling, and a profile that cannot be loaded.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QExposeEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include "../../app/ui/ui_test_env.h"
#include "../../file_write_failure.h"
#include "../file_fixture.h"
#include "data/settings_names.h"
#include "spectroscopy/profile_editor.h"
#include "spectroscopy/ui/profile_editor_dlg.h"

namespace quorra::test {
namespace {

class ProfileEditorDlgTest : public FileTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
    std::strcpy(savedSet, g_settingsFileNames.preferenceSet);
    std::strcpy(g_settingsFileNames.preferenceSet, "Lab");
    QDir(folder.path()).mkpath("Preferences/Lab");
    SpectroscopyProfile p = DefaultIvProfile();
    p.minimum[1] = 0.05f;
    ASSERT_EQ(SaveProfile(p, root + "Plots/iv.pro"), 0);
  }
  void TearDown() override
  {
    std::strcpy(g_settingsFileNames.preferenceSet, savedSet);
    FileTest::TearDown();
  }

  // Runs the editor for the page (viewer slot 2) and acts on the dialog while it is open.
  void Edit(const std::function<void(CEditProfileDlg&)>& act)
  {
    bool acted = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CEditProfileDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      acted = true;
      act(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    EditPageProfile(*page, 2);
    EXPECT_TRUE(acted);
  }
  static QLineEdit* Field(CEditProfileDlg& d, int id) { return qobject_cast<QLineEdit*>(d.Field(id)); }
  static void Type(CEditProfileDlg& d, int id, const char* text)
  {
    Field(d, id)->setText(QString::fromLatin1(text));
    Q_EMIT Field(d, id)->editingFinished();
  }
  static void Click(CEditProfileDlg& d, const char* id) { d.findChild<QPushButton*>(QLatin1String(id))->click(); }

  char savedSet[sizeof g_settingsFileNames.preferenceSet] = {};
};

TEST_F(ProfileEditorDlgTest, CodesTypedAndLeftAreParsedAndShownAgain)
{
  Edit([](CEditProfileDlg& d) {
    EXPECT_EQ(d.windowTitle(), "EDIT PROFILE");
    EXPECT_EQ(Field(d, 2111)->text(), "0.1") << "min of control 1 shown with one decimal";
    EXPECT_EQ(Field(d, 273)->text(), "I1");
    EXPECT_EQ(d.Field(2112), nullptr) << "control 2 has only its label";
    const struct {
      const char* typed;
      const char* shown;
    } cases[] = {{"T", "T"}, {"S10", "S10"}, {"Sx", "S3"}};
    for (const auto& c : cases) {
      Type(d, 273, c.typed);
      EXPECT_EQ(Field(d, 273)->text(), c.shown) << c.typed;
    }
    // The first output's code is taken as typed, three characters at most.
    Type(d, 271, "Sxyz");
    EXPECT_EQ(Field(d, 271)->text(), "Sx") << "shown as letter and second character";
    EXPECT_EQ(std::string(g_editProfile.copy.codes[1]), "Sxy");
  });
}

TEST_F(ProfileEditorDlgTest, TheDialogDrawnAgainShowsTheCopyOverTextNotTakenYet)
{
  Edit([](CEditProfileDlg& d) {
    QApplication::processEvents();     // the dialog drawn when it opened
    Field(d, 2104)->setText("typed");  // label of control 3, not left yet
    Field(d, 2111)->setText("7.5");    // min of control 1
    Field(d, 2104)->update();          // the field's own repaint while typing
    QApplication::processEvents();
    EXPECT_EQ(Field(d, 2104)->text(), "typed");
    // The window uncovered: the window system has all of it drawn again.
    QExposeEvent uncovered(QRegion(QRect(QPoint(0, 0), d.windowHandle()->size())));
    QApplication::sendEvent(d.windowHandle(), &uncovered);
    EXPECT_EQ(Field(d, 2104)->text(), "Current");
    EXPECT_EQ(Field(d, 2111)->text(), "0.1");
  });
}

// A number field that is left with text that is no number keeps the copy's value, shows it again
// ("%1.1f", the modes "%d", formula factors "%1.4f") and says so; so does SAVE for a field it reads
// back. A number is taken when the field is left, so the window drawn again shows it, and saving
// reads back the one decimal shown.
TEST_F(ProfileEditorDlgTest, NumberFieldsRefuseTextThatIsNoNumber)
{
  SpectroscopyProfile p = DefaultIvProfile();
  p.minimum[1] = 0.05f;
  p.maximum[1] = 4.0f;
  p.modes[1] = 3;
  p.maxOutput[4] = 2.5f;
  p.formulaFactor[1] = 1.5f;
  ASSERT_EQ(SaveProfile(p, root + "Plots/iv.pro"), 0);
  Edit([this](CEditProfileDlg& d) {
    // A number beyond a float's range is refused as well: the limits, outputs and factors have no
    // range of their own to hold it in.
    const std::string beyond = "is refused (a number is within -3.40282e+38 to 3.40282e+38)";
    const struct {
      int id;
      const char* typed;
      const char* kept;
      std::string reason = "is not a number";
    } cases[] = {{2111, "abc", "0.1"},          {2131, "fast", "3"},
                 {2154, "1.5x", "2.5"},         {1073, "", "1.5000"},
                 {2111, "1e39", "0.1", beyond}, {2121, "-1e39", "4.0", beyond},
                 {2154, "1e39", "2.5", beyond}, {1073, "-1e39", "1.5000", beyond},
                 {2111, "nan", "0.1"},          {1073, "inf", "1.5000"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
      messages.Clear();
      Type(d, c.id, c.typed);
      EXPECT_EQ(Field(d, c.id)->text(), c.kept);
      ASSERT_EQ(messages.Boxes().size(), 1u);
      EXPECT_EQ(messages.Boxes()[0].text,
                std::string("\"") + c.typed + "\" " + c.reason + ": the field keeps " + c.kept + ".");
    }
    messages.Clear();
    Type(d, 2111, "1.25");
    EXPECT_EQ(Field(d, 2111)->text(), "1.2");
    QExposeEvent uncovered(QRegion(QRect(QPoint(0, 0), d.windowHandle()->size())));
    QApplication::sendEvent(d.windowHandle(), &uncovered);
    EXPECT_EQ(Field(d, 2111)->text(), "1.2") << "a number taken is not lost when the window is drawn again";
    EXPECT_TRUE(messages.Boxes().empty());
    Field(d, 2121)->setText("x");  // max of control 1, saved without leaving the field
    Click(d, "145");
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "\"x\" is not a number: the field keeps 4.0.");
  });
  SpectroscopyProfile saved;
  ASSERT_EQ(ReadProfileFile(root + "Plots/iv.pro", saved), 0);
  EXPECT_FLOAT_EQ(saved.minimum[1], 1.2f);
  EXPECT_FLOAT_EQ(saved.maximum[1], 4.0f);
  EXPECT_EQ(saved.modes[1], 3);
  EXPECT_FLOAT_EQ(saved.maxOutput[4], 2.5f);
  EXPECT_FLOAT_EQ(saved.formulaFactor[1], 1.5f);
}

// A mode is a signed 32-bit whole number of decades: a number beyond it is held at the nearer end,
// not wrapped, shown as kept and said (one no float holds is refused); SAVE takes what is shown and
// says nothing more.
TEST_F(ProfileEditorDlgTest, AModeBeyondAWholeNumberIsLimitedAndSaid)
{
  Edit([this](CEditProfileDlg& d) {
    const struct {
      int id;
      const char* typed;
      const char* kept;
      const char* said;  // the whole message, or nullptr
    } cases[] = {
        {2131, "1e12", "2147483647",
         "\"1e12\" is limited (a mode is at most 2147483647): the mode is set to 2147483647."},
        {2131, "5e12", "2147483647", "\"5e12\" is limited (a mode is at most 2147483647): the field keeps 2147483647."},
        // A number no float holds is refused as in every field: the mode stays.
        {2131, "1e39", "2147483647",
         "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 2147483647."},
        {2134, "-1e12", "-2147483648",
         "\"-1e12\" is limited (a mode is at least -2147483648): the mode is set to -2147483648."},
        {2135, "4", "4", nullptr},
        {2133, "abc", "0", "\"abc\" is not a number: the field keeps 0."},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      messages.Clear();
      Type(d, c.id, c.typed);
      EXPECT_EQ(Field(d, c.id)->text(), c.kept);
      std::vector<std::string> said;
      for (const auto& box : messages.Boxes()) said.push_back(box.text);
      EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    }
    messages.Clear();
    Click(d, "145");
    EXPECT_TRUE(messages.Boxes().empty());
  });
  SpectroscopyProfile saved;
  ASSERT_EQ(ReadProfileFile(root + "Plots/iv.pro", saved), 0);
  EXPECT_EQ(saved.modes[1], 2147483647);
  EXPECT_EQ(saved.modes[4], -2147483647 - 1);
  EXPECT_EQ(saved.modes[5], 4);
}

TEST_F(ProfileEditorDlgTest, SaveAndExitWritesTheProfileUnderTheNewName)
{
  Edit([](CEditProfileDlg& d) {
    Field(d, 2104)->setText("Current 2");  // label of control 3
    Field(d, 273)->setText("S10");
    Field(d, 146)->setText("iv2");
    qobject_cast<QCheckBox*>(d.Field(1097))->setChecked(true);
    Click(d, "145");
  });
  EXPECT_STREQ(page->profileName, "iv2");
  SpectroscopyProfile saved;
  ASSERT_EQ(ReadProfileFile(root + "Plots/iv2.pro", saved), 0);
  EXPECT_STREQ(saved.labels[3], "Current 2");
  EXPECT_EQ(FormatProfileCode(saved.codes[3]), "S10");
  EXPECT_FLOAT_EQ(saved.minimum[1], 0.1f) << "the shown 0.1 was read back";
  EXPECT_STREQ(saved.digitalControl, "010000000");
  EXPECT_STREQ(page->profile.labels[3], "Current 2") << "the page reloaded the new profile";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "Preferences/Lab/iv2.ivs")));
  EXPECT_TRUE(messages.Boxes().empty());
}

// "SAVE && EXIT" under a name other than the profile's own writes "Plots/<name>.pro" and, as the
// editor closes, the page's settings file "Preferences/<set>/<name>.ivs", the page going by the name
// with a short extension cut off. Both are written under that cut name, and a file standing at
// either is replaced only after the question that names it: No (to either) keeps the dialog open
// with the typed name and writes nothing; cancelling then rewrites only the page's own settings
// file. A name that would leave "Plots/" is refused, saying why.
TEST_F(ProfileEditorDlgTest, SavingUnderAnotherNameAsksBeforeReplacingTheFilesItWrites)
{
  const std::string folderRefused =
      "The profile name must not hold \"/\", \"\\\", \":\" or \"..\":\n"
      "profiles are kept in the folder \"Plots\".";
  struct Row {
    const char* what;
    std::vector<std::string> standing;  // files of someone's, below the program folder
    const char* typed;
    bool saves;  // the dialog closes, the profile written
    std::vector<int> answers;
    std::vector<std::string> asked;    // the files the questions name, in turn
    std::vector<std::string> written;  // the files whose bytes change (or that are new)
    const char* pageName;              // the page's profile afterwards
  };
  const Row rows[] = {
      {"its own name", {}, "iv", true, {}, {}, {"Plots/iv.pro", "Preferences/Lab/iv.ivs"}, "iv"},
      {"another profile, Yes to both",
       {"Plots/other.pro", "Preferences/Lab/other.ivs"},
       "other",
       true,
       {kIdYes, kIdYes},
       {"Plots/other.pro", "Preferences/Lab/other.ivs"},
       {"Plots/other.pro", "Preferences/Lab/other.ivs"},
       "other"},
      {"another profile, No",
       {"Plots/other.pro", "Preferences/Lab/other.ivs"},
       "other",
       false,
       {kIdNo},
       {"Plots/other.pro"},
       {"Preferences/Lab/iv.ivs"},
       "iv"},
      {"another profile, No to its settings",
       {"Plots/other.pro", "Preferences/Lab/other.ivs"},
       "other",
       false,
       {kIdYes, kIdNo},
       {"Plots/other.pro", "Preferences/Lab/other.ivs"},
       {"Preferences/Lab/iv.ivs"},
       "iv"},
      {"the profile's suffix typed",
       {"Plots/other.pro"},
       "other.pro",
       true,
       {kIdYes},
       {"Plots/other.pro"},
       {"Plots/other.pro", "Preferences/Lab/other.ivs"},
       "other"},
      {"a name whose short extension is cut",
       {"Plots/x.pro"},
       "x.01",
       true,
       {kIdYes},
       {"Plots/x.pro"},
       {"Plots/x.pro", "Preferences/Lab/x.ivs"},
       "x"},
      {"a dotted name kept whole",
       {"Plots/x.pro"},
       "x.2024",
       true,
       {},
       {},
       {"Plots/x.2024.pro", "Preferences/Lab/x.2024.ivs"},
       "x.2024"},
      {"a profile in another case",
       {"Plots/Other.pro"},
       "other",
       true,
       {kIdYes},
       {"Plots/Other.pro"},
       {"Plots/Other.pro", "Preferences/Lab/other.ivs"},
       "other"},
      {"two profiles that differ only in case",
       {"Plots/Other.pro", "Plots/other.pro"},
       "other",
       true,
       {kIdYes},
       {"Plots/other.pro"},
       {"Plots/other.pro", "Preferences/Lab/other.ivs"},
       "other"},
      {"a folder part", {}, "../other", false, {}, {}, {"Preferences/Lab/iv.ivs"}, "iv"},
      {"a folder below", {}, "sub/other", false, {}, {}, {"Preferences/Lab/iv.ivs"}, "iv"},
  };
  auto filesBelow = [this] {
    std::map<std::string, std::string> files;
    QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const std::string path = it.next().toStdString();
      files[path.substr(root.size())] = ReadBytes(path);
    }
    return files;
  };
  const std::string ownProfile = ReadBytes(root + "Plots/iv.pro");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QDir(QString::fromStdString(root + "Preferences/Lab")).removeRecursively();
    QDir(folder.path()).mkpath("Preferences/Lab");
    QDir(QString::fromStdString(root + "Plots")).removeRecursively();
    QDir(folder.path()).mkpath("Plots/sub");
    WriteBytes(root + "Plots/iv.pro", ownProfile);
    std::strcpy(page->profileName, "iv");
    for (const std::string& file : row.standing) WriteBytes(root + file, "someone's " + file);
    const std::map<std::string, std::string> before = filesBelow();
    messages.Clear();
    for (int answer : row.answers) messages.QueueAnswer(answer);
    bool keptOpen = false;
    QString nameShown;
    Edit([&](CEditProfileDlg& d) {
      Field(d, 2104)->setText("Current 2");
      Field(d, 146)->setText(QString::fromLatin1(row.typed));
      Click(d, "145");
      keptOpen = d.isVisible();
      nameShown = Field(d, 146)->text();
    });
    std::vector<std::string> shown;
    for (const MessageBoxRequest& box : messages.Boxes()) shown.push_back(box.text);
    std::vector<std::string> expected;
    for (const std::string& file : row.asked) expected.push_back(root + file + " already exists! Overwrite ?");
    if (std::string(row.typed).find('/') != std::string::npos) expected.push_back(folderRefused);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(keptOpen, !row.saves);
    if (keptOpen) {
      EXPECT_EQ(nameShown.toStdString(), row.typed) << "the name typed, to be changed";
    }
    const std::map<std::string, std::string> after = filesBelow();
    std::vector<std::string> changed;
    for (const auto& [file, bytes] : after)
      if (!before.count(file) || before.at(file) != bytes) changed.push_back(file);
    std::vector<std::string> written = row.written;
    std::sort(written.begin(), written.end());
    EXPECT_EQ(changed, written);
    EXPECT_EQ(after.size(), before.size() + std::count_if(row.written.begin(), row.written.end(),
                                                          [&](const std::string& f) { return !before.count(f); }));
    EXPECT_STREQ(page->profileName, row.pageName);
    if (row.saves) {
      EXPECT_STREQ(page->profile.labels[3], "Current 2") << "the page loaded the profile written";
    }
  }
}

// "SAVE && EXIT" with a profile file that cannot be written says the file and the system's reason
// and keeps the dialog open with the edits in it; the file that was there stays byte for byte.
TEST_F(ProfileEditorDlgTest, AProfileThatCannotBeSavedIsSaidAndTheEditsStay)
{
  struct Case {
    const char* what;
    const char* name;
    bool diskFull;
    std::string reason;
  } cases[] = {
      {"a full disk", "iv", true, "File too large"},
      {"a folder at the name", "iv3", false, "Is a directory"},
  };
  QDir(folder.path()).mkpath("Plots/iv3.pro");
  const std::string before = ReadBytes(root + "Plots/iv.pro");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    Edit([&c](CEditProfileDlg& d) {
      Field(d, 2104)->setText("Current 2");
      Field(d, 146)->setText(c.name);
      {
        std::unique_ptr<FileSizeLimit> full = c.diskFull ? std::make_unique<FileSizeLimit>(16) : nullptr;
        Click(d, "145");
      }
      EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
      EXPECT_EQ(Field(d, 2104)->text(), "Current 2") << "with the edits in it";
    });
    const std::string path = root + "Plots/" + c.name + ".pro";
    ASSERT_FALSE(messages.Boxes().empty());
    EXPECT_EQ(messages.Boxes().front().text, "Unable to save profile!\nUnable to write " + path + ": " + c.reason);
    EXPECT_EQ(ReadBytes(root + "Plots/iv.pro"), before);
  }
}

// Saving the profile of the live electrochemistry page sends the cell word again: gain 1 gives
// the code 8, control character 1 (the cell, kept on) adds 2 and character 0 (the profile's "POT"
// box, on) adds 1. A view-only page sends nothing.
TEST_F(ProfileEditorDlgTest, SavingAnElectrochemistryProfileSendsTheCellWord)
{
  SpectroscopyProfile cell = DefaultEcProfile();
  std::strcpy(cell.digitalControl, "100000000");
  ASSERT_EQ(SaveProfile(cell, root + "Plots/cell.pec"), 0);
  page->pageKind = 1;
  std::strcpy(page->profileName, "cell");
  for (int viewOnly : {0, 1}) {
    page->viewOnly = uint8_t(viewOnly);
    page->y_gain = 1;
    std::strcpy(page->digitalStates, "01000");
    controller.boolId = -1;
    controller.boolValue = -1;
    Edit([](CEditProfileDlg& d) { Click(d, "145"); });
    EXPECT_EQ(controller.boolId, viewOnly ? -1 : 19) << viewOnly;
    EXPECT_EQ(controller.boolValue, viewOnly ? -1 : 11) << viewOnly;
  }
}

TEST_F(ProfileEditorDlgTest, CancelStillRewritesTheSettingsFileAndReloads)
{
  page->profile.labels[3][0] = 'X';
  Edit([](CEditProfileDlg& d) {
    Field(d, 2104)->setText("not saved");
    Click(d, "2");
  });
  EXPECT_STREQ(page->profileName, "iv");
  EXPECT_STREQ(page->profile.labels[3], "Current") << "reloaded from disk";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "Preferences/Lab/iv.ivs")));
}

// The dialog opens inside the screen's free area, a title bar's height to spare, and every control
// in it (the fields, the description, "Save As..", SAVE and CANCEL) can be brought into view: on a
// screen lower than the whole dialog its fields scroll. (Run on 1366 x 768 and 1600 x 1000 too.)
TEST_F(ProfileEditorDlgTest, EveryControlCanBeBroughtIntoViewInsideTheScreen)
{
  Edit([](CEditProfileDlg& d) {
    QApplication::processEvents();
    ASSERT_NE(d.screen(), nullptr);
    const QRect area = d.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(d.geometry())) << d.width() << " x " << d.height() << " at " << d.x() << ", " << d.y()
                                             << " on " << area.width() << " x " << area.height();
    EXPECT_LE(d.height() + 40, area.height());
    std::vector<QWidget*> controls;
    for (QWidget* w : d.findChildren<QWidget*>())
      if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QTextEdit*>(w)) &&
          w->isVisibleTo(&d))
        controls.push_back(w);
    ASSERT_GT(controls.size(), 100u);
    for (QWidget* control : controls) {
      const std::string name =
          (control->accessibleName().isEmpty() ? control->objectName() : control->accessibleName()).toStdString();
      // Scrolled into view, as the user drags the scroll bars, where the control is in a scroll area.
      QWidget* viewport = &d;
      for (QWidget* w = control->parentWidget(); w && w != &d; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
          viewport = scroll->viewport();
          const QPoint at = control->mapTo(scroll->widget(), QPoint(0, 0));
          const auto bring = [](QScrollBar* bar, int start, int length, int room) {
            if (start < bar->value())
              bar->setValue(start);
            else if (start + length > bar->value() + room)
              bar->setValue(start + length - room);
          };
          bring(scroll->verticalScrollBar(), at.y(), control->height(), viewport->height());
          bring(scroll->horizontalScrollBar(), at.x(), control->width(), viewport->width());
        }
      QApplication::processEvents();
      const QRect inViewport(control->mapTo(viewport, QPoint(0, 0)), control->size());
      EXPECT_TRUE(viewport->rect().contains(inViewport)) << name;
      const QRect inDialog(viewport->mapTo(&d, QPoint(0, 0)), viewport->size());
      EXPECT_TRUE(d.rect().contains(inDialog)) << name;
    }
    for (const char* id : {"145", "2", "146", "1094"})
      EXPECT_NE(d.findChild<QWidget*>(QLatin1String(id)), nullptr) << id;
  });
}

TEST_F(ProfileEditorDlgTest, AProfileThatCannotBeLoadedOpensNoEditor)
{
  std::strcpy(page->profileName, "gone");
  bool opened = false;
  QTimer::singleShot(0, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      opened = true;
      w->close();
    }
  });
  EditPageProfile(*page, 2);
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Spectroscopy: unable to load >" + root + "Plots/gone.pro<");
  EXPECT_STREQ(page->profileName, "gone");
}

}  // namespace
}  // namespace quorra::test
