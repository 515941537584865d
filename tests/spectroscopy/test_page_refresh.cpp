// What the page refresh shows: combo entries, parameter captions, the groups a profile offers and
// the ranges that follow from output 1's code and the microscope mode.
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "spectroscopy/page_refresh.h"

namespace quorra::test {
namespace {

class PageRefresh : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    std::strcpy(page->profile.labels[3], "I");
    std::strcpy(page->profile.units[3], "nA");
    std::strcpy(page->profile.units[4], "V");
    std::strcpy(page->profile.xSymbol, "V");
  }
};

TEST_F(PageRefresh, DerivativeComboOffersTheFlaggedModesWithTheirUnits) {
  std::strcpy(page->profile.displayModes, "YNNNNNNNNN");
  auto entries = DerivativeEntries(*page, 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "I [nA]");

  std::strcpy(page->profile.displayModes, "YYNNNNYNNY");
  entries = DerivativeEntries(*page, 0);
  ASSERT_EQ(entries.size(), 4u);
  const char* expected[4] = {"I [nA]", "dI/dV [nA/ V]", "d\xB2I/dV\xB2 [nA/ V\xB2]", "(dlnI/dV)\xB2[1/ V\xB2]"};
  const int codes[4] = {0, 1, 6, 9};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].text, expected[i]) << i;
    EXPECT_EQ(entries[i].code, codes[i]) << i;
  }
  // The second channel is named by its input.
  std::strcpy(page->inputChannels[5].name, "Verror");
  std::strcpy(page->inputChannels[5].unit, "V");
  page->aux_input_id = 5;
  EXPECT_EQ(DerivativeEntries(*page, 1)[1].text, "dVerror/dV [ ]") << "equal units cancel";

  struct Case {
    int mode, subMode, code;
  } cases[] = {{0, 3, 0}, {1, 0, 1}, {3, 0, 2}, {2, 0, 3}, {2, 4, 7}, {2, 6, 8}, {2, 7, 9}, {2, 5, 0}};
  for (const Case& c : cases) {
    page->displayMode[2] = c.mode;
    page->displaySubMode[2] = c.subMode;
    EXPECT_EQ(SelectedDerivativeCode(*page, 2), c.code) << c.mode << " " << c.subMode;
  }
}

TEST_F(PageRefresh, DirectionComboFollowsThePageKindAndOptions) {
  std::strcpy(page->profile.labels[1], "Bias");
  SetCode(*page, 1, "S1");
  struct Case {
    int kind, b6, b7, slow;
    const char* code1;
    std::vector<std::string> entries;
  } cases[] = {
      {0, 0, 0, 0, "S1", {}},
      {0, 0, 1, 0, "S1", {"Up", "Down"}},
      {0, 1, 1, 0, "S1", {"Up", "Down", "Loop"}},
      {0, 1, 1, 0, "T1", {}},  // a time sweep has no direction
      {1, 0, 0, 0, "S1", {"Up", "Down"}},
      {1, 1, 0, 1, "S5", {"Loop", "Cycle Up", "Cycle Down"}},
  };
  for (const Case& c : cases) {
    page->pageKind = c.kind;
    page->profile.options[5] = c.b6;
    page->profile.options[6] = c.b7;
    page->slowSweep = c.slow;
    SetCode(*page, 1, c.code1);
    EXPECT_EQ(DirectionEntries(*page), c.entries) << c.kind << c.b6 << c.b7 << c.slow << c.code1;
  }
  int direction = -1;
  for (int d : {0, 3, 4, 5}) {
    ASSERT_TRUE(DirectionOfText(DirectionText(d), direction));
    EXPECT_EQ(direction, d);
  }
  EXPECT_STREQ(DirectionText(2), "Down");
  EXPECT_FALSE(DirectionOfText("Sideways", direction));
}

TEST_F(PageRefresh, GainComboSelectsByGain) {
  struct Case {
    float gain;
    int item;
  } cases[] = {{0.1f, 0}, {0.105f, 0}, {1, 1}, {10, 2}, {100, 3}, {1000, 4}, {10000, 5}, {2, 5}};
  for (const Case& c : cases) EXPECT_EQ(GainComboItem(c.gain), c.item) << c.gain;
}

TEST_F(PageRefresh, ASingleOutputIsAlwaysTheSweptOne) {
  std::strcpy(page->profile.labels[1], "Bias");
  std::strcpy(page->profile.labels[5], "-");
  std::strcpy(page->profile.labels[8], "-");
  page->sweep_index = 5;
  page->fixed_index = 1;
  ControlGroups groups = UpdateControlVisibility(*page);
  EXPECT_EQ(page->sweep_index, 1);
  EXPECT_EQ(page->fixed_index, -1);
  EXPECT_TRUE(groups.output1);
  EXPECT_FALSE(groups.output2 || groups.output3 || groups.sweepChoice);
  EXPECT_EQ(page->curveColorIndex, 253);

  std::strcpy(page->profile.labels[5], "Vsample");
  SetCode(*page, 4, "F1");
  page->sweep_index = 5;
  groups = UpdateControlVisibility(*page);
  EXPECT_EQ(page->sweep_index, 5) << "two outputs keep the choice";
  EXPECT_TRUE(groups.sweepChoice && groups.output2 && groups.sweepRange);
  EXPECT_EQ(page->curveColorIndex, 254) << "a frequency display draws falling points green";
}

TEST_F(PageRefresh, BiasOutputTakesTheScannerBiasRange) {
  SetCode(*page, 1, "S1");
  std::strcpy(page->profile.labels[1], "Bias");
  page->sweep_index = 1;
  page->Parameter_22 = 5;
  std::strcpy(page->profile.units[1], "mV");
  FillComboRanges(*page);
  EXPECT_EQ(page->profile.minimum[1], -5);
  EXPECT_EQ(page->profile.maximum[1], 5);
  EXPECT_STREQ(page->profile.units[1], "V");
  EXPECT_EQ(page->profile.maximum[4], 5) << "the x display follows a bias sweep";
  EXPECT_STREQ(page->profile.units[4], "V");
  EXPECT_EQ(page->outputRangeLow, -5);
  EXPECT_EQ(page->outputRangeHigh, 5);
  EXPECT_EQ(SweepRangeCaption(*page), "Bias [V]") << "no control 2 label: named by the swept control";
}

TEST_F(PageRefresh, InputNamesFollowTheMicroscopeMode) {
  struct Case {
    char mode, subMode;
    const char *input4, *input2, *unit4;
  } cases[] = {{'A', 'M', "Amplitude", "Phase", "V"}, {'A', '0', "Deflection", "Friction", "V"},
               {'S', '0', "Current", "Aux In", "nA"}};
  for (const Case& c : cases) {
    page->microscopeLetter = c.mode;
    page->subModeLetter = c.subMode;
    FillComboRanges(*page);
    EXPECT_STREQ(page->inputChannels[4].name, c.input4) << c.mode << c.subMode;
    EXPECT_STREQ(page->inputChannels[2].name, c.input2) << c.mode << c.subMode;
    EXPECT_STREQ(page->inputChannels[4].unit, c.unit4) << c.mode << c.subMode;
  }
}

TEST_F(PageRefresh, ChannelMenusNameTheInputsAndNeedTheBoardForTheUpperOnes) {
  std::strcpy(page->inputChannels[4].name, "Current");
  std::strcpy(page->inputChannels[17].name, "Aux 4");
  page->store_aux = 1;
  page->aux_input_id = 17;
  auto second = ChannelMenuEntries(*page, 1, false);
  ASSERT_EQ(second.size(), 15u);
  EXPECT_EQ(second[4].commandId, 32887);
  EXPECT_EQ(second[4].text, "Current");
  EXPECT_TRUE(second[4].enabled);
  EXPECT_EQ(second[7].input, 17);
  EXPECT_EQ(second[7].text, "Aux 4");
  EXPECT_FALSE(second[7].enabled) << "In8 needs the interface board";
  EXPECT_TRUE(second[7].checked);
  EXPECT_EQ(second[14].text, "x vs t");
  EXPECT_TRUE(ChannelMenuEntries(*page, 1, true)[7].enabled);
  page->ch3_enabled = 0;
  auto third = ChannelMenuEntries(*page, 2, true);
  ASSERT_EQ(third.size(), 14u) << "no recorder on the third channel";
  EXPECT_EQ(third[13].commandId, 32914);
  for (const ChannelMenuEntry& entry : third) EXPECT_FALSE(entry.enabled) << entry.commandId;
}

}  // namespace
}  // namespace quorra::test
