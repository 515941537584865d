#include <gtest/gtest.h>

#include <tuple>

#include "scripting/script_ticker.h"
#include "scripting_test_support.h"
#include "spectroscopy/services.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class ParameterRecorder : public SpectroscopyServicesStandIn {
public:
    void ApplyParameter(int slot, int id, float value) override { applied.emplace_back(slot, id, value); }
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
