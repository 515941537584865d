// The setup sheet window on the offscreen platform: its six pages in tab order, OK running the
// shown pages, and what the Microscope and Misc options pages show from the working copies.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "../../platform/ui/modal_helpers.h"
#include "../settings_test_support.h"
#include "data/preference_sets.h"
#include "data/setup_sheet.h"
#include "data/ui/setup_microscope_page.h"
#include "data/ui/setup_misc_page.h"
#include "data/ui/setup_sheet.h"

namespace quorra::test {
namespace {

class SetupSheetWindowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        quorra_test::EnsureWidgetsApp();
        SettingsTest::SetUp();
        g_profileModificationMode = 0;
        g_resetToolbars = 0;
        CopyField(g_settingsFileNames.microscopeDefinition, "head");
        SaveMicroscopeFile(Buffer(0), "head");
        for (int b = 0; b < MaxBuffers; ++b)
            InitBufferScanRange(Buffer(b));
    }
    void TearDown() override
    {
        SettingsTest::TearDown();
    }
};

TEST_F(SetupSheetWindowTest, SixPagesInTabOrderAndOkAppliesTheEdits)
{
    InstallSetupSheetWindow();
    QStringList captions;
    quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
        for (int i = 0; i < sheet->Tabs()->count(); ++i)
            captions << sheet->Tabs()->tabText(i);
        sheet->Tabs()->setCurrentIndex(5);
        auto* type = sheet->Tabs()->widget(5)->findChild<QComboBox*>("ctl1582");
        ASSERT_NE(type, nullptr);
        type->setCurrentIndex(3);
        Q_EMIT type->activated(3);
        sheet->findChild<QPushButton*>("sheetOk")->click();
    });
    RunSetupSheet();
    EXPECT_EQ(captions, (QStringList{"Scanner && Preamp Calibration", "Microscope", "Controller Definition",
                                     "Inputs Calibration", "Outputs Calibration", "Misc. Options"}));
    EXPECT_EQ(g_scanSettings.Combine_files, 0);
    EXPECT_EQ(g_scanSettings.SaveAsASCII, 1);
    EXPECT_EQ(g_setupOpen, 0);
}

TEST_F(SetupSheetWindowTest, MicroscopePageShowsTheControlsOfTheWorkingDevice)
{
    Buffer(0).op_mode = 'S';
    OpenSetupSheet();
    PrefPage3 page;
    auto radio = [&](int id) { return static_cast<QRadioButton*>(page.Control(id)); };
    auto label = [&](const char* name) { return page.findChild<QLabel*>(name); };

    g_setupApproach.values[0] = 4.0f;
    page.Refresh();
    EXPECT_TRUE(radio(123)->isChecked()) << "stick-slip shares the third button";
    EXPECT_EQ(radio(123)->text(), "3 Stepper");
    EXPECT_FALSE(radio(120)->isVisibleTo(&page));
    EXPECT_FALSE(page.Control(107)->isVisibleTo(&page));
    EXPECT_EQ(label("samplesLabel")->text(), "Incremental Range");
    EXPECT_EQ(label("unit112")->text(), "nm");

    g_setupApproach.values[0] = 3.0f;
    page.Refresh();
    EXPECT_TRUE(radio(122)->isChecked());
    EXPECT_TRUE(page.Control(111)->isVisibleTo(&page));
    EXPECT_EQ(label("checksLabel")->text(),
              "#times computer checks that tunnel position has been reached, before alerting user and stopping.");
    EXPECT_EQ(label("max111")->text(), "100.00");

    g_setupApproach.values[0] = 1.0f;
    g_setupApproach.values[4] = 20000.0f;
    page.Refresh();
    EXPECT_TRUE(page.Control(110)->isVisibleTo(&page));
    EXPECT_EQ(label("label109")->text(), QString::fromUtf8("phase delay [\u00B5sec]"));
    page.OnOk();
    EXPECT_EQ(static_cast<QLineEdit*>(page.Control(109))->text(), "10000.00");

    // Buttons are locked and NEW hidden outside profile-modification mode.
    EXPECT_FALSE(page.Control(1569)->isVisibleTo(&page));
    EXPECT_FALSE(radio(122)->isEnabled());
    g_profileModificationMode = 1;
    g_setupSettings.Enable_DCmotor = 1;
    page.Refresh();
    EXPECT_TRUE(page.Control(1569)->isVisibleTo(&page));
    EXPECT_TRUE(radio(122)->isEnabled());
    EXPECT_FALSE(radio(121)->isEnabled());
    CloseSetupSheet(0);
}

TEST_F(SetupSheetWindowTest, MicroscopeFileCaptionShowsItsWholeText)
{
    OpenSetupSheet();
    PrefPage3 page;
    page.Refresh();
    page.resize(page.minimumSizeHint());
    page.show();
    auto* box = static_cast<QLineEdit*>(page.Control(1615));
    EXPECT_EQ(box->text(), "Microscope Definition File");
    box->end(false);
    box->grab();  // the box works out its scrolling when it paints
    // A box too narrow for its text scrolls it, so its left edge no longer shows the first letter.
    const QRect inside = box->contentsRect();
    EXPECT_EQ(box->cursorPositionAt(QPoint(inside.left() + 3, inside.center().y())), 0);
    CloseSetupSheet(0);
}

TEST_F(SetupSheetWindowTest, MiscPageRepaintsFromTheCopiesAndResetNeedsYes)
{
    OpenSetupSheet();
    PrefPageMisc page;
    SetFileTypeEntry(g_setupSettings, 3);
    page.Refresh();
    EXPECT_EQ(static_cast<QComboBox*>(page.Control(1582))->currentIndex(), 3);

    auto* reset = static_cast<QCheckBox*>(page.Control(1748));
    boxes_.QueueAnswer(kIdNo);
    reset->click();
    EXPECT_FALSE(reset->isChecked());
    boxes_.QueueAnswer(kIdYes);
    reset->click();
    EXPECT_TRUE(reset->isChecked());
    EXPECT_EQ(page.Control(1091)->toolTip(), "Default file name at startup");
    CloseSetupSheet(0);
}

}  // namespace
}  // namespace quorra::test
