// The operator's road through a fast multiple sweep of the point-spectroscopy page on the simulated
// controller, with the real page and viewer, the worker thread and the acquisition timers:
// "Multiple Sweeps" and "Auto Save" chosen on the page, START, a first file that already exists so
// that its save asks, and every pass read back from its file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "../control_fixture.h"
#include "../simulated_scanner.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/private_message.h"
#include "data/buffer_banks.h"
#include "data/settings_names.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/ui_calls.h"
#include "platform/window_registry.h"
#include "resources/program_folder_defaults.h"
#include "simulated_road.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/viewer_slots.h"

namespace quorra::testing {
namespace {

// The y of each valid point of a saved curve.
std::vector<float> ReadCurveY(const QString& path)
{
  std::vector<float> y;
  for (const SavedCurvePoint& p : ReadSavedCurve(path))
    if (p.valid == 1) y.push_back(p.y);
  return y;
}

// The operator at the boxes: an overwrite question is read for a while, the events running as
// under a modal box, and answered Yes; the question about Auto Save that follows is answered No.
// What the page shows and holds while the overwrite question waits is written down.
class ReadingOperator : public MessageService {
 public:
  struct Question {
    std::string text;
    int openBefore;         // boxes already open when it came
    int counterAtQuestion;  // the "Sweeps:" counter when it came and when answered
    int counterAtAnswer;
    bool startEnabled, stopEnabled;  // the page's buttons while it waits
    std::vector<float> curve;        // the curve the buffer held when it came
  };

  int Show(const MessageBoxRequest& request) override
  {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      texts.push_back(request.text);
    }
    if (request.text.find("already exists! Overwrite ?") == std::string::npos)
      return request.buttons == BoxButtons::YesNo ? kIdNo : kIdOk;
    Question q;
    q.text = request.text;
    q.openBefore = open;
    q.counterAtQuestion = Counter();
    q.curve = Curve();
    ++open;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < readingMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    q.startEnabled = start->isEnabled();
    q.stopEnabled = stop->isEnabled();
    q.counterAtAnswer = Counter();
    --open;
    questions.push_back(q);
    return kIdYes;
  }

  int Counter() const
  {
    for (QLabel* label : window->findChildren<QLabel*>())
      if (label->text().startsWith("Sweeps: ")) return label->text().mid(8).toInt();
    return -1;
  }

  std::vector<float> Curve() const
  {
    std::vector<float> y;
    const SpectroscopyBuffer& b = page->buffers[std::clamp(page->currentBuffer, 0, 25)];
    for (int i = 0; i < kMaxSweepPoints; ++i)
      if (b.points[i].valid == 1) y.push_back(b.points[i].y);
    return y;
  }

  int readingMs = 6000;
  int open = 0;
  QWidget* window = nullptr;
  QPushButton* start = nullptr;
  QPushButton* stop = nullptr;
  const SpectroscopyPage* page = nullptr;
  std::vector<Question> questions;
  std::vector<std::string> texts;

 private:
  std::mutex m_mutex;
};

class SpsSweepRoadTest : public SweepRoadTest {
 protected:
  SpsSweepRoadTest() : SweepRoadTest(0) {}
};

// With iv001.ivs already there, the first pass's save asks before it overwrites. While that one
// question waits, the sweep stands: no further curve comes in or is counted, the page shows the
// sweep as running (START disabled, STOP enabled), and the curve in the buffer is the one the
// question is about. Each pass then lands in its own file, iv001, iv002, iv003, holding the curve
// the page had when that pass was saved; no file is asked about twice.
TEST_F(SpsSweepRoadTest, AFastMultipleSweepWaitsForEachPassToBeSaved)
{
  Connect();
  CIVSpectroscopyXY* window = CreatePointSpectroscopyPage(nullptr);
  ASSERT_NE(window, nullptr);
  CIVFrameNew* frame = ViewerFrame(0);
  ASSERT_NE(frame, nullptr);
  InitSpectroscopyWindow();
  boxes.Clear();
  SpectroscopyPage& live = frame->Page();
  ASSERT_EQ(live.slowSweep, 0) << "the delivered settings sweep fast";
  frame->show();

  QRadioButton* multiple = nullptr;
  for (QRadioButton* radio : window->findChildren<QRadioButton*>())
    if (radio->text() == "Multiple Sweeps") multiple = radio;
  ASSERT_NE(multiple, nullptr);
  multiple->click();
  ASSERT_EQ(live.mult_sweep, 1);
  {
    QFile existing(QString::fromStdString(root + "iv001.ivs"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older curve\n");
  }
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({root + "iv001.ivs"});
  frame->MenuItem(kCmdAutoSave)->trigger();
  ASSERT_EQ(live.auto_save, 1);

  ReadingOperator reader;
  reader.window = window;
  reader.page = &live;
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->text() == "START") reader.start = b;
    if (b->text() == "STOP") reader.stop = b;
  }
  ASSERT_NE(reader.start, nullptr);
  ASSERT_NE(reader.stop, nullptr);
  ScopedMessageService answering(reader);
  reader.start->click();
  ASSERT_EQ(live.sweepRunning, 1) << (reader.texts.empty() ? "" : reader.texts.back());
  EXPECT_TRUE(RunUntil([&] { return SavedCurves("iv*.ivs").size() >= 4; }, 30000))
      << SavedCurves("iv*.ivs").join(' ').toStdString();
  reader.stop->click();
  RunUntil([] { return false; }, 200);

  ASSERT_EQ(reader.questions.size(), 1u) << "one question, about iv001 alone";
  const ReadingOperator::Question& q = reader.questions[0];
  EXPECT_NE(q.text.find("iv001.ivs already exists! Overwrite ?"), std::string::npos) << q.text;
  EXPECT_EQ(q.openBefore, 0);
  EXPECT_EQ(q.counterAtAnswer, q.counterAtQuestion) << "no pass runs while the question waits";
  EXPECT_FALSE(q.startEnabled) << "the sweep still runs";
  EXPECT_TRUE(q.stopEnabled);
  ASSERT_FALSE(q.curve.empty());

  const QStringList saved = SavedCurves("iv*.ivs");
  ASSERT_GE(saved.size(), 3);
  EXPECT_EQ(saved.mid(0, 3), (QStringList{"iv001.ivs", "iv002.ivs", "iv003.ivs"}));
  const std::vector<float> first = ReadCurveY(folder.path() + "/iv001.ivs");
  EXPECT_EQ(first, q.curve) << "the file holds the curve the question was about";
  for (const QString& name : saved.mid(0, 3))
    EXPECT_EQ(ReadCurveY(folder.path() + "/" + name).size(), static_cast<size_t>(live.data_channels))
        << name.toStdString();
}

}  // namespace
}  // namespace quorra::testing
