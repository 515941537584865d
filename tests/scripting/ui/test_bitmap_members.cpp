// The bitmap members against the real Bitmap View: a picture file loaded into it with its date
// taken as the current buffer's acquisition time, and the view's picture saved in a chosen format.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "../../app/ui/ui_test_env.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../scripting_test_support.h"
#include "display/ui/bitmap_view.h"
#include "display/ui/display_services.h"
#include "platform/service_stand_in.h"
#include "platform/window_registry.h"

namespace quorra::test {
namespace {

using automation::Value;

class BitmapMembers : public AutomationBuffers {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    AutomationBuffers::SetUp();
    ASSERT_TRUE(folder.isValid());
  }
  void TearDown() override
  {
    delete view;
    ResetAllServices();
    ResetWindowRegistry();
    AutomationBuffers::TearDown();
  }
  std::string Path(const char* name) const { return (folder.path() + "/" + name).toStdString(); }
  Value CallWith(const char* member, std::vector<Value> args) { return Call(member, args).result; }

  QTemporaryDir folder;
  CBitmapViewDlg* view = nullptr;
};

TEST_F(BitmapMembers, LoadedPictureDatesTheBufferAndIsSavedInTheChosenFormat)
{
  ScopedTimeZone summerTime("Europe/Berlin");
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  picture.setPixel(2, 1, qRgb(200, 100, 50));
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("in.png"))));
  {
    QFile file(QString::fromStdString(Path("in.png")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Midday of 1 July 2000 on the local clock: day 36708 counted from 30 December 1899.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2000, 7, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
  }

  // Without the Bitmap View the file still dates the buffer; there is no picture to save.
  EXPECT_EQ(CallWith("LoadBitmapFile", {Value::MakeString(QString::fromStdString(Path("in.png")))}),
            Value::MakeShort(0));
  EXPECT_DOUBLE_EQ(CurrentRecord().image_id_ole, 36708.5);
  EXPECT_NE(CallWith("SaveAsBitmap", {Value::MakeShort(6), Value::MakeShort(24),
                                      Value::MakeString(QString::fromStdString(Path("none.bmp")))}),
            Value::MakeShort(0));

  view = CreateBitmapView(nullptr);
  InstallDisplayServices();
  CurrentRecord().image_id_ole = 0.0;
  EXPECT_EQ(CallWith("LoadBitmapFile", {Value::MakeString(QString::fromStdString(Path("in.png")))}),
            Value::MakeShort(0));
  EXPECT_DOUBLE_EQ(CurrentRecord().image_id_ole, 36708.5);
  ASSERT_EQ(view->Picture().size(), QSize(3, 2));
  EXPECT_EQ(view->Picture().pixel(2, 1) & 0xFFFFFF, qRgb(200, 100, 50) & 0xFFFFFF);

  // Windows BMP at 24 bits is written.
  EXPECT_EQ(CallWith("SaveAsBitmap", {Value::MakeShort(6), Value::MakeShort(24),
                                      Value::MakeString(QString::fromStdString(Path("out.bmp")))}),
            Value::MakeShort(0));
  QImageReader reader(QString::fromStdString(Path("out.bmp")));
  EXPECT_EQ(reader.format(), "bmp");
  const QImage saved = reader.read();
  ASSERT_EQ(saved.size(), QSize(3, 2));
  EXPECT_EQ(saved.pixel(2, 1) & 0xFFFFFF, qRgb(200, 100, 50) & 0xFFFFFF);
  // The OS/2 1.x bitmap too (through the raster library); a code of no format is refused.
  EXPECT_EQ(CallWith("SaveAsBitmap", {Value::MakeShort(14), Value::MakeShort(24),
                                      Value::MakeString(QString::fromStdString(Path("os2.bmp")))}),
            Value::MakeShort(0));
  EXPECT_EQ(QImageReader(QString::fromStdString(Path("os2.bmp"))).read().pixel(2, 1) & 0xFFFFFF,
            qRgb(200, 100, 50) & 0xFFFFFF);
  EXPECT_NE(CallWith("SaveAsBitmap", {Value::MakeShort(99), Value::MakeShort(24),
                                      Value::MakeString(QString::fromStdString(Path("none99.bmp")))}),
            Value::MakeShort(0));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("none99.bmp"))));

  // A file that cannot be read: -1, the date unchanged.
  EXPECT_EQ(CallWith("LoadBitmapFile", {Value::MakeString(QString::fromStdString(Path("missing.png")))}),
            Value::MakeShort(-1));
  EXPECT_DOUBLE_EQ(CurrentRecord().image_id_ole, 36708.5);
}

// GetFilenameComponents splits the file its dialog takes: a path typed without ".STP" and the
// file's path in another letter case with and without its suffix all give the parts of
// scan012.STP as it stands, without a word (the dialog proposes no name).
using FileNameMembers = BitmapMembers;
TEST_F(FileNameMembers, FilenameComponentsSplitTheFileANameStandsFor)
{
  {
    QFile file(QString::fromStdString(Path("scan012.STP")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  for (const char* typed : {"scan012", "SCAN012.stp", "Scan012"}) {
    SCOPED_TRACE(typed);
    dialogs.QueueTyped(QString::fromStdString(Path(typed)));
    std::vector<Value> args{Value::MakeString("Pick"), Value{}, Value{}, Value{}, Value{}, Value{}};
    EXPECT_EQ(Call("GetFilenameComponents", args).result, Value::MakeShort(0));
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Pick");
    EXPECT_EQ(dialogs.runs.back().boxes, std::vector<std::string>{});
    EXPECT_EQ(args[1], Value::MakeString(folder.path()));
    EXPECT_EQ(args[2], Value::MakeString("scan012"));
    EXPECT_EQ(args[3], Value::MakeString("STP"));
    EXPECT_EQ(args[4], Value::MakeString("scan"));
    EXPECT_EQ(args[5], Value::MakeLong(12));
  }
}

}  // namespace
}  // namespace quorra::test
