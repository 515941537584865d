// The Qt file dialog as a request sets it up: an open dialog reads existing files, a save dialog
// takes any name and writes.
#include <gtest/gtest.h>

#include <QFileDialog>

#include "../../app/ui/ui_test_env.h"
#include "platform/ui/qt_file_dialog_service.h"

namespace quorra {
namespace {

TEST(QtFileDialogService, OpenAndSaveRequestsSetTheDialogsMode) {
    quorra_test::EnsureWidgetsApp();
    struct Case {
        const char* name;
        bool save, mustExist;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        bool readOnly;
        bool dialogAsks;
    } const cases[] = {
        {"open", false, true, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, true, true},
        {"save", true, false, QFileDialog::AcceptSave, QFileDialog::AnyFile, false, true},
        {"save, the caller asks", true, false, QFileDialog::AcceptSave, QFileDialog::AnyFile, false, false},
    };
    for (const Case& c : cases) {
        FileDialogRequest request;
        request.title = "Store FFT Filter File";
        request.filters = {{"Filter files(*.FFT)", "*.FFT"}};
        request.saveDialog = c.save;
        request.mustExist = c.mustExist;
        request.dialogAsksOverwrite = c.dialogAsks;
        QFileDialog dialog;
        SetUpFileDialog(dialog, request);
        EXPECT_EQ(dialog.acceptMode(), c.accept) << c.name;
        EXPECT_EQ(dialog.fileMode(), c.mode) << c.name;
        EXPECT_EQ(dialog.testOption(QFileDialog::ReadOnly), c.readOnly) << c.name;
        EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite), !c.dialogAsks) << c.name;
    }
}

}  // namespace
}  // namespace quorra
