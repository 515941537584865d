// What the page refresh shows: combo entries, parameter captions, the groups a profile offers and
// the ranges that follow from output 1's code and the microscope mode.
#include <gtest/gtest.h>

#include "data/microscope_file.h"
#include "page_fixture.h"
#include "spectroscopy/page_refresh.h"

namespace quorra::test {
namespace {

// Checks what a spectroscopy page offers and displays, working on a page that the fixture fills
// with a current as the measured signal and a voltage as the x display. A test writes labels,
// units, codes and options straight into the page's profile, calls one of the refresh functions
// and compares the result. Some of these functions hand back entries, captions or control states,
// while UpdateControlVisibility, FillComboRanges and the two Select functions also rewrite the
// page, so later checks in a test build on what earlier calls left there. The electronics flag and
// the table of open pages are globals that feed the same results.
class PageRefresh : public PageTest {
 protected:
  // The base class runs first, so nothing it does to the page can overwrite the strings written
  // here.
  void SetUp() override
  {
    PageTest::SetUp();
    // Control 3 supplies the name and unit of the measured signal and control 4 the unit of the x
    // display. Together with xSymbol they make up texts such as "dI/dV [nA/ V]".
    std::strcpy(page->profile.labels[3], "I");
    std::strcpy(page->profile.units[3], "nA");
    std::strcpy(page->profile.units[4], "V");
    std::strcpy(page->profile.xSymbol, "V");
  }
};

TEST_F(PageRefresh, DerivativeComboOffersTheFlaggedModesWithTheirUnits)
{
  // The string holds one Y or N per derivative code, with the position as the code. A single Y at
  // position 0 therefore leaves just the raw signal.
  std::strcpy(page->profile.displayModes, "YNNNNNNNNN");
  auto entries = DerivativeEntries(*page, 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "I [nA]");

  // The Y flags stand at positions 0, 1, 6 and 9. The list closes up to four entries, so an
  // entry's place in the combo differs from its code: the third entry carries code 6.
  std::strcpy(page->profile.displayModes, "YYNNNNYNNY");
  entries = DerivativeEntries(*page, 0);
  ASSERT_EQ(entries.size(), 4u);
  // \xB2 is the superscript two in Latin-1. A hex escape swallows the hex digits that follow it,
  // so text starting with a digit or A to F right after it would have to be split into separate
  // literals.
  const char* expected[4] = {"I [nA]", "dI/dV [nA/ V]", "d\xB2I/dV\xB2 [nA/ V\xB2]", "(dlnI/dV)\xB2[1/ V\xB2]"};
  const int codes[4] = {0, 1, 6, 9};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].text, expected[i]) << i;
    EXPECT_EQ(entries[i].code, codes[i]) << i;
  }
  // The second channel is named by its input.
  std::strcpy(page->inputChannels[5].name, "Verror");
  // This is the same unit as the x display has, so V over V leaves the empty brackets expected
  // below.
  std::strcpy(page->inputChannels[5].unit, "V");
  page->aux_input_id = 5;
  EXPECT_EQ(DerivativeEntries(*page, 1)[1].text, "dVerror/dV [ ]") << "equal units cancel";

  // In these cases the sub mode counts for mode 2 alone: mode 0 with a leftover sub mode 3 still
  // gives code 0. Mode 2 with sub mode 5 has no code of its own and falls back to 0, the raw
  // signal.
  struct Case {
    int mode, subMode, code;
  } cases[] = {{0, 3, 0}, {1, 0, 1}, {3, 0, 2}, {2, 0, 3}, {2, 4, 7}, {2, 6, 8}, {2, 7, 9}, {2, 5, 0}};
  for (const Case& c : cases) {
    // Channel index 2 is set and asked for, which shows that the code is read from the channel
    // passed in and not from the first one.
    page->displayMode[2] = c.mode;
    page->displaySubMode[2] = c.subMode;
    EXPECT_EQ(SelectedDerivativeCode(*page, 2), c.code) << c.mode << " " << c.subMode;
  }
}

TEST_F(PageRefresh, DirectionComboFollowsThePageKindAndOptions)
{
  std::strcpy(page->profile.labels[1], "Bias");
  SetCode(*page, 1, "S1");
  // The fields b6 and b7 are options 6 and 7 counted from 1, stored at indexes 5 and 6. On page
  // kind 0, option 7 brings Up and Down and option 6 adds Loop. Page kind 1 has Up and Down
  // without either option, and a slow sweep with option 6 turns the list into Loop and the two
  // cycles.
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
  // The start value -1 is none of the tested directions, so a conversion that reports success
  // without writing its result fails the comparison.
  int direction = -1;
  for (int d : {0, 3, 4, 5}) {
    // The text has to lead back to the code it came from, because the combo holds text while the
    // page stores the code. The assertion stops the test before a direction left over from the
    // previous pass is compared.
    ASSERT_TRUE(DirectionOfText(DirectionText(d), direction));
    EXPECT_EQ(direction, d);
  }
  EXPECT_STREQ(DirectionText(2), "Down");
  EXPECT_FALSE(DirectionOfText("Sideways", direction));
}

TEST_F(PageRefresh, GainComboSelectsByGain)
{
  // The gain need not match exactly: 0.105 still selects the item for 0.1. A gain that belongs to
  // no item, such as 2, ends at item 5, the same as 10000.
  struct Case {
    float gain;
    int item;
  } cases[] = {{0.1f, 0}, {0.105f, 0}, {1, 1}, {10, 2}, {100, 3}, {1000, 4}, {10000, 5}, {2, 5}};
  for (const Case& c : cases) EXPECT_EQ(GainComboItem(c.gain), c.item) << c.gain;
}

TEST_F(PageRefresh, ASingleOutputIsAlwaysTheSweptOne)
{
  // A label of "-" marks an output the profile does not offer. With controls 5 and 8 marked so,
  // output 1 is the one left.
  std::strcpy(page->profile.labels[1], "Bias");
  std::strcpy(page->profile.labels[5], "-");
  std::strcpy(page->profile.labels[8], "-");
  // The page starts from a choice that cannot hold, with the absent control 5 swept and control 1
  // held. The call must move the sweep to control 1 and clear the held control to -1, as one
  // control cannot be both.
  page->sweep_index = 5;
  page->fixed_index = 1;
  ControlGroups groups = UpdateControlVisibility(*page);
  EXPECT_EQ(page->sweep_index, 1);
  EXPECT_EQ(page->fixed_index, -1);
  EXPECT_TRUE(groups.output1);
  EXPECT_FALSE(groups.output2 || groups.output3 || groups.sweepChoice);
  EXPECT_EQ(page->curveColorIndex, 253);

  // Offering control 5 again makes the choice meaningful. The sweep index must be set once more
  // because the call above changed it to 1.
  std::strcpy(page->profile.labels[5], "Vsample");
  SetCode(*page, 4, "F1");
  page->sweep_index = 5;
  groups = UpdateControlVisibility(*page);
  EXPECT_EQ(page->sweep_index, 5) << "two outputs keep the choice";
  EXPECT_TRUE(groups.sweepChoice && groups.output2 && groups.sweepRange);
  EXPECT_EQ(page->curveColorIndex, 254) << "a frequency display draws falling points green";
}

TEST_F(PageRefresh, BiasOutputTakesTheScannerBiasRange)
{
  SetCode(*page, 1, "S1");
  std::strcpy(page->profile.labels[1], "Bias");
  page->sweep_index = 1;
  // This value is the scanner's bias range in volts and is applied to both sides, so 5 becomes -5
  // to 5.
  page->Parameter_22 = 5;
  // A unit of mV is planted to show that the call replaces the unit along with the limits. Keeping
  // it would turn a 5 V limit into 5 mV.
  std::strcpy(page->profile.units[1], "mV");
  // One call carries the range to three places: control 1, the x display in control 4 and the
  // output range of the page. The last two follow because control 1 is the swept one.
  FillComboRanges(*page);
  EXPECT_EQ(page->profile.minimum[1], -5);
  EXPECT_EQ(page->profile.maximum[1], 5);
  EXPECT_STREQ(page->profile.units[1], "V");
  EXPECT_EQ(page->profile.maximum[4], 5) << "the x display follows a bias sweep";
  EXPECT_STREQ(page->profile.units[4], "V");
  EXPECT_EQ(page->outputRangeLow, -5);
  EXPECT_EQ(page->outputRangeHigh, 5);
  EXPECT_EQ(SweepRangeCaption(*page), "Tip Bias [V]") << "no control 2 label: named by the swept output";
  EXPECT_EQ(OutputCaption(*page, 1), "Tip Bias [V]");
  // Once control 2 has a label, that label names the sweep range, while the unit still comes from
  // the swept bias.
  std::strcpy(page->profile.labels[2], "Sweep");
  EXPECT_EQ(SweepRangeCaption(*page), "Sweep [V]");
  // On Corvan2 electronics the bias output is named after the side the image's bias is applied to.
  ScopedImageBuffer image;
  // The name depends on both settings: the image says where the bias is applied, and the
  // electronics flag makes the caption take notice of it.
  image.image.BiasAppliedTo = 1;
  g_corvan2Electronics = 1;
  EXPECT_EQ(OutputCaption(*page, 1), "Probe Bias [V]");
}

TEST_F(PageRefresh, InputNamesFollowTheMicroscopeMode)
{
  struct Case {
    char mode, subMode;
    const char *input4, *input2, *unit4;
  } cases[] = {{'A', 'M', "Amplitude", "Phase", "V"},
               {'A', '0', "Deflection", "Friction", "V"},
               {'S', '0', "Current", "Aux In", "nA"}};
  // The page is reused from case to case, so names and units left by the previous mode must be
  // overwritten. The last case has to replace "Deflection" and V by "Current" and nA.
  for (const Case& c : cases) {
    page->microscopeLetter = c.mode;
    page->subModeLetter = c.subMode;
    FillComboRanges(*page);
    EXPECT_STREQ(page->inputChannels[4].name, c.input4) << c.mode << c.subMode;
    EXPECT_STREQ(page->inputChannels[2].name, c.input2) << c.mode << c.subMode;
    EXPECT_STREQ(page->inputChannels[4].unit, c.unit4) << c.mode << c.subMode;
  }
}

TEST_F(PageRefresh, ChannelMenusNameTheInputsAndNeedTheBoardForTheUpperOnes)
{
  std::strcpy(page->inputChannels[4].name, "Current");
  std::strcpy(page->inputChannels[17].name, "Aux 4");
  page->store_aux = 1;
  page->aux_input_id = 17;
  // The last argument says whether the interface board is present. Without it the upper inputs
  // stay in the list but cannot be chosen.
  auto second = ChannelMenuEntries(*page, 1, false);
  ASSERT_EQ(second.size(), 15u);
  EXPECT_EQ(second[4].commandId, 32887);
  EXPECT_EQ(second[4].text, "Current");
  EXPECT_TRUE(second[4].enabled);
  // Position and input number part company here, because the list leaves out the unused inputs:
  // entry 4 is input 4, but entry 7 is input 17. Code handling a menu choice must use the entry's
  // input field.
  EXPECT_EQ(second[7].input, 17);
  EXPECT_EQ(second[7].text, "Aux 4");
  EXPECT_FALSE(second[7].enabled) << "In8 needs the interface board";
  // The check mark follows aux_input_id even when the entry is disabled, so the present choice
  // stays visible without the board.
  EXPECT_TRUE(second[7].checked);
  EXPECT_EQ(second[14].text, "x vs t");
  EXPECT_TRUE(ChannelMenuEntries(*page, 1, true)[7].enabled);
  // With the third channel switched off its entries remain listed but disabled, although the board
  // is reported as present.
  page->ch3_enabled = 0;
  auto third = ChannelMenuEntries(*page, 2, true);
  ASSERT_EQ(third.size(), 14u) << "no recorder on the third channel";
  EXPECT_EQ(third[13].commandId, 32914);
  for (const ChannelMenuEntry& entry : third) EXPECT_FALSE(entry.enabled) << entry.commandId;
}

TEST_F(PageRefresh, RangeBarsShowEachGroupsLimitsValuesAndColour)
{
  std::strcpy(page->profile.labels[0], "Time/Pt");
  std::strcpy(page->profile.units[0], "ms");
  SetCode(*page, 0, "C0");
  // For this control the limits are powers of ten and not milliseconds, whereas dwell_time below
  // is a plain value in ms.
  page->profile.minimum[0] = -1;  // 0.1 .. 1000 ms over four decades
  page->profile.maximum[0] = 3;
  page->profile.modes[0] = 4;
  page->dwell_time = 10;
  std::strcpy(page->profile.labels[1], "Bias");
  std::strcpy(page->profile.units[1], "V");
  SetCode(*page, 1, "U3");
  page->profile.minimum[1] = -10;
  page->profile.maximum[1] = 10;
  // Bar positions run from 0 to 1000 across the limits. A value of 2.5 between -10 and 10 lies
  // 12.5 / 20 of the way along, which gives 625.
  page->controlValues[1] = 2.5f;
  std::strcpy(page->profile.labels[4], "Bias");
  page->outputRangeLow = -10;
  page->outputRangeHigh = 10;
  // The sweep range is drawn against the output range set above: -1 and 1 lie at 9 / 20 and 11 /
  // 20 of it, so the pair lands on 450 and 550.
  page->output_low = -1;
  page->output_high = 1;
  // The y range, -5 to 5, gives 250 and 750 on limits of -10 to 10. The x display range below, -2
  // to 2, gives 400 and 600.
  page->input_low = -5;
  page->input_high = 5;
  page->out_dspl_low = -2;
  page->out_dspl_high = 2;
  struct Expected {
    int group;
    const char* caption;
    int from, to, color;  // bar positions of the value (pair) and the colour index
  } cases[] = {
      {kBarTimeAxis, "Time/Pt [ms]", 500, -1, 243},  // log10(10) is two of four decades up
      {kBarOutput1, "Bias [V]", 625, -1, 243},      {kBarSweepRange, "Bias [V]", 450, 550, 254},
      {kBarYRange, "Y Axis:", 250, 750, 252},       {kBarXRange, "X Axis: Bias [V]", 400, 600, 254},
  };
  for (const Expected& e : cases) {
    const RangeBar bar = PageRangeBar(*page, e.group, nullptr);
    EXPECT_TRUE(bar.shown) << e.group;
    EXPECT_EQ(bar.caption, e.caption) << e.group;
    EXPECT_EQ(RangeBarPosition(bar, bar.value), e.from) << e.group;
    EXPECT_EQ(bar.pair, e.to >= 0) << e.group;
    // The second value has a meaning for range bars alone, so a bar with a single value, marked by
    // -1 in the table, skips this check.
    if (bar.pair) {
      EXPECT_EQ(RangeBarPosition(bar, bar.value2), e.to) << e.group;
    }
    EXPECT_EQ(bar.colorIndex, e.color) << e.group;
  }
  EXPECT_FALSE(PageRangeBar(*page, kBarOutput2, nullptr).shown) << "no second output in the profile";

  // The log axis takes both the page's switch and option 12 of the profile, stored at index 11.
  page->ylogaxis[0] = 1;
  page->profile.options[11] = 1;
  EXPECT_FALSE(PageRangeBar(*page, kBarYRange, nullptr).shown) << "a log axis is set with its decade combos";

  // The second plot showing the recorder: its value window and the time it shows.
  page->selectedPlot = 1;
  // Input 99 stands for the recorder. Its bars depend on the data passed as the last argument, and
  // a null pointer there gives a bar that is not shown.
  page->aux_input_id = 99;
  EXPECT_FALSE(PageRangeBar(*page, kBarXRange, nullptr).shown) << "no recorder, no bar";
  RecorderDisplayRange recorder;
  recorder.lowerLimit = -10;
  recorder.upperLimit = 10;
  // The window is stored as a start and a width, so it reaches from -2 to -2 + 4 = 2. On limits of
  // -10 to 10 that gives the positions 400 and 600.
  recorder.displayMinimum = -2;
  recorder.displayRange = 4;
  recorder.retainedSeconds = 500;
  // 5000 points for 500 seconds are 0.1 s per point, which turns the 1000 points shown into 100 s.
  recorder.capacity = 5000;
  recorder.shownCount = 1000;  // 100 s of the 500 kept
  recorder.color = 0x00C08040;
  const RangeBar y = PageRangeBar(*page, kBarYRange, &recorder);
  EXPECT_EQ(RangeBarPosition(y, y.value), 400);
  EXPECT_EQ(RangeBarPosition(y, y.value2), 600);
  EXPECT_EQ(y.color, 0x00C08040) << "the y bar takes the recorder slot's colour";
  const RangeBar x = PageRangeBar(*page, kBarXRange, &recorder);
  EXPECT_EQ(x.color, -1) << "the time bar keeps its colour index";
  EXPECT_EQ(x.caption, "X Axis: time [sec]");
  EXPECT_EQ(RangeBarPosition(x, x.value), 500) << "100 s is two of four decades from 1 s";
}

TEST_F(PageRefresh, FileToolsWaitWhileSavingAutomatically)
{
  // Automatic saving counts as numbering: with auto_save set and file_incr clear the check mark is
  // still on, while the tools and both menus are off. A view-only page loses the numbering menu
  // but keeps its tools and the save-as menu.
  struct Case {
    int autoSave, fileIncr, viewOnly;
    bool tools, checked, numberingMenu, saveAsMenu;
  } cases[] = {
      {0, 0, 0, true, false, true, true},
      {0, 1, 0, true, true, true, true},
      {1, 0, 0, false, true, false, false},
      {0, 1, 1, true, true, false, true},
  };
  for (const Case& c : cases) {
    page->auto_save = c.autoSave;
    page->file_incr = c.fileIncr;
    page->viewOnly = uint8_t(c.viewOnly);
    const FileToolStates s = FileToolState(*page);
    EXPECT_EQ(s.toolsEnabled, c.tools) << c.autoSave << c.fileIncr << c.viewOnly;
    EXPECT_EQ(s.numberingChecked, c.checked) << c.autoSave << c.fileIncr << c.viewOnly;
    EXPECT_EQ(s.numberingMenuEnabled, c.numberingMenu) << c.autoSave << c.fileIncr << c.viewOnly;
    EXPECT_EQ(s.saveAsMenuEnabled, c.saveAsMenu) << c.autoSave << c.fileIncr << c.viewOnly;
  }
}

TEST_F(PageRefresh, SwpAndFixButtonsFollowTheProfileAndTheElectronics)
{
  std::strcpy(page->profile.labels[1], "Vsample");
  std::strcpy(page->profile.labels[5], "Vtip");
  // The limits are uneven and differ from the range of -10 to 10 set in the loop, so the checks
  // can tell a copied range from an untouched one.
  page->profile.minimum[5] = -2;
  page->profile.maximum[5] = 3;
  struct Case {
    uint8_t sweepAllowed, fixAllowed;
    int corvan2Only, electronics;
    bool swp, fix;
  } cases[] = {
      {1, 0, 0, 0, true, false},
      {0, 1, 0, 0, false, true},
      {1, 1, 1, 0, false, false},  // control 5 needs the other electronics
      {1, 1, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    page->profile.sweepAllowed[5] = c.sweepAllowed;
    page->profile.fixAllowed[5] = c.fixAllowed;
    page->profile.corvan2Only[5] = c.corvan2Only;
    g_corvan2Electronics = c.electronics;
    // The selections below change these fields when they succeed, so they are put back before the
    // next case.
    page->sweep_index = 1;
    page->fixed_index = -1;
    page->outputRangeLow = -10;
    page->outputRangeHigh = 10;
    // The last argument picks the button: false asks about sweeping the control, true about
    // holding it.
    EXPECT_EQ(SweepChoiceShown(*page, 5, false), c.swp);
    EXPECT_EQ(SweepChoiceShown(*page, 5, true), c.fix);
    // Selecting obeys the same rule as the button's visibility. A refused choice returns false and
    // leaves the sweep index at 1 and the output range at -10 to 10.
    EXPECT_EQ(SelectSweptControl(*page, 5), c.swp);
    EXPECT_EQ(page->sweep_index, c.swp ? 5 : 1);
    EXPECT_EQ(page->outputRangeLow, c.swp ? -2.0f : -10.0f) << "the swept control's limits become the output range";
    EXPECT_EQ(page->outputRangeHigh, c.swp ? 3.0f : 10.0f);
    EXPECT_EQ(SelectFixedControl(*page, 5), c.fix);
    EXPECT_EQ(page->fixed_index, c.fix ? 5 : -1);
  }
}

TEST_F(PageRefresh, LogCombosShowTheDecadesOfTheLimits)
{
  // The two combos start at different decades: item 0 is 0.01 for the lower limit and 0.1 for the
  // upper one, so a limit of 1 is item 2 in the first and 10 is item 2 in the second. A limit that
  // is missing from the list, such as 0.001 or 0.5, gives -1, meaning no selection.
  struct Case {
    float low, high;
    int minItem, maxItem;
  } cases[] = {{0.01f, 1000, 0, 4}, {1, 100000, 2, 6}, {0.001f, 0.1f, -1, 0}, {0.5f, 10, -1, 2}};
  for (const Case& c : cases) {
    page->input_low_log[2] = c.low;
    page->input_hi_log[2] = c.high;
    // The value -2 is neither an item nor the -1 for no selection, so a result that was not
    // written shows up.
    int minItem = -2, maxItem = -2;
    LogComboSelection(*page, 2, minItem, maxItem);
    EXPECT_EQ(minItem, c.minItem) << c.low;
    EXPECT_EQ(maxItem, c.maxItem) << c.high;
    if (minItem >= 0) {
      // Reading the entry's text back as a number ties the item index to the limit itself, so a
      // table entry added or moved without changing the index rule fails here.
      EXPECT_EQ(std::stof(kLogMinEntries[minItem]), c.low);
    }
    if (maxItem >= 0) {
      EXPECT_EQ(std::stof(kLogMaxEntries[maxItem]), c.high);
    }
  }
  EXPECT_FALSE(LogCheckShown(*page));
  // Mode 2 with sub mode 7 is derivative code 9, the squared logarithmic derivative.
  page->displayMode[0] = 2;
  page->displaySubMode[0] = 7;
  EXPECT_TRUE(LogCheckShown(*page)) << "(dlnY/dX)^2 may be drawn logarithmically";
  page->selectedPlot = 1;
  page->aux_input_id = 99;
  // The second channel gets the same derivative that allowed the check box on the first plot, so
  // the recorder is what hides it here.
  page->displayMode[1] = 2;
  page->displaySubMode[1] = 7;
  EXPECT_FALSE(LogCheckShown(*page)) << "never on the recorder's plot";
  page->profile.options[11] = 1;
  EXPECT_TRUE(LogCheckShown(*page)) << "the profile offers it everywhere";
}

TEST_F(PageRefresh, ElectrochemistryRangesReachThePointSpectroscopyPlotsAndRecorders)
{
  auto points = std::make_unique<SpectroscopyPage>();
  points->aux_input_id = 4;
  points->ch3_input_id = 4;
  page->aux_input_id = 1;  // the electrochemistry page's own second input decides the second plot
  // The table keeps a plain pointer while the page belongs to this test. The old entry is restored
  // at the end, or the table would point at a page already freed.
  SpectroscopyPage* const previous = g_spectroscopyPages[0];
  g_spectroscopyPages[0] = points.get();
  page->pageKind = 1;
  page->viewerSlot = 1;
  page->profile.minimum[3] = -5;
  page->profile.maximum[3] = 5;
  std::strcpy(page->profile.units[3], "uA");
  RegisterSpectroscopyServices(nullptr);
  SpectroscopyServicesStandIn& views = SpectroscopyServicesStandInObject();
  // The view-only pass has to come first. It expects the untouched limits of -10 to 10, which the
  // live pass then replaces by -5 to 5.
  for (int viewOnly : {1, 0}) {
    // Calls are counted per pass, so the record is emptied before the ranges are filled.
    views.ClearCalls();
    page->viewOnly = uint8_t(viewOnly);
    FillComboRanges(*page);
    EXPECT_EQ(views.CallCount("RescaleRecorder"), viewOnly ? 0 : 2) << "both live recorders";
    EXPECT_EQ(views.CallCount("RefreshPage"), viewOnly ? 0 : 1);
    // Plot index 1 is the second plot. It takes the cell's limits because the electrochemistry
    // page records input 1 there, although the other page's own second input is 4.
    EXPECT_EQ(points->yLimitLow[1], viewOnly ? -10.0f : -5.0f);
    EXPECT_EQ(points->yLimitHigh[1], viewOnly ? 10.0f : 5.0f);
    EXPECT_EQ(points->yLimitHigh[2], 10.0f) << "the third plot records another input";
  }
  EXPECT_STREQ(points->inputChannels[1].unit, "uA");

  // The point-spectroscopy page's own second input does not decide it; its third input does.
  points->aux_input_id = 1;
  points->ch3_input_id = 1;
  // The limits and the unit are set back so that the next call can be seen to leave the second
  // plot alone. The page is still live from the last pass of the loop.
  points->yLimitLow[1] = points->yLimitLow[2] = -10;
  std::strcpy(points->inputChannels[1].unit, "nA");
  // The electrochemistry page no longer records input 1 on its second channel, which removes the
  // condition for the second plot and for the unit. The third plot is judged by the other page's
  // ch3_input_id and still gets -5 to 5.
  page->aux_input_id = 99;
  FillComboRanges(*page);
  EXPECT_EQ(points->yLimitLow[1], -10.0f);
  EXPECT_STREQ(points->inputChannels[1].unit, "nA");
  EXPECT_EQ(points->yLimitLow[2], -5.0f);
  EXPECT_EQ(points->yLimitHigh[2], 5.0f);
  g_spectroscopyPages[0] = previous;
}

// The option controls of a page: which the profile's options B1 .. B12 (by number), the page kind,
// slow sweeps and the sweep at different Z show.
TEST_F(PageRefresh, OptionControlsFollowTheProfileOptionsAndThePageKind)
{
  // The two lists name control ids that a case expects to be visible or not; ids in neither list
  // are left unchecked. The electrochemistry case switches on options whose controls must stay
  // hidden because of the page kind.
  struct Case {
    const char* what;
    int kind;
    std::vector<int> options;
    bool slow, sweepAtZ;
    const char* code1;
    std::vector<int> shown, hidden;
  } cases[] = {
      {"bare point spectroscopy",
       0,
       {},
       false,
       false,
       "S1",
       {315, 107, 1035, 1164, 1165, 1009},
       {244, 316, 119, 116, 1801, 1463, 1863, 1465, 1619, 1421, 1701, 120, 117, 113, 238, 237, 1400, 1399, 1404, 1154}},
      {"averaging and pre-sweep delay", 0, {2, 11}, false, false, "S1", {119, 116, 1801, 1463, 1863}, {1154}},
      {"slow sweeps neither average nor wait", 0, {2, 11}, true, false, "S1", {}, {119, 116, 1801, 1463, 1863}},
      {"smoothing, feedback, active cursor", 0, {1, 3, 9}, false, false, "S1", {1465, 1619, 1421, 1701}, {}},
      {"sweeps at different Z offered", 0, {4, 5}, false, false, "S1", {120, 117, 113, 238, 237, 316, 1165, 1009}, {}},
      {"sweeps at different Z on", 0, {4, 5}, false, true, "S1", {120, 1164}, {316, 1165, 1009}},
      {"a held Z output has a limit", 0, {}, false, false, "S6", {1400, 1399, 1404}, {}},
      {"electrochemistry",
       1,
       {2, 4, 9, 11, 5},
       false,
       false,
       "S6",
       {244, 316, 1164},
       {119, 116, 1801, 1463, 1701, 120, 117, 1400, 1399, 1404}},
  };
  std::strcpy(page->profile.labels[1], "Bias");
  for (const Case& c : cases) {
    page->pageKind = c.kind;
    // The cases share one page, so options of the previous case must be cleared before the new
    // ones are set.
    std::fill(std::begin(page->profile.options), std::end(page->profile.options), 0);
    // Options are numbered from 1 in the table and stored from 0, so option 12 would go to index
    // 11.
    for (int b : c.options) page->profile.options[b - 1] = 1;
    page->slowSweep = c.slow;
    page->sweep_arg_0 = c.sweepAtZ ? 1.0f : 0.0f;
    SetCode(*page, 1, c.code1);
    const PageControlStates states = ComputeControlStates(*page);
    for (int id : c.shown) {
      // Find gives a null pointer for an id without a state. The assertion ends the test there,
      // before the pointer is used.
      ASSERT_NE(states.Find(id), nullptr) << c.what << " " << id;
      EXPECT_TRUE(states.Find(id)->shown) << c.what << ": " << id << " shown";
    }
    for (int id : c.hidden) {
      ASSERT_NE(states.Find(id), nullptr) << c.what << " " << id;
      EXPECT_FALSE(states.Find(id)->shown) << c.what << ": " << id << " hidden";
    }
  }
  // A profile without outputs or a time axis offers no sweep at all.
  for (int control : {0, 1, 2}) std::strcpy(page->profile.labels[control], "-");
  // The last case left an electrochemistry page behind. Going back to kind 0 makes the missing
  // labels the reason for the hidden controls.
  page->pageKind = 0;
  const PageControlStates none = ComputeControlStates(*page);
  for (int id : {315, 107, 1164, 1165, 1009}) EXPECT_FALSE(none.Find(id)->shown) << id;
}

TEST_F(PageRefresh, OptionControlsShowThePageSwitchesAndTheirTexts)
{
  std::strcpy(page->profile.labels[1], "Bias");
  // Controls 1164 and 1165 are the two sides of one choice, so setting this marks 1165 and clears
  // 1164.
  page->mult_sweep = 1;
  page->deltaFenabled = 1;
  page->averaging_mode = 2;
  page->profile.options[9] = 1;  // B10
  PageControlStates states = ComputeControlStates(*page);
  EXPECT_EQ(states.Find(1164)->checked, 0);
  EXPECT_EQ(states.Find(1165)->checked, 1);
  EXPECT_EQ(states.Find(1404)->checked, 1);
  EXPECT_EQ(states.Find(119)->checked, 1);
  EXPECT_TRUE(states.backgroundTool);
  EXPECT_FALSE(states.setZeroTool || states.limitTool);
  // The states are a snapshot: the copy taken above does not see this change, and the tools must
  // be computed again.
  page->profile.options[3] = 1;  // B4
  EXPECT_TRUE(ComputeControlStates(*page).setZeroTool && ComputeControlStates(*page).limitTool);
  // The unit in this caption is the measured signal's nA from the fixture. In the caption below,
  // \xC5 is the angstrom sign in Latin-1.
  EXPECT_EQ(states.limitCaption, "Limit [nA]");
  EXPECT_EQ(states.dzStepCaption, "delta Z[ \xC5]");
  EXPECT_EQ(states.Find(1165)->enabled, 1);

  // Up and Down on an electrochemistry page are single sweeps; the cycles may repeat.
  page->pageKind = 1;
  struct Case {
    int direction, multipleEnabled;
  } cases[] = {{kSweepUp, 0}, {kSweepDown, 0}, {kSweepLoop, 1}, {kSweepCycleUp, 1}, {kSweepCycleDown, 1}};
  for (const Case& c : cases) {
    page->sweep_dir = c.direction;
    EXPECT_EQ(ComputeControlStates(*page).Find(1165)->enabled, c.multipleEnabled) << c.direction;
  }
}

// The read-outs between the cursors, "Integrate" and the y zoom buttons by what the selected plot
// shows: a derived curve or a log axis has no sums or integrals, a log axis no linear zoom.
TEST_F(PageRefresh, ReadoutsAndZoomFollowTheSelectedPlot)
{
  // Integrating needs readouts and, on an electrochemistry page, a baseline as well. A derived
  // curve loses both but keeps the zoom, whereas a log axis loses the zoom too.
  struct Case {
    const char* what;
    int kind, plot, displayMode, logAxis, baseline;
    bool readouts, integrate, zoom, baselineShown;
  } cases[] = {
      {"raw curve", 0, 0, 0, 0, 0, true, true, true, false},
      {"derived curve", 0, 0, 1, 0, 0, false, false, true, false},
      {"log axis", 0, 0, 0, 1, 0, false, false, false, false},
      {"recorder with a derived first plot", 0, 1, 1, 0, 0, true, true, true, false},
      {"electrochemistry without baseline", 1, 0, 0, 0, 0, true, false, true, true},
      {"electrochemistry with baseline", 1, 0, 0, 0, 1, true, true, true, true},
      {"electrochemistry derived with baseline", 1, 0, 1, 0, 1, false, false, true, true},
      {"electrochemistry log axis", 1, 0, 0, 1, 1, false, false, false, false},
  };
  for (const Case& c : cases) {
    page->pageKind = c.kind;
    page->selectedPlot = c.plot;
    page->aux_input_id = 99;
    // The derivative is set on all three channels, so the recorder case shows that the second plot
    // ignores it when input 99 is chosen.
    for (int ch = 0; ch < 3; ++ch) page->displayMode[ch] = c.displayMode;
    page->ylogaxis[0] = c.logAxis;
    page->profile.options[11] = c.logAxis;  // B12 offers the log axis
    page->baseline_rel = c.baseline;
    const PageControlStates s = ComputeControlStates(*page);
    for (int id : {155, 156, 157, 158, 214}) EXPECT_EQ(s.Find(id)->shown, c.readouts) << c.what << " " << id;
    EXPECT_EQ(s.Find(159)->shown, c.integrate) << c.what;
    for (int id : {150, 153, 1160, 148}) EXPECT_EQ(s.Find(id)->shown, c.zoom) << c.what << " " << id;
    EXPECT_EQ(s.Find(1692)->shown, c.baselineShown) << c.what;
    if (c.kind == 1) {
      // On electrochemistry pages the integrate control must be disabled as well as hidden, and
      // the three controls checked next appear together with it.
      EXPECT_EQ(s.Find(159)->enabled, c.integrate ? 1 : 0) << c.what;
      for (int id : {1693, 1855, 222}) EXPECT_EQ(s.Find(id)->shown, c.integrate) << c.what << " " << id;
    }
    // The recorder's plot has no derivative and no line through its cursors.
    const bool recorder = c.plot == 1;
    for (int id : {207, 206, 1852, 1853}) EXPECT_EQ(s.Find(id)->shown, !recorder) << c.what << " " << id;
  }
}

TEST_F(PageRefresh, PlotLinkUndoOverlayAndPulseControlsFollowThePage)
{
  std::strcpy(page->profile.labels[1], "Bias");
  SetCode(*page, 1, "S1");
  // A caption needs a split plot, and adjusting the plots together also needs a point-spectroscopy
  // page. The link goes by the sweep: code T1 removes it even when the plot is split.
  struct Case {
    const char* what;
    int kind, split;
    const char* code1;
    bool caption, adjustAll, link;
  } cases[] = {
      {"single plot", 0, 0, "S1", false, false, true},
      {"split plot", 0, 2, "S1", true, true, true},
      {"time sweep", 0, 2, "T1", true, true, false},
      {"electrochemistry split", 1, 1, "S1", true, false, true},
  };
  for (const Case& c : cases) {
    page->pageKind = c.kind;
    page->split_plot_id = c.split;
    SetCode(*page, 1, c.code1);
    const PageControlStates s = ComputeControlStates(*page);
    EXPECT_EQ(s.Find(1802)->shown, c.caption) << c.what;
    EXPECT_EQ(s.Find(1214)->shown, c.adjustAll) << c.what;
    EXPECT_EQ(s.Find(1213)->shown, c.link) << c.what;
  }
  // The code goes back to one that allows the link, so the missing labels of controls 1 and 2 are
  // what hides it.
  SetCode(*page, 1, "S1");
  std::strcpy(page->profile.labels[1], "-");
  std::strcpy(page->profile.labels[2], "-");
  EXPECT_FALSE(ComputeControlStates(*page).Find(1213)->shown) << "no sweep range, nothing to link";

  page->currentBuffer = 3;
  EXPECT_EQ(ComputeControlStates(*page).Find(1178)->enabled, 0);
  // Undo data is kept per buffer. One valid first point in the entry of the current buffer, 3, is
  // enough to enable the control.
  page->undo[3].points[0].valid = 1;
  EXPECT_EQ(ComputeControlStates(*page).Find(1178)->enabled, 1);
  EXPECT_EQ(ComputeControlStates(*page).Find(1320)->enabled, 0) << "a live page loads no image";
  page->viewOnly = 1;
  EXPECT_EQ(ComputeControlStates(*page).Find(1320)->enabled, 1);
  page->viewOnly = 0;

  // Switching the overlay off disables both choices but keeps the mark on the selected one, so the
  // mode is still there when the overlay returns.
  for (int overlay : {0, 1}) {
    page->overlay = overlay;
    page->overlay_mode = 1868;  // "Selection"
    const PageControlStates s = ComputeControlStates(*page);
    EXPECT_EQ(s.Find(1867)->enabled, overlay);
    EXPECT_EQ(s.Find(1868)->enabled, overlay);
    EXPECT_EQ(s.Find(1867)->checked, 0);
    EXPECT_EQ(s.Find(1868)->checked, 1);
  }

  // The electrochemistry pulses of outputs 2 and 3 need those outputs.
  page->pageKind = 1;
  std::strcpy(page->profile.labels[5], "-");
  std::strcpy(page->profile.labels[8], "Vref");
  PageControlStates s = ComputeControlStates(*page);
  // The first pulse is shown although control 1 still has the "-" label from above. The second and
  // third depend on the labels of controls 5 and 8.
  EXPECT_TRUE(s.Find(1231)->shown && s.Find(189)->shown);
  EXPECT_FALSE(s.Find(1232)->shown || s.Find(217)->shown);
  EXPECT_TRUE(s.Find(1233)->shown && s.Find(218)->shown);
  page->pageKind = 0;
  s = ComputeControlStates(*page);
  EXPECT_FALSE(s.Find(1231)->shown || s.Find(1233)->shown) << "no pulses on point spectroscopy";
}

}  // namespace
}  // namespace quorra::test
