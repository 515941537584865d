// Preference sets: conversion of the older single-file form, creating a set, saving the
// preference file with its fall-back, and the spectroscopy settings files of a set.
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/services.h"
#include "commands/preference_set_commands.h"
#include "data/calibration_file.h"
#include "data/preference_sets.h"
#include "platform/dialog_service.h"
#include "platform/input_request_dlg.h"
#include "platform/message_service.h"
#include "settings_test_support.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::test {
namespace {

constexpr const char* kOldFound =
    "Old style preference file(s) found.\nThey will now be converted to preference folder.";
constexpr const char* kConverted = "Preference files converted to preference folder";
constexpr const char* kExists = "Unable to create. Name already exists.";

// scopedDialogs_ refers to dialogs_ and must stay declared after it: members are destroyed in
// reverse order, so the dialog service is still alive when the scope ends.
class PreferenceSetTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    SettingsTest::SetUp();
    RegisterShellServices(&toolbars_);
    // These flags are globals and would otherwise carry a value from one test into the next.
    g_resetToolbars = 0;
    g_layoutEditorChanged = 0;
  }
  void TearDown() override
  {
    // The array outlives the test while the pages belong to the test that made them, so no pointer
    // may stay behind.
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
    SettingsTest::TearDown();
  }
  // True for folders as well as files. A link is followed, so one whose target is gone counts as
  // not existing.
  bool Exists(const std::string& relative) const { return QFile::exists(QString::fromStdString(Path(relative))); }
  void MakeFolder(const std::string& relative) const { QDir().mkpath(QString::fromStdString(Path(relative))); }

  // The sets whose tool-bar layouts were written.
  struct ToolbarFake : ShellServicesStandIn {
    std::vector<std::string> saves;
    void SaveToolbarLayout(const char* set) override { saves.push_back(set); }
  };
  ToolbarFake toolbars_;
  std::vector<std::string>& toolbarSaves = toolbars_.saves;
  TestDialogService dialogs_;
  ScopedDialogService scopedDialogs_{dialogs_};
};

TEST_F(PreferenceSetTest, OldFilesBecomeFoldersWithThePlotsFiles)
{
  MakeFolder("Plots");
  Put("Plots/x.ivs", "iv");
  // The upper-case extension shows that the Plots files are chosen without regard to letter case.
  Put("Plots/y.XTS", "xt");
  Put("Plots/notes.txt", "no");
  Put("Preferences/a.env", "first set");
  Put("Preferences/b.env", "second set");

  ConvertOldPreferenceFiles();

  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kOldFound, kConverted}));
  // Both sets receive their own copy of the Plots files, while Preferences.env keeps the text of
  // the old file it came from.
  for (const char* set : {"a", "b"}) {
    SCOPED_TRACE(set);
    const std::string folder = std::string("Preferences/") + set + "/";
    EXPECT_EQ(ReadBytes(Path(folder + "Preferences.env")), set[0] == 'a' ? "first set" : "second set");
    EXPECT_EQ(ReadBytes(Path(folder + "x.ivs")), "iv");
    EXPECT_EQ(ReadBytes(Path(folder + "y.XTS")), "xt");
    EXPECT_FALSE(Exists(folder + "notes.txt"));
    // The old file must be gone after its conversion, otherwise the next start would find it and
    // announce a conversion again.
    EXPECT_FALSE(Exists(std::string("Preferences/") + set + ".env"));
  }
}

TEST_F(PreferenceSetTest, OldFileWhoseFolderExistsStaysForTheNextStart)
{
  MakeFolder("Preferences/A");  // another letter case counts as the same name
  Put("Preferences/a.env", "kept");

  ConvertOldPreferenceFiles();

  // The refusal of one file does not end the run: the closing message still follows it.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kOldFound, kExists, kConverted}));
  EXPECT_EQ(ReadBytes(Path("Preferences/a.env")), "kept");
  EXPECT_FALSE(Exists("Preferences/A/Preferences.env"));
}

// An old file that cannot be copied is the set's only copy: it stays, reported, and its folder is
// not left behind, so the next start converts it again; the next file is converted as usual. The
// old file "a.env" is a link to the set on another drive, which goes away while the program says
// that it will convert (root reads every file, so only a file that is gone fails every reader).
TEST_F(PreferenceSetTest, OldFileThatCannotBeCopiedStaysForTheNextStart)
{
  MakeFolder("share");
  Put("share/a.env", "first set");
  // The link puts a.env into the Preferences folder while its content lives in share, so the
  // content can vanish without the entry itself disappearing.
  ASSERT_TRUE(
      QFile::link(QString::fromStdString(Path("share/a.env")), QString::fromStdString(Path("Preferences/a.env"))));
  Put("Preferences/b.env", "second set");
  // Uses the first box as a hook: it appears after the old files were found and before they are
  // copied, so removing the target there makes exactly the copy of a.env fail.
  struct ShareGoesAway : MessageService {
    std::string share;
    std::vector<std::string> texts;
    int Show(const MessageBoxRequest& request) override
    {
      texts.push_back(request.text);
      if (request.text == kOldFound) QFile::remove(QString::fromStdString(share));
      return DefaultResult(request);
    }
  } boxes;
  boxes.share = Path("share/a.env");
  // Takes the place of the fixture's message service for this test, which is why the texts are
  // read from boxes.texts and not from BoxTexts().
  ScopedMessageService scopedBoxes{boxes};

  ConvertOldPreferenceFiles();

  EXPECT_EQ(boxes.texts, (std::vector<std::string>{kOldFound,
                                                   "Unable to create. Wrong Path.\nUnable to write " +
                                                       Path("Preferences/a/Preferences.env") + ": " +
                                                       Path("Preferences/a.env") + ": No such file or directory",
                                                   kConverted}));
  // Exists() would answer false here, since the link's target is gone; isSymLink looks at the link
  // itself.
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("Preferences/a.env"))).isSymLink()) << "the old file stays";
  EXPECT_FALSE(Exists("Preferences/a")) << "no folder in the way of the next start";
  EXPECT_EQ(ReadBytes(Path("Preferences/b/Preferences.env")), "second set");
  EXPECT_FALSE(Exists("Preferences/b.env"));
}

TEST_F(PreferenceSetTest, NoOldFilesNoMessage)
{
  ConvertOldPreferenceFiles();
  EXPECT_TRUE(BoxTexts().empty());
}

// Each refusal must ask exactly once, return -1 and leave "default" as the current set. A
// cancelled request is silent even though a usable name was typed.
TEST_F(PreferenceSetTest, CreateRefusals)
{
  struct Case {
    const char* name;
    // 1 accepts the typed name, 2 cancels.
    int result;  // of the input request
    const char* typed;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {"cancelled", 2, "lab", nullptr},
      {"empty", 1, "", "Unable to save: Empty name."},
      {"drive colon", 1, "a:b", "Unable to save: Invalid name (not Windows compatible)."},
      {"existing set in another case", 1, "DEFAULT", kExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    // Emptied for each case so that the size check below counts only this case's request.
    dialogs_.dialogs.clear();
    DialogReply reply;
    reply.result = c.result;
    reply.typed = c.typed;
    dialogs_.QueueReply(reply);
    EXPECT_EQ(CreatePreferenceSet(), -1);
    // Must stop the test on failure, because the next lines index the first entry.
    ASSERT_EQ(dialogs_.dialogs.size(), 1u);
    EXPECT_EQ(dialogs_.dialogs[0].title, "Tarvix");
    EXPECT_EQ(dialogs_.dialogs[0].text, "Please enter a name for your new set of preferences.");
    EXPECT_EQ(BoxTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_STREQ(g_settingsFileNames.preferenceSet, "default");
    EXPECT_FALSE(Exists("Preferences/a:b"));
    EXPECT_FALSE(Exists("Preferences/lab"));
  }
  // The list is not cleared between the cases, so this one check covers them all.
  EXPECT_TRUE(toolbarSaves.empty());
}

TEST_F(PreferenceSetTest, CreatedSetTakesTheLiveStateAndTheSpectroscopyFiles)
{
  // Each file holds its own name as content, so a copy under the wrong name would show. Unlike the
  // conversion of old files, creating a set takes over the .ivs and .ech files but leaves .xt1 and
  // .xts behind.
  for (const char* file : {"STM IV.ivs", "STM EC.ech", "STM IV.xt1", "STM EC.xts"})
    Put(std::string("Preferences/default/") + file, file);
  // Changed in memory only, so finding 7.5 in the new set proves that the live settings were
  // written and not a copy of the default set's file.
  g_scanSettings.OverscanXPrcnt = 7.5f;
  DialogReply reply;
  reply.typed = "lab";
  dialogs_.QueueReply(reply);

  ASSERT_EQ(CreatePreferenceSet(), 0);

  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_STREQ(g_settingsFileNames.preferenceSet, "lab");
  EXPECT_EQ(toolbarSaves, std::vector<std::string>{"lab"});
  EXPECT_TRUE(Exists("Preferences/lab/COMP.STA"));
  EXPECT_EQ(ReadBytes(Path("Preferences/lab/STM IV.ivs")), "STM IV.ivs");
  EXPECT_EQ(ReadBytes(Path("Preferences/lab/STM EC.ech")), "STM EC.ech");
  EXPECT_FALSE(Exists("Preferences/lab/STM IV.xt1"));
  EXPECT_FALSE(Exists("Preferences/lab/STM EC.xts"));
  // The new set's preference file holds the live settings.
  g_scanSettings.OverscanXPrcnt = 0.0f;
  int32_t selected = 0;
  WriteScannerFiles();
  ASSERT_EQ(LoadEnvironmentFile(g_bufferTable, g_scanSettings, "lab", selected, 0, ".env", 1), 0);
  EXPECT_FLOAT_EQ(g_scanSettings.OverscanXPrcnt, 7.5f);
}

// Follows the loop of saving, asking and creating. In the empty-name case Yes leads to the input
// request, the empty name brings a box closed with OK, the question returns and No ends it: three
// boxes, three answers, one typed name. In the new-set case "rescue" is created and becomes the
// current set.
TEST_F(PreferenceSetTest, SavingFallsBackToANewSetUntilDeclined)
{
  struct Case {
    const char* name;
    const char* set;  // current set; "gone" has no folder, so its file cannot be written
    int32_t resetToolbars;
    std::vector<int> answers;        // to each box in turn
    std::vector<const char*> typed;  // new set names asked for
    std::vector<std::string> messages;
    const char* finalSet;
  };
  const std::string ask = "Unable to save preference file.\nDo you want to try to save with another name ?";
  const Case cases[] = {
      {"written", "default", 0, {}, {}, {}, "default"},
      {"toolbars reset", "default", 1, {}, {}, {}, "default"},
      {"declined", "gone", 0, {kIdNo}, {}, {ask}, "gone"},
      {"empty name, then declined",
       "gone",
       0,
       {kIdYes, kIdOk, kIdNo},
       {""},
       {ask, "Unable to save: Empty name.", ask},
       "gone"},
      {"new set", "gone", 0, {kIdYes}, {"rescue"}, {ask}, "rescue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    toolbarSaves.clear();
    CopyField(g_settingsFileNames.preferenceSet, c.set);
    g_resetToolbars = c.resetToolbars;
    // Raised before every case, so the check for 0 shows that the mark is cleared even when the
    // user declines and nothing was saved.
    g_layoutEditorChanged = 1;
    for (int answer : c.answers) boxes_.QueueAnswer(answer);
    for (const char* name : c.typed) {
      DialogReply reply;
      reply.typed = name;
      dialogs_.QueueReply(reply);
    }
    SavePreferenceFile(1);
    EXPECT_EQ(BoxTexts(), c.messages);
    EXPECT_STREQ(g_settingsFileNames.preferenceSet, c.finalSet);
    EXPECT_EQ(g_layoutEditorChanged, 0);
    // The std::string makes this compare the text and not two pointers.
    EXPECT_EQ(Exists(std::string("Preferences/") + c.finalSet + "/Preferences.env"), c.finalSet != std::string("gone"));
    // The layouts of the set saved first, and of a new set once more.
    std::vector<std::string> expectedToolbars;
    // Layouts are written even if the preference file cannot be: declining for "gone" still
    // expects {"gone"}, and the new set gives {"gone", "rescue"}. A pending tool-bar reset
    // suppresses the write.
    if (!c.resetToolbars) expectedToolbars.push_back(c.set);
    if (std::string(c.finalSet) != c.set) expectedToolbars.push_back(c.finalSet);
    EXPECT_EQ(toolbarSaves, expectedToolbars);
  }
  g_resetToolbars = 0;
}

// Saving goes to the current set, loading comes from the set passed in; using two different sets
// keeps the paths distinguishable. Slot 0 uses .ivs and .xt1, slot 1 .ech and .xts, each after the
// page's profile name.
TEST_F(PreferenceSetTest, SpectroscopySettingsFilesFollowTheProfileNamesAndTheSet)
{
  SpectroscopyPage* point = new SpectroscopyPage;
  SpectroscopyPage* ec = new SpectroscopyPage;
  CopyField(point->profileName, "STM IV spectroscopy");
  CopyField(ec->profileName, "STM Potentiostat");
  g_spectroscopyPages[0] = point;
  g_spectroscopyPages[1] = ec;
  // The settings files the pages and recorders are asked to write and read, in order.
  struct FilesFake : SpectroscopyServicesStandIn {
    std::vector<std::string> calls;
    void Note(const char* what, int slot, const std::string& path)
    {
      calls.push_back(std::string(what) + std::to_string(slot) + " " + path);
    }
    void SaveDataFile(int slot, const std::string& path) override { Note("save page ", slot, path); }
    int SaveRecorderFile(int slot, const std::string& path) override
    {
      Note("save recorder ", slot, path);
      return 0;
    }
    void LoadDataFile(int slot, const std::string& path) override { Note("load page ", slot, path); }
    void LoadRecorderFile(int slot, const std::string& path) override { Note("load recorder ", slot, path); }
  } files;
  RegisterSpectroscopyServices(&files);
  const std::vector<std::string>& calls = files.calls;
  MakeFolder("Preferences/other");

  EXPECT_EQ(SaveSpectroscopySettings(), 0);
  EXPECT_EQ(LoadSpectroscopySettings("other"), 0);

  const std::string set = Path("Preferences/default/");
  const std::string other = Path("Preferences/other/");
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "save page 0 " + set + "STM IV spectroscopy.ivs",
                       "save recorder 0 " + set + "STM IV spectroscopy.xt1",
                       "save page 1 " + set + "STM Potentiostat.ech",
                       "save recorder 1 " + set + "STM Potentiostat.xts",
                       "load page 0 " + other + "STM IV spectroscopy.ivs",
                       "load recorder 0 " + other + "STM IV spectroscopy.xt1",
                       "load page 1 " + other + "STM Potentiostat.ech",
                       "load recorder 1 " + other + "STM Potentiostat.xts",
                   }));
  // Cleared before the deletes, so the global array never points to a freed page.
  g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
  delete point;
  delete ec;
}

}  // namespace
}  // namespace quorra::test
