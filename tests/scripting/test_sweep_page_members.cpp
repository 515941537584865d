/*
 * Drives the script members of the spectroscopy pages by name and checks where each value lands.
 * The members reach the program in two ways: through the registered services, which a recorder
 * stands in for, and straight through the live page and controller held in globals. Tests of the
 * second kind build a page, install it for their own span and then read its fields or the words
 * the controller was sent. The fixture has to register the recorder before a member is used and
 * withdraw it before the recorder is destroyed.
 */
#include <cstring>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

#include "../spectroscopy/page_fixture.h"
#include "control/controller_base.h"
#include "scripting/script_ticker.h"
#include "scripting_test_support.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

// Logs each request instead of acting on it, so a put shows up here and nowhere in a page. The one
// answer that flows back is IsSweeping, which a test sets beforehand.
class ParameterRecorder : public SpectroscopyServicesStandIn {
 public:
  void ApplyParameter(int slot, int id, float value) override { applied.emplace_back(slot, id, value); }
  void RefreshPage(int slot) override { refreshed.push_back(slot); }
  void PressSweepButton(int slot, int button) override { pressed.emplace_back(slot, button); }
  // The slot indexes the two-element array unchecked, so only 0 and 1 are valid.
  int IsSweeping(int slot) override { return sweeping[slot]; }
  std::vector<std::pair<int, int>> pressed;
  int sweeping[2] = {0, 0};
  std::vector<int> refreshed;
  std::vector<std::tuple<int, int, float>> applied;
};

class SpectroscopyMembers : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    // The base fixture is set up first and torn down last, so the recorder is registered only
    // while the base's state exists.
    AutomationBuffers::SetUp();
    RegisterSpectroscopyServices(&pages);
  }
  void TearDown() override
  {
    // The registration holds the address of a member of this fixture, and every test gets a new
    // fixture object. Clearing it here keeps a pointer to a destroyed recorder from staying
    // behind.
    RegisterSpectroscopyServices(nullptr);
    AutomationBuffers::TearDown();
  }
  ParameterRecorder pages;
};

// A live page in a slot and the controller for a test's span; the old ones are put back on every
// way out of the test, also after a failed assertion.
class ScopedPage {
 public:
  // The initialisers save both globals before the body overwrites them. Page and controller are
  // borrowed, not owned, so the caller must keep them alive longer than this object.
  ScopedPage(int slot, SpectroscopyPage* page, CControllerBase& controller)
      : m_slot(slot), m_page(g_spectroscopyPages[slot]), m_controller(g_controller)
  {
    g_spectroscopyPages[slot] = page;
    g_controller = &controller;
  }
  ~ScopedPage()
  {
    g_spectroscopyPages[m_slot] = m_page;
    g_controller = m_controller;
  }
  // A copy would put the saved globals back a second time, perhaps over a page installed in
  // between.
  ScopedPage(const ScopedPage&) = delete;
  ScopedPage& operator=(const ScopedPage&) = delete;

 private:
  int m_slot;
  SpectroscopyPage* m_page;
  CControllerBase* m_controller;
};

}  // namespace

TEST_F(SpectroscopyMembers, PageParametersGoThroughTheirPagesControls)
{
  // TipBiasSPS and TipBiasEC share id 182 and differ only in the slot, so the slot is compared
  // along with the id.
  const struct {
    const char* member;
    int slot, id;
  } cases[] = {
      {"TipBiasSPS", kSpsSlot, 182}, {"TipBiasEC", kEcSlot, 182},         {"VtipEC", kEcSlot, 144},
      {"VsampleEC", kEcSlot, 145},   {"SPSSweepRangeLow", kSpsSlot, 169}, {"SPSSweepRangeHigh", kSpsSlot, 180},
  };
  for (const auto& c : cases) {
    pages.applied.clear();
    EXPECT_EQ(Put(c.member, Value::MakeSingle(0.25f)).status, kOk) << c.member;
    // Exactly one request is expected per put; the assertion also guards the index on the next
    // line.
    ASSERT_EQ(pages.applied.size(), 1u) << c.member;
    EXPECT_EQ(pages.applied[0], std::make_tuple(c.slot, c.id, 0.25f)) << c.member;
  }
  // The put above was only recorded, so the record never received 0.25 from it. Reading back -0.5
  // shows that the getter takes the value from the current record.
  CurrentRecord().tip_bias = -0.5f;
  EXPECT_EQ(Get("TipBiasSPS").result, Value::MakeSingle(-0.5f));
}

namespace {
class CellSwitchController : public CControllerBase {
 public:
  void DefineBoolParameter(int32_t id, int32_t value) override { sent.emplace_back(id, value); }
  std::vector<std::pair<int32_t, int32_t>> sent;
};
}  // namespace

TEST_F(SpectroscopyMembers, PulseAndCellOfTheElectrochemistryPage)
{
  EXPECT_EQ(Get("ECTurnedOn").result, Value::MakeBool(false)) << "no page";
  EXPECT_EQ(Put("PulseDurationEC", Value::MakeSingle(2.0f)).status, kOk) << "no page: nothing to set";
  auto page = std::make_unique<SpectroscopyPage>();
  CellSwitchController controller;
  // Declared after the page and the controller, hence destroyed before them: the globals are
  // restored while both objects still exist.
  ScopedPage usePage(kEcSlot, page.get(), controller);

  EXPECT_EQ(Put("PulseHeightEC", Value::MakeSingle(0.75f)).status, kOk);
  EXPECT_EQ(page->pulseHeightToRun, 0.75f);
  EXPECT_EQ(Get("PulseHeightEC").result, Value::MakeSingle(0.75f));
  EXPECT_EQ(Put("PulseDurationEC", Value::MakeSingle(5000.0f)).status, kOk);
  EXPECT_EQ(Get("PulseDurationEC").result, Value::MakeSingle(5000.0f)) << "set without clamping";
  // Three puts came before this, yet there is one refresh: neither the put without a page nor the
  // pulse height asked for one.
  EXPECT_EQ(pages.refreshed, std::vector<int>{kEcSlot}) << "the duration edit shows the new value";

  // Gain and digital states are set before the switch because the word sent to the controller is
  // built from them as well as from the cell state.
  page->y_gain = 1000;
  std::strcpy(page->digitalStates, "10");
  EXPECT_EQ(Put("ECTurnedOn", Value::MakeBool(true)).status, kOk);
  EXPECT_EQ(Get("ECTurnedOn").result, Value::MakeBool(true));
  ASSERT_EQ(controller.sent.size(), 1u);
  EXPECT_EQ(controller.sent[0], std::make_pair(19, 23)) << "gain 1000, cell on, character 0 on";
  // Only the cell changes here, so the word falls from 23 to 21 while the gain and digital parts
  // stay in it.
  Put("ECTurnedOn", Value::MakeBool(false));
  EXPECT_EQ(controller.sent.back(), std::make_pair(19, 21));

  // A page that only shows a file keeps the switch the script gives it but never drives the cell.
  page->viewOnly = 1;
  // The switch was left off above, so reading True below proves that the put was stored although
  // nothing was sent.
  controller.sent.clear();
  EXPECT_EQ(Put("ECTurnedOn", Value::MakeBool(true)).status, kOk);
  EXPECT_EQ(Get("ECTurnedOn").result, Value::MakeBool(true));
  EXPECT_TRUE(controller.sent.empty()) << "a view-only page sends no cell word";
}

TEST_F(SpectroscopyMembers, PointsPerSweepAreAChoiceOrAnEvenCustomCountAndRenewATimeSweep)
{
  auto page = std::make_unique<SpectroscopyPage>();
  test::SweepRecordingController controller;
  ScopedPage usePage(kSpsSlot, page.get(), controller);
  // A time sweep of 5 ms per point: it lasts its points times 5 ms.
  test::SetCode(*page, 1, "T1");
  test::SetCode(*page, 0, "C0");
  page->dwell_time = 5;
  // 200 points of 5 ms make 1 s, which agrees with the output range of 0 to 1 set below.
  page->data_channels = page->user_channels = 200;
  page->output_low = 0;
  page->output_high = 1;

  // The rows share one page and depend on their order: 302 becomes the custom count in the second
  // row, survives 2000 and 400, and is replaced when 5000 is cut to 2048. The seconds are points
  // times 5 ms, so 302 gives 1.51.
  const struct {
    int16_t given;
    int points, custom;
    float seconds;
  } cases[] = {
      {15, 20, 20, 0.1f},        // raised to the smallest count
      {301, 302, 302, 1.51f},    // odd: the next even count
      {2000, 2000, 302, 10.0f},  // a choice: the custom count stays
      {400, 400, 302, 2.0f},    {5000, 2048, 2048, 10.24f},
  };
  for (const auto& c : cases) {
    const int sent = controller.calls;
    EXPECT_EQ(Put("SPSchannels", Value::MakeShort(c.given)).status, kOk) << c.given;
    EXPECT_EQ(Get("SPSchannels").result, Value::MakeShort(int16_t(c.points))) << c.given;
    EXPECT_EQ(page->user_channels, c.custom) << c.given;
    // The sweep goes out again with its new length, on the x axes as in the range.
    EXPECT_EQ(controller.calls, sent + 1) << c.given;
    EXPECT_NEAR(page->output_high, c.seconds, 1e-4) << c.given;
    EXPECT_NEAR(page->outputRangeHigh, c.seconds, 1e-4) << c.given;
    EXPECT_NEAR(page->out_dspl_high, c.seconds, 1e-4) << c.given;
  }
  // The count the page has already: nothing happens.
  const int sent = controller.calls;
  // The last row left the page at 2048 points.
  Put("SPSchannels", Value::MakeShort(2048));
  EXPECT_EQ(controller.calls, sent);
}

TEST_F(SpectroscopyMembers, SweepsStartStopAndContinueThroughThePagesButtons)
{
  // Buttons of the pages: 1 START, 0 STOP, 2 continue.
  const struct {
    const char* member;
    bool given;  // ignored for the method
    int slot, button;
  } cases[] = {
      {"SweepSPS", true, kSpsSlot, 1}, {"SweepSPS", false, kSpsSlot, 0},  {"SweepEC", true, kEcSlot, 1},
      {"SweepEC", false, kEcSlot, 0},  {"ContinueEC", false, kEcSlot, 2},
  };
  for (const auto& c : cases) {
    pages.pressed.clear();
    // ContinueEC is a method, so it goes through Call with an empty argument list and returns a
    // Short 0; the other rows are properties and are put.
    if (std::string(c.member) == "ContinueEC") {
      std::vector<Value> none;
      EXPECT_EQ(Call(c.member, none).result, Value::MakeShort(0));
    } else {
      Put(c.member, Value::MakeBool(c.given));
    }
    // Comparing the whole list also fails on an extra press, not just on a wrong one.
    EXPECT_EQ(pages.pressed, (std::vector<std::pair<int, int>>{{c.slot, c.button}})) << c.member << c.given;
  }
  // Reading tells whether that page's sweep runs.
  pages.sweeping[kEcSlot] = 1;
  EXPECT_EQ(Get("SweepEC").result, Value::MakeBool(true));
  EXPECT_EQ(Get("SweepSPS").result, Value::MakeBool(false));
  // The two flags are now swapped, so a getter that looked at the wrong slot, or at either one,
  // would fail in one of the two halves.
  pages.sweeping[kSpsSlot] = 1;
  pages.sweeping[kEcSlot] = 0;
  EXPECT_EQ(Get("SweepEC").result, Value::MakeBool(false));
  EXPECT_EQ(Get("SweepSPS").result, Value::MakeBool(true));
}
