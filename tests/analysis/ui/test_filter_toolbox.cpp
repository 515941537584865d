// The Filter Toolbox pages as the operator uses them: the Matrix page shows the weights the filter
// engine applies, the Filter page keeps scope, order and the pending filter, and its tools run the
// filters on the current buffer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "../analysis_test_support.h"
#include "analysis_ui_support.h"
#include "analysis/filter_commands.h"
#include "analysis/fourier_page.h"
#include "analysis/ui/filter_toolbox.h"
#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "display/services.h"
#include "platform/file_dialog_service.h"
#include "platform/ui/tool_band.h"
#include "platform/window_registry.h"
#include "spectroscopy/grid_maps.h"

namespace quorra {
namespace {

class FilterToolboxTest : public test::AnalysisBuffers {
protected:
    void SetUp() override {
        test::EnsureWidgetsApp();
        test::AnalysisBuffers::SetUp();
        ResetFilterCommands();
        ResetFftPage();
        g_currentBuffer = 0;
        frame_ = std::make_unique<CToolboxFrame>(nullptr);
    }
    void TearDown() override {
        frame_.reset();
        ResetFilterCommands();
        test::AnalysisBuffers::TearDown();
    }
    void Click(ToolBandBar& bar, const char* band, int id) {
        QAction* action = bar.Action(QString::fromLatin1(band), id);
        ASSERT_NE(action, nullptr) << band << " " << id;
        action->trigger();
    }
    std::vector<int> Cells() {
        std::vector<int> cells;
        for (int i = 0; i < 25; ++i)
            cells.push_back(frame_->MatrixBar().Text(QStringLiteral("MatrixRow%1").arg(i / 5 + 1), 200 + i).toInt());
        return cells;
    }
    std::unique_ptr<CToolboxFrame> frame_;
};

// The centre 3 x 3 of the 25 cells, the outer ring 0.
std::vector<int> Framed(std::vector<int> w) {
    std::vector<int> cells(25, 0);
    for (int i = 0; i < 9; ++i)
        cells[size_t((i / 3 + 1) * 5 + i % 3 + 1)] = w[size_t(i)];
    return cells;
}

TEST_F(FilterToolboxTest, MatrixPageShowsTheWeightsTheEngineApplies) {
    struct Case {
        int entry;
        const char* caption;
        std::vector<int> weights;
    } const cases[] = {
        {0, "North", {-1, -1, -1, 1, -2, 1, 1, 1, 1}},
        {2, "East", {-1, 1, 1, -1, -2, 1, -1, 1, 1}},
        {3, "West", {1, 1, -1, 1, -2, -1, 1, 1, -1}},
        {4, "NE", {-1, -1, 1, -1, -2, 1, 1, 1, 1}},
        {6, "SE", {1, 1, 1, -1, -2, 1, -1, -1, 1}},
        {9, "Y", {-1, 0, 1, -2, 0, 2, -1, 0, 1}},
        // The engine's Laplace operator has no diagonal weights.
        {10, "LaPlace", {0, 1, 0, 1, -4, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        Click(frame_->MatrixBar(), "EdgeKinds", 1150 + c.entry);
        EXPECT_EQ(Cells(), Framed(c.weights)) << c.caption;
        EXPECT_EQ(frame_->MatrixBar().Caption(QStringLiteral("Matrix"), 115), QString::fromLatin1(c.caption));
        EXPECT_FALSE(frame_->MatrixBar().IsEnabled(QStringLiteral("MatrixRow2"), 206)) << c.caption;
    }
    Click(frame_->MatrixBar(), "EdgeKinds", 1150 + 11);
    EXPECT_TRUE(frame_->MatrixBar().IsEnabled(QStringLiteral("MatrixRow2"), 206)) << "user cells are editable";
}

TEST_F(FilterToolboxTest, UserMatrixRunsWithTheTypedCells) {
    Fill(0, 2, 2, {100, 200, 300, 400});
    ToolBandBar& bar = frame_->MatrixBar();
    Click(bar, "EdgeKinds", 1150 + 11);
    // All cells 0: the samples times the multiplier plus the offset.
    for (int i = 0; i < 25; ++i)
        bar.SetText(QStringLiteral("MatrixRow%1").arg(i / 5 + 1), 200 + i, QStringLiteral("0"));
    bar.SetText(QStringLiteral("Matrix"), 226, QStringLiteral("2"));
    bar.SetText(QStringLiteral("Matrix"), 225, QStringLiteral("5"));
    bar.SetText(QStringLiteral("Matrix"), 235, QStringLiteral("100"));
    Click(bar, "Matrix", 104);
    EXPECT_EQ(Samples(0), (std::vector<uint16_t>{205, 405, 605, 805}));
}

TEST_F(FilterToolboxTest, FilterPageKeepsScopeOrderAndPendingFilter) {
    ToolBandBar& bar = frame_->FilterBar();
    Click(bar, "Toolbox11", 81);
    EXPECT_EQ(g_filterScope & 0xFF, 3);
    Click(bar, "Toolbox11", 83);
    EXPECT_EQ(g_filterScope, 0x103);
    EXPECT_TRUE(bar.IsChecked(QStringLiteral("Toolbox11"), 81));
    Click(bar, "Toolbox11", 84);
    Click(bar, "Toolbox11", 83);
    EXPECT_EQ(g_filterScope, 1);
    Click(bar, "Toolbox12", 241);
    EXPECT_EQ(bar.Caption(QStringLiteral("Toolbox12"), 70), QStringLiteral("3rd\nOrder"));

    // A 3 x 3 spike: the pending median removes it, and Execute Filter repeats it.
    Fill(0, 3, 3, {0, 0, 0, 0, 90, 0, 0, 0, 0});
    Click(bar, "TwoStepTools", 101);
    EXPECT_TRUE(bar.IsChecked(QStringLiteral("TwoStepTools"), 101));
    EXPECT_TRUE(bar.IsEnabled(QStringLiteral("Filter"), 96)) << "Percent belongs to the median";
    EXPECT_FALSE(bar.IsEnabled(QStringLiteral("Filter"), 98)) << "Period does not";
    EXPECT_EQ(Samples(0)[4], 90) << "choosing a filter runs nothing";
    Click(bar, "TwoStepTools", 104);
    EXPECT_EQ(Samples(0)[4], 0);
    EXPECT_EQ(g_filterSettings.pendingTool, kMedianTool) << "the pending filter stays";

    // Immediate tools run at once and clear the pending filter.
    Fill(0, 2, 1, {1, 0});
    Click(bar, "OneStepTools", 93);
    EXPECT_EQ(Samples(0), (std::vector<uint16_t>{65535, 0}));
    EXPECT_EQ(g_filterSettings.pendingTool, 0);
    EXPECT_FALSE(bar.IsChecked(QStringLiteral("TwoStepTools"), 101));
}

TEST_F(FilterToolboxTest, FftPageTransformsThereAndBackAndRefusesForeignSpectra) {
    std::vector<uint16_t> image(256 * 256);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint16_t(20000 + (i % 256) * 40 + (i / 256) * 17);
    BufferRecord& r = Fill(0, 256, 256, image);
    ToolBandBar& bar = frame_->FftBar();
    EXPECT_FALSE(bar.IsEnabled(QStringLiteral("FFTFilter"), 320)) << "no spectrum yet";
    Click(bar, "FFTFilter", 232);
    EXPECT_EQ(r.fft_flag, 1);
    EXPECT_TRUE(bar.IsEnabled(QStringLiteral("FFTFilter"), 320));
    EXPECT_EQ(bar.Text(QStringLiteral("FFTFilter"), 304), QStringLiteral("99"));
    Click(bar, "FFTFilter", 232);
    EXPECT_EQ(r.fft_flag, 0);
    int worst = 0;
    for (size_t i = 0; i < image.size(); ++i)
        worst = std::max(worst, std::abs(int(Samples(0)[i]) - int(image[i])));
    EXPECT_LE(worst, 1);

    // A buffer that shows a spectrum it did not transform itself (read from a file) cannot go back.
    Fill(1, 256, 256, image).fft_flag = 1;
    g_currentBuffer = 1;
    Click(bar, "FFTFilter", 232);
    EXPECT_EQ(BufferAt(1).fft_flag, 1);
    EXPECT_EQ(Samples(1), image);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "The complex spectrum of this buffer is not available:\nuse Undo instead.");
}

TEST_F(FilterToolboxTest, FftPageStoresAndLoadsShapeFiles) {
    Fill(0, 256, 256, std::vector<uint16_t>(256 * 256, 1000));
    ToolBandBar& bar = frame_->FftBar();
    Click(bar, "FFTFilter", 232);
    g_fftPage.slots[0] = {0, 100, 100, 1, 0};
    g_fftPage.slots[1] = {3, 10, 20, 30, 40};
    TestFileDialogService dialogs;
    ScopedFileDialogService scoped(dialogs);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quorra_toolbox_" + std::to_string(::getpid()) + ".FFT")).string();
    dialogs.QueueAccept({path});
    Click(bar, "FFTFilter", 20003);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Store FFT Filter File");
    EXPECT_TRUE(dialogs.requests[0].saveDialog);
    EXPECT_FALSE(dialogs.requests[0].mustExist);

    ResetFftPage();
    g_fftPage.fftBuffer = 0;
    dialogs.QueueAccept({path});
    Click(bar, "FFTFilter", 20001);
    EXPECT_EQ(dialogs.requests.back().title, "Load FFT Filter File");
    EXPECT_EQ(g_fftPage.slots[1].kind, 3);
    EXPECT_EQ(g_fftPage.slots[1].d, 40);
    EXPECT_EQ(bar.Text(QStringLiteral("FFTFilter"), 304), QStringLiteral("97"));
    EXPECT_EQ(g_fftPage.folder, std::filesystem::temp_directory_path().string() + "/");
    std::filesystem::remove(path);
}


// Shapes placed with the mouse take the first free slot in spectrum coordinates; placing the 99th
// tells that none is left, and a 100th takes no slot. A placing tool is then refused too.
TEST_F(FilterToolboxTest, FftShapesFromTheMouseFillFreeSlotsUntilNoneIsLeft) {
    DisplayServicesStandInObject().ClearCalls();
    EXPECT_TRUE(ApplyFftMouseTool(300, {10, 20, 30, 40}));
    EXPECT_TRUE(ApplyFftMouseTool(311, {100, 100, 5, 9}));
    EXPECT_FALSE(ApplyFftMouseTool(302, {1, 2, 3, 4})) << "the free line places no shape";
    const FFTFilterSlot& rect = g_fftPage.slots[0];
    const FFTFilterSlot& circle = g_fftPage.slots[1];
    EXPECT_EQ((std::vector<int>{rect.kind, rect.a, rect.b, rect.c, rect.d}), (std::vector<int>{2, 10, 20, 30, 40}));
    EXPECT_EQ((std::vector<int>{circle.kind, circle.a, circle.b, circle.c, circle.d}),
              (std::vector<int>{1, 100, 100, 5, 0}));
    g_fftPage.slots[0] = FFTFilterSlot{};
    EXPECT_TRUE(ApplyFftMouseTool(310, {1, 2, 3, 4}));
    EXPECT_EQ(g_fftPage.slots[0].kind, 3) << "the first free slot is reused";

    for (int n = 2; n < 98; ++n)
        ASSERT_TRUE(ApplyFftMouseTool(301, {50, 50, 2, 0}));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(ApplyFftMouseTool(301, {60, 60, 3, 0}));
    EXPECT_EQ(g_fftPage.slots[98].kind, 0);
    const std::string full = "This was the last available FFT filter.\nNo more FFT filters are available.";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{full});
    EXPECT_FALSE(ApplyFftMouseTool(300, {1, 1, 2, 2}));
    EXPECT_EQ(UsedSlotCount(g_fftPage.slots), 99);
    EXPECT_EQ(BoxTexts().size(), 2u);

    DisplayServicesStandInObject().ClearCalls();
    SelectFftShapeTool(302);
    EXPECT_EQ(DisplayServicesStandInObject().CallCount("SelectMouseTool"), 0);
    EXPECT_EQ(DisplayServicesStandInObject().CallCount("CancelMouseTool"), 1);
    g_fftPage.slots[5] = FFTFilterSlot{};
    SelectFftShapeTool(302);
    EXPECT_EQ(DisplayServicesStandInObject().CallCount("SelectMouseTool"), 1);
}

// The grid-spectroscopy tools follow the grid data, the scan and the buffer's microscope mode, and
// their clicks choose the map kind, refuse the map during a scan and ask for the curve tool.
TEST_F(FilterToolboxTest, GridToolsFollowTheGridDataTheScanAndTheMicroscopeMode) {
    ToolBandBar& bar = frame_->FilterBar();
    const QString band = QStringLiteral("SpsGrid"), force = QStringLiteral("ForceGrid");
    std::vector<SpectroscopyPoint> curves(4 * 200);
    g_spsDataArray.points = curves.data();
    g_spsDataArray.recordCount = int32_t(curves.size());
    g_spsDataArray.gridSize = 32;
    BufferAt(1).source_mode = 9;
    g_currentBuffer = 0;

    struct Case {
        char mode;
        int32_t scanning;
        bool curveTool, imageTool, stmKinds;
    } const cases[] = {{'S', 0, true, true, true}, {'S', 1, true, false, true}, {'A', 0, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.mode) + " scanning " + std::to_string(c.scanning));
        BufferAt(0).op_mode = c.mode;
        StoreScanning(c.scanning);
        frame_->UpdateTools();
        EXPECT_EQ(bar.IsEnabled(band, 53), c.curveTool);
        EXPECT_EQ(bar.IsEnabled(band, 245), c.imageTool);
        for (int id : {246, 253, 254, 255})
            EXPECT_EQ(bar.IsEnabled(band, id), c.stmKinds) << id;
        for (int id : {247, 248, 249, 250})
            EXPECT_EQ(bar.IsEnabled(force, id), !c.stmKinds) << id;
    }

    // A kind tool chooses its kind and stays pressed alone.
    BufferAt(0).op_mode = 'S';
    StoreScanning(0);
    frame_->UpdateTools();
    Click(bar, "SpsGrid", 254);
    EXPECT_EQ(g_spsMapKind, 12);
    EXPECT_TRUE(bar.IsChecked(band, 254));
    EXPECT_FALSE(bar.IsChecked(band, 246));
    BufferAt(0).op_mode = 'A';
    frame_->UpdateTools();
    Click(bar, "ForceGrid", 248);
    EXPECT_EQ(g_spsMapKind, 2);
    EXPECT_TRUE(bar.IsChecked(force, 248));

    // During a scan the map is refused with its message.
    StoreScanning(1);
    bar.Action(band, 245)->setEnabled(true);
    Click(bar, "SpsGrid", 245);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please wait for completions of scan."});
    StoreScanning(0);

    DisplayServicesStandInObject().ClearCalls();
    Click(bar, "SpsGrid", 53);
    EXPECT_EQ(DisplayServicesStandInObject().CallCount("SelectMouseTool"), 1);

    g_spsDataArray.points = nullptr;
    g_spsDataArray.recordCount = g_spsDataArray.gridSize = 0;
    g_spsMapKind = 0;
    frame_->UpdateTools();
    EXPECT_FALSE(bar.IsEnabled(band, 53)) << "no grid data, no curve tool";
    EXPECT_FALSE(bar.IsEnabled(band, 245));

    // Grid data that came while the tool box was hidden is offered as soon as it is shown.
    g_spsDataArray.points = curves.data();
    g_spsDataArray.gridSize = 32;
    frame_->show();
    EXPECT_TRUE(bar.IsEnabled(band, 53));
    frame_->hide();
    g_spsDataArray.points = nullptr;
    g_spsDataArray.recordCount = g_spsDataArray.gridSize = 0;
}

}  // namespace
}  // namespace quorra
