#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/data_folder.h"
#include "data/settings_names.h"
#include "platform/file_dialog_service.h"
#include "scripting/script_paths.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class FileMembers : public test::AutomationBuffers {
protected:
    void SetUp() override
    {
        AutomationBuffers::SetUp();
        QDir(data.path()).mkpath("Run3");
        QDir(program.path()).mkpath("Scripts");
        for (const char* name : {"Run3/Scan012.STP", "Run3/scan013.stp", "Run3/notes.txt", "Run3/z.STP.bak"})
            QFile(data.filePath(name)).open(QIODevice::WriteOnly);
        g_dataFolder.drive[0] = '\0';
        std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", qPrintable(data.path()));
        std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", qPrintable(program.path()));
    }
    std::string Data(const char* tail) const { return (data.path() + "/" + tail).toStdString(); }

    QTemporaryDir data, program;
};

}  // namespace

TEST_F(FileMembers, WindowsPathsAreFoundBelowTheDataAndProgramFolders)
{
    const struct {
        std::string script;
        std::string expected;
    } cases[] = {
        {"C:\\Data\\run3\\SCAN012.stp", Data("Run3/Scan012.STP")},
        {"d:\\images\\RUN3\\", Data("Run3/")},
        {"C:\\Somewhere\\Run3\\new.stp", Data("Run3/new.stp")},  // a file to be written
        {"C:\\Program Files\\Tarvix\\scripts\\", (program.path() + "/Scripts/").toStdString()},
        {"C:\\nowhere\\new.stp", ""},
        {"C:\\..\\..\\etc\\passwd", ""},
        {(data.path() + "/run3/scan013.STP").toStdString(), Data("Run3/scan013.stp")},
        {"relative/name.stp", "relative/name.stp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateScriptPath(c.script), c.expected) << c.script;
}

TEST_F(FileMembers, SearchesMatchExtensionsWithoutRegardToCase)
{
    std::vector<Value> args{Value::MakeString("C:\\Data\\Run3"), Value::MakeString("stp")};
    EXPECT_EQ(Call("FindFirstFile", args).result, Value::MakeString("Scan012"));
    std::vector<Value> none;
    EXPECT_EQ(Call("GetNextFile", none).result, Value::MakeString("scan013"));
    EXPECT_EQ(Call("GetNextFile", none).result, Value::MakeString(""));
    EXPECT_EQ(Call("GetNextFile", none).result, Value::MakeString(""));
    args = {Value::MakeString("C:\\Data\\Run3"), Value::MakeString("dat")};
    EXPECT_EQ(Call("FindFirstFile", args).result, Value::MakeString(""));
    EXPECT_EQ(Call("GetNextFile", none).result, Value::MakeString(""));
}

TEST_F(FileMembers, DataPathTakesTheFolderOfAPath)
{
    Put("DataPath", Value::MakeString("C:\\Data\\run3\\"));
    EXPECT_EQ(Get("DataPath").result, Value::MakeString(QString::fromStdString(Data("Run3/"))));
    Put("DataPath", Value::MakeString(QString::fromStdString(Data("Run3"))));  // no closing slash: the parent
    EXPECT_EQ(Get("DataPath").result, Value::MakeString(data.path() + "/"));
    Put("DataPath", Value::MakeString("Q:\\Unknown\\Place\\"));  // leads nowhere: unchanged
    EXPECT_EQ(Get("DataPath").result, Value::MakeString(data.path() + "/"));
}

TEST_F(FileMembers, FilenameComponentsSplitTheChosenFile)
{
    TestFileDialogService dialogs;
    InstallFileDialogService(&dialogs);
    const struct {
        std::string path;
        const char *folder, *name, *extension, *prefix;
        int number;
    } cases[] = {
        {"/d/Data/scan012.stp", "/d/Data", "scan012", "stp", "scan", 12},
        {"/d/Data/0042.STP", "/d/Data", "0042", "STP", "", 0},
        {"/d/Data/plain.stp", "/d/Data", "plain", "stp", "plain", 0},
    };
    for (const auto& c : cases) {
        dialogs.QueueAccept({c.path});
        std::vector<Value> args{Value::MakeString("Pick"), Value{}, Value{}, Value{}, Value{}, Value{}};
        EXPECT_EQ(Call("GetFilenameComponents", args).result, Value::MakeShort(0));
        EXPECT_EQ(args[1], Value::MakeString(c.folder)) << c.path;
        EXPECT_EQ(args[2], Value::MakeString(c.name)) << c.path;
        EXPECT_EQ(args[3], Value::MakeString(c.extension)) << c.path;
        EXPECT_EQ(args[4], Value::MakeString(c.prefix)) << c.path;
        EXPECT_EQ(args[5], Value::MakeLong(c.number)) << c.path;
    }
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests[0].filters[0].caption, "Data files(*.STP)");
    EXPECT_EQ(dialogs.requests[0].title, "Pick");

    // The folder browser: the chosen folder, or an empty text when cancelled.
    dialogs.QueueAccept({"/d/Data/Run 4"});
    std::vector<Value> title{Value::MakeString("")};
    EXPECT_EQ(Call("BrowseForFolder", title).result, Value::MakeString("/d/Data/Run 4"));
    EXPECT_EQ(dialogs.requests.back().title, "Folder for Scripting data");
    EXPECT_TRUE(dialogs.requests.back().folderOnly);
    EXPECT_EQ(Call("BrowseForFolder", title).result, Value::MakeString(""));
    InstallFileDialogService(nullptr);
}
