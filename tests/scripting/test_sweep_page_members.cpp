#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

#include "control/controller_base.h"

#include "scripting/script_ticker.h"
#include "scripting_test_support.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class ParameterRecorder : public SpectroscopyServicesStandIn {
public:
    void ApplyParameter(int slot, int id, float value) override { applied.emplace_back(slot, id, value); }
    void RefreshPage(int slot) override { refreshed.push_back(slot); }
    std::vector<int> refreshed;
    std::vector<std::tuple<int, int, float>> applied;
};

class SpectroscopyMembers : public test::AutomationBuffers {
protected:
    void SetUp() override
    {
        AutomationBuffers::SetUp();
        RegisterSpectroscopyServices(&pages);
    }
    void TearDown() override
    {
        RegisterSpectroscopyServices(nullptr);
        AutomationBuffers::TearDown();
    }
    ParameterRecorder pages;
};

}  // namespace

TEST_F(SpectroscopyMembers, PageParametersGoThroughTheirPagesControls)
{
    const struct {
        const char* member;
        int slot, id;
    } cases[] = {
        {"TipBiasSPS", kSpsSlot, 182}, {"TipBiasEC", kEcSlot, 182},     {"VtipEC", kEcSlot, 144},
        {"VsampleEC", kEcSlot, 145},   {"SPSSweepRangeLow", kSpsSlot, 169}, {"SPSSweepRangeHigh", kSpsSlot, 180},
    };
    for (const auto& c : cases) {
        pages.applied.clear();
        EXPECT_EQ(Put(c.member, Value::MakeSingle(0.25f)).status, kOk) << c.member;
        ASSERT_EQ(pages.applied.size(), 1u) << c.member;
        EXPECT_EQ(pages.applied[0], std::make_tuple(c.slot, c.id, 0.25f)) << c.member;
    }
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
    // Put back on every way out of the test, also after a failed assertion.
    struct Restore {
        SpectroscopyPage* page = g_spectroscopyPages[kEcSlot];
        CControllerBase* controller = g_controller;
        ~Restore()
        {
            g_spectroscopyPages[kEcSlot] = page;
            g_controller = controller;
        }
    } restore;
    g_spectroscopyPages[kEcSlot] = page.get();
    g_controller = &controller;

    EXPECT_EQ(Put("PulseHeightEC", Value::MakeSingle(0.75f)).status, kOk);
    EXPECT_EQ(page->pulseHeightToRun, 0.75f);
    EXPECT_EQ(Get("PulseHeightEC").result, Value::MakeSingle(0.75f));
    EXPECT_EQ(Put("PulseDurationEC", Value::MakeSingle(5000.0f)).status, kOk);
    EXPECT_EQ(Get("PulseDurationEC").result, Value::MakeSingle(5000.0f)) << "set without clamping";
    EXPECT_EQ(pages.refreshed, std::vector<int>{kEcSlot}) << "the duration edit shows the new value";

    page->y_gain = 1000;
    std::strcpy(page->digitalStates, "10");
    EXPECT_EQ(Put("ECTurnedOn", Value::MakeBool(true)).status, kOk);
    EXPECT_EQ(Get("ECTurnedOn").result, Value::MakeBool(true));
    ASSERT_EQ(controller.sent.size(), 1u);
    EXPECT_EQ(controller.sent[0], std::make_pair(19, 23)) << "gain 1000, cell on, character 0 on";
    Put("ECTurnedOn", Value::MakeBool(false));
    EXPECT_EQ(controller.sent.back(), std::make_pair(19, 21));
}
