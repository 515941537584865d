#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "../file_write_failure.h"
#include "app/program_identity.h"
#include "app/shell_state.h"
#include "app_test_env.h"
#include "data/settings_names.h"
#include "platform/message_service.h"
#include "platform/program_folder.h"

using namespace quorra;

TEST(InitialDir, RecordedValueRoundTripsUpTo255CharactersAndReportsMissingKeyAndValue)
{
  quorra_test::IsolatedSettings iso;
  char out[256];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(ReadInitialDirFromRegistry(out), -1);  // no key yet

  // A folder of exactly 255 characters comes back whole and ended with a zero.
  std::string folder = "/" + std::string(253, 'a') + "/";
  ASSERT_EQ(folder.size(), 255u);
  EXPECT_EQ(WriteInitialDirToRegistryFile(folder.c_str()), 0);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(ReadInitialDirFromRegistry(out), 0);
  EXPECT_EQ(std::string(out), folder);

  // A longer value is cut to 255 characters, never past the caller's buffer.
  const std::string longer = folder + "bbbb/";
  EXPECT_EQ(WriteInitialDirToRegistryFile(longer.c_str()), 0);
  EXPECT_EQ(ReadInitialDirFromRegistry(out), 0);
  EXPECT_EQ(std::strlen(out), 255u);

  // The key exists but holds no value.
  QSettings key(QSettings::IniFormat, QSettings::UserScope, "Veltrane", "Tarvix5");
  key.remove(kInitialDirKey);
  key.setValue("Other", 1);
  key.sync();
  EXPECT_EQ(ReadInitialDirFromRegistry(out), -2);
}

// The folder is remembered for the user only: the system's configuration folder is shared by every
// copy and user on the machine, so nothing is written there and what another writer left there is
// not taken.
TEST(InitialDir, RememberedInTheUsersConfigurationOnly)
{
  quorra_test::IsolatedSettings iso;
  QSettings other(QSettings::IniFormat, QSettings::SystemScope, "Veltrane", "Tarvix5");
  other.setValue(kInitialDirKey, "/opt/another/copy/");
  QSettings otherProfile(QSettings::IniFormat, QSettings::SystemScope, "Veltrane Corp", "quorra");
  otherProfile.setValue(QString(kProfileSection) + "/" + kInitialDirKey, "/opt/another/copy/");
  other.sync();
  otherProfile.sync();
  const QStringList systemFiles = QDir(iso.system.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

  char out[256];
  EXPECT_EQ(ReadInitialDirFromRegistry(out), -1);
  EXPECT_EQ(GetProfileString(kProfileSection, kInitialDirKey), QString());

  EXPECT_EQ(WriteInitialDirToRegistryFile("/opt/tarvix/"), 0);
  WriteProfileString(kProfileSection, kInitialDirKey, "/opt/tarvix/");
  EXPECT_EQ(ReadInitialDirFromRegistry(out), 0);
  EXPECT_STREQ(out, "/opt/tarvix/");
  QSettings mine(iso.user.path() + "/Veltrane/Tarvix5.ini", QSettings::IniFormat);
  EXPECT_EQ(mine.value(kInitialDirKey).toString(), "/opt/tarvix/");
  EXPECT_EQ(QDir(iso.system.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), systemFiles);
  EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::SystemScope, "Veltrane", "Tarvix5").value(kInitialDirKey),
            "/opt/another/copy/");

  // The user's folder closed: -1, as the shell then shows its message.
  quorra_test::TouchFile(iso.user.path() + "/blocked");
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, iso.user.path() + "/blocked/cfg");
  EXPECT_EQ(WriteInitialDirToRegistryFile("/opt/tarvix/"), -1);
}

TEST(InitialDir, ProfileValuesLiveInTheirSections)
{
  quorra_test::IsolatedSettings iso;
  EXPECT_EQ(GetProfileString(kProfileSection, kInitialDirKey), QString());
  WriteProfileString(kProfileSection, kInitialDirKey, "/home/op/tarvix/");
  WriteProfileString(kRecentFileSection, "File1", "/data/a.stp");
  EXPECT_EQ(GetProfileString(kProfileSection, kInitialDirKey), "/home/op/tarvix/");
  EXPECT_EQ(GetProfileString(kRecentFileSection, "File1"), "/data/a.stp");
  EXPECT_EQ(GetProfileString(kRecentFileSection, "File2", "none"), "none");
}

namespace {

// A user's configuration of its own and the folders a start may look in, none a program folder yet.
struct Candidates {
  quorra_test::IsolatedSettings iso;
  QTemporaryDir root;
  const QString work = root.path() + "/work";
  const QString exe = root.path() + "/bin";
  const QString prof = root.path() + "/profiled";
  const QString mach = root.path() + "/machine";
  Candidates()
  {
    QDir().mkpath(work);
    QDir().mkpath(exe);
  }
};

}  // namespace

// At the program's end the program folder and the recent files go into the user's profile and the
// folder into the machine-wide record. A file that cannot be written is said once, with the file
// and the system's reason (after the record's own words), and a file that was there stays as it was.
TEST(InitialDir, ASettingsFileThatCannotBeWrittenAtTheEndIsSaidOnce)
{
  char keptFolder[sizeof g_programFolder];
  std::memcpy(keptFolder, g_programFolder, sizeof keptFolder);
  std::snprintf(g_programFolder, sizeof g_programFolder, "/opt/tarvix/");
  g_recentFileMenu[0] = "/data/new.stp";
  const std::string registryWords =
      "Unable to create Registry Key:\nSoftware\\Veltrane\\Tarvix\\5 in HKEY_LOCAL_MACHINE\n"
      "You must have administrators priviledge to do this.\n";
  struct Case {
    const char* what;
    bool folderAtTheName;  // else a full disk, with an older profile there
  } cases[] = {{"a folder at the profile's name", true}, {"a full disk", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quorra_test::IsolatedSettings iso;
    TestMessageService boxes;
    ScopedMessageService useBoxes(boxes);
    const std::string profile = ProfileFileName().toStdString();
    const std::string record = iso.user.path().toStdString() + "/Veltrane/Tarvix5.ini";
    ASSERT_EQ(profile, iso.user.path().toStdString() + "/Veltrane Corp/quorra.ini");
    const std::string older = "[quorra2002]\nInitialDir=/opt/older/\n";
    std::vector<std::string> expected;
    if (c.folderAtTheName) {
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(profile)));
      RememberProgramAtExit();
      expected = {"Unable to write " + profile + ": Is a directory"};
      char out[256];
      ASSERT_EQ(ReadInitialDirFromRegistry(out), 0);
      EXPECT_EQ(std::string(out), "/opt/tarvix/") << "the machine-wide record was written";
    } else {
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(iso.user.path().toStdString() + "/Veltrane Corp")));
      {
        QFile file(QString::fromStdString(profile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older.data(), qint64(older.size()));
      }
      {
        const test::FileSizeLimit fullDisk(16);
        RememberProgramAtExit();
      }
      expected = {"Unable to write " + profile + ": File too large",
                  registryWords + "Unable to write " + record + ": File too large"};
      EXPECT_EQ(test::FileBytes(profile), older);
    }
    std::vector<std::string> said;
    for (const MessageBoxRequest& box : boxes.Boxes()) said.push_back(box.text);
    EXPECT_EQ(said, expected);
  }
  g_recentFileMenu[0].clear();
  std::memcpy(g_programFolder, keptFolder, sizeof keptFolder);
}

TEST(ProgramFolder, StartFromAnotherFolderFindsTheProgramFolderBesideItBeforeRememberedOnes)
{
  const Candidates c;
  const QString &work = c.work, &exe = c.exe, &prof = c.prof, &mach = c.mach;

  // Nothing anywhere: the working folder stays, start-up then reports the missing file.
  EXPECT_EQ(LocateProgramFolder(work, exe), work + "/");

  // Without a folder beside the program, the remembered ones (another copy's, say) are taken.
  quorra_test::TouchFile(mach + "/STARTUP.STA");  // found without regard to case
  ASSERT_EQ(WriteInitialDirToRegistryFile((mach + "/").toLocal8Bit().constData()), 0);
  EXPECT_EQ(LocateProgramFolder(work, exe), mach + "/");

  quorra_test::TouchFile(prof + "/startup.sta");
  WriteProfileString(kProfileSection, kInitialDirKey, prof + "/");
  EXPECT_EQ(LocateProgramFolder(work, exe), prof + "/");

  // A copy with its own program folder beside it runs there, whatever another copy remembered.
  quorra_test::TouchFile(DefaultProgramFolder(exe) + "/startup.sta");
  EXPECT_EQ(LocateProgramFolder(work, exe), DefaultProgramFolder(exe) + "/");

  quorra_test::TouchFile(work + "/startup.sta");
  EXPECT_EQ(LocateProgramFolder(work, exe), work + "/");
}

// A data file clicked on the desktop says nothing about where the program lives: the remembered
// folders come first, then the program folder beside the executable, and the working folder never.
TEST(ProgramFolder, DataFileStartTakesRememberedFoldersThenTheOneBesideTheProgram)
{
  const Candidates c;
  const QString &exe = c.exe, &prof = c.prof, &mach = c.mach;

  // Nothing anywhere: no folder, start-up shows its message.
  EXPECT_EQ(LocateDataFileProgramFolder(exe), QString());

  // A fresh install: nothing remembered, the build's folder beside the program.
  quorra_test::TouchFile(DefaultProgramFolder(exe) + "/startup.sta");
  EXPECT_EQ(LocateDataFileProgramFolder(exe), DefaultProgramFolder(exe) + "/");

  quorra_test::TouchFile(mach + "/startup.sta");
  ASSERT_EQ(WriteInitialDirToRegistryFile((mach + "/").toLocal8Bit().constData()), 0);
  EXPECT_EQ(LocateDataFileProgramFolder(exe), mach + "/");

  // A remembered value that names no program folder any more gives way to the next one.
  WriteProfileString(kProfileSection, kInitialDirKey, prof + "/");
  EXPECT_EQ(LocateDataFileProgramFolder(exe), mach + "/");
  quorra_test::TouchFile(prof + "/startup.sta");
  EXPECT_EQ(LocateDataFileProgramFolder(exe), prof + "/");
}
