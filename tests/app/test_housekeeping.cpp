#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "app/common_dialogs.h"
#include "app/housekeeping.h"
#include "app/progress_dlg.h"
#include "app/ui_wait.h"
#include "app_test_env.h"
#include "data/settings_names.h"
#include "platform/dialog_service.h"

using namespace quorra;

namespace {

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(Housekeeping, DeletesEveryUndoFileByListingTheFolder)
{
    QTemporaryDir dir;
    struct Case { const char* name; bool deleted; };
    const Case cases[] = {
        {"UNDO1.STP", true}, {"UNDO2.STP", true}, {"UNDO4.STP", true},  // the gap at 3 stops nothing
        {"UNDO12.STP", true}, {"UNDO1.ivs", true}, {"UNDO3.ech", true}, {"UNDO1.xt1", true},
        {"UNDO2.xts", true},
        {"UNDO.STP", false}, {"UNDO1.stp", false}, {"undo1.STP", false}, {"UNDO1.STP.bak", false},
        {"MyScan.STP", false}, {"UNDO1x.ivs", false},
    };
    for (const Case& c : cases)
        Touch(dir.filePath(c.name));
    QStringList order;
    int attempts = 0;
    const int deleted = DeleteUndoFiles(dir.path(), [&] { ++attempts; });
    EXPECT_EQ(deleted, 8);
    EXPECT_EQ(attempts, 8);
    for (const Case& c : cases)
        EXPECT_EQ(!QFile::exists(dir.filePath(c.name)), c.deleted) << c.name;
    EXPECT_EQ(DeleteUndoFiles(dir.path() + "/missing", nullptr), 0);
}

TEST(Housekeeping, ShutdownShowsProgressAndClearsTheUndoFolder)
{
    quorra_test::EnsureCoreApp();
    TestDialogService dialogs;
    ScopedDialogService scoped(dialogs);
    ResetCommonDialogs();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Undo");
    Touch(dir.path() + "/Undo/UNDO1.STP");
    Touch(dir.path() + "/Undo/UNDO2.ivs");
    std::strncpy(g_programFolder, (dir.path() + "/").toLocal8Bit().constData(), sizeof g_programFolder - 1);

    ShutdownHousekeeping();
    ASSERT_NE(dialogs.lastProgress, nullptr);
    EXPECT_EQ(dialogs.lastProgress->caption, "Tarvix Shutdown");
    EXPECT_EQ(dialogs.lastProgress->status, "Performing Housekeeping...");
    EXPECT_FLOAT_EQ(g_progressDlg.Position() / g_progressDlg.Step(), 12.0f);  // ten steps, then one per attempt
    EXPECT_FALSE(dialogs.lastProgress->visible);
    EXPECT_TRUE(QDir(dir.path() + "/Undo").entryList(QDir::Files).isEmpty());
}

TEST(UiWait, ServesEventsWhileWaiting)
{
    quorra_test::EnsureCoreApp();
    bool served = false;
    QTimer::singleShot(20, [&] { served = true; });
    QElapsedTimer t;
    t.start();
    WaitKeepingWindowsPainted(150);
    EXPECT_TRUE(served);
    EXPECT_GE(t.elapsed(), 150);
}
