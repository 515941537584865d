// The recording file members against the live point-spectroscopy page and its recorder: the
// recording goes to disk with its data and comes back, and the recorder's codes reach the script.
#include <gtest/gtest.h>

#include <QFile>

#include "../../app/ui/ui_test_env.h"
#include "../../spectroscopy/file_fixture.h"
#include "control/controller_state.h"
#include "platform/message_service.h"
#include "platform/service_stand_in.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"
#include "spectroscopy/services.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/xt_recorder_window.h"
#include "spectroscopy/xt_recorder.h"

namespace quorra::test {
namespace {

using automation::Value;

class RecorderFileMembers : public FileTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
    g_viewMode.store(0);
    ResetControllerState();
    live = CreateLiveRecorder(0, nullptr);
    CreatePointSpectroscopyPage(nullptr);
  }
  void TearDown() override
  {
    delete RegisteredWindow(WindowId::PointSpectroscopyPage);
    g_spectroscopyPages[0] = nullptr;
    delete live;
    ResetAllServices();
    ResetWindowRegistry();
    ResetControllerState();
    FileTest::TearDown();
  }
  automation::Reply Call(const char* name, const std::string& path)
  {
    return object.Dispatch({automation::Kind::Call, 0, name, {Value::MakeString(QString::fromStdString(path))}});
  }

  CxtSpectroscopy* live = nullptr;
  automation::AutomationObject object;
};

TEST_F(RecorderFileMembers, RecordingIsSavedWithItsDataAndReadBack)
{
  XtRecorder& rec = live->Recorder();
  MeterState m{};
  m.values[2] = 1.5f * 65536.0f / 20.0f;  // In1 at 1.5 V
  PublishMeterState(m);
  rec.recording = 1;
  live->OnTimer();
  live->OnTimer();
  rec.recording = 0;
  ASSERT_TRUE(HasData(rec, 0));
  rec.selected[0] = 1;  // the channel chosen for the file

  // The script's extension gives way to the recorder's own.
  EXPECT_EQ(Call("SaveSPxtFile", root + "run.txt").result, Value::MakeShort(0));
  EXPECT_EQ(object.pathBuffer, root + "run.xt1");
  ASSERT_TRUE(QFile::exists(QString::fromStdString(root + "run.xt1")));

  ClearSamples(rec);
  ASSERT_FALSE(HasData(rec, 0));
  EXPECT_EQ(Call("LoadSPxtFile", root + "run").result, Value::MakeShort(0));
  EXPECT_TRUE(IsValidAt(rec, 0, 1));
  EXPECT_FLOAT_EQ(ValueAt(rec, 0, 1), 1.5f);

  // The recorder's failure codes are the members' results.
  EXPECT_EQ(Call("LoadSPxtFile", root + "missing.xt1").result, Value::MakeShort(-1));
  WriteBytes(root + "foreign.xt1", "software      other 1.0\r\nlast_entry    \r\n");
  EXPECT_EQ(Call("LoadSPxtFile", root + "foreign.xt1").result, Value::MakeShort(-11));
  // The electrochemistry page has no recorder in this program state.
  EXPECT_EQ(Call("LoadECxtFile", root + "run.xts").result, Value::MakeShort(-1));
  messages.Clear();
  EXPECT_EQ(Call("SaveSPxtFile", root + "nofolder/run.xt1").result, Value::MakeShort(-1));
  // The failed write is said once, with the file and the system's reason.
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Unable to write " + root + "nofolder/run.xt1: No such file or directory");
}

}  // namespace
}  // namespace quorra::test
