#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <string>

#include "app_test_env.h"
#include "platform/program_folder.h"

using namespace quorra;

TEST(InitialDir, MachineValueRoundTripsUpTo255CharactersAndReportsMissingKeyAndValue)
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
    QSettings sys(QSettings::IniFormat, QSettings::SystemScope, "Veltrane", "Tarvix5");
    sys.remove(kInitialDirKey);
    sys.setValue("Other", 1);
    sys.sync();
    EXPECT_EQ(ReadInitialDirFromRegistry(out), -2);
}

TEST(InitialDir, ClosedSystemFolderFallsBackToTheUsersConfiguration)
{
    quorra_test::IsolatedSettings iso;
    // A system folder below a plain file cannot be made, not even by root.
    quorra_test::TouchFile(iso.system.path() + "/blocked");
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, iso.system.path() + "/blocked/etc");
    EXPECT_EQ(WriteInitialDirToRegistryFile("/opt/tarvix/"), 0);
    char out[256];
    EXPECT_EQ(ReadInitialDirFromRegistry(out), 0);
    EXPECT_STREQ(out, "/opt/tarvix/");

    // Neither place writable: -1, as the shell then shows its message.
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

TEST(ProgramFolder, StartFromAnotherFolderStillFindsTheProgramFolder)
{
    quorra_test::IsolatedSettings iso;
    QTemporaryDir root;
    const QString work = root.path() + "/work";
    const QString exe = root.path() + "/bin";
    const QString prof = root.path() + "/profiled";
    const QString mach = root.path() + "/machine";
    QDir().mkpath(work);
    QDir().mkpath(exe);

    // Nothing anywhere: the working folder stays, start-up then reports the missing file.
    EXPECT_EQ(LocateProgramFolder(work, exe), work + "/");

    quorra_test::TouchFile(DefaultProgramFolder(exe) + "/startup.sta");
    EXPECT_EQ(LocateProgramFolder(work, exe), DefaultProgramFolder(exe) + "/");

    quorra_test::TouchFile(mach + "/STARTUP.STA");  // found without regard to case
    ASSERT_EQ(WriteInitialDirToRegistryFile((mach + "/").toLocal8Bit().constData()), 0);
    EXPECT_EQ(LocateProgramFolder(work, exe), mach + "/");

    quorra_test::TouchFile(prof + "/startup.sta");
    WriteProfileString(kProfileSection, kInitialDirKey, prof + "/");
    EXPECT_EQ(LocateProgramFolder(work, exe), prof + "/");

    quorra_test::TouchFile(work + "/startup.sta");
    EXPECT_EQ(LocateProgramFolder(work, exe), work + "/");
}
