// The cross-section text export: layouts of a line profile, a power spectrum and a distribution,
// numbers with three-digit exponents, CR LF in files and bare line feeds on the clipboard.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/cross_section_export.h"
#include "analysis_test_support.h"

namespace quorra {
namespace {

using test::AnalysisBuffers;

class CrossSectionExportTest : public AnalysisBuffers {
protected:
    void SetUp() override {
        AnalysisBuffers::SetUp();
        ProfilePoints().assign(kProfilePointCount, ProfilePoint{});
        // Counts (data type 11) are their codes; 40 nm over 4 columns and 20 nm over 2 rows make
        // a sample step of 100 Angstrom both ways.
        BufferRecord& r = Fill(2, 4, 2, {});
        r.source_mode = 11;
        r.length_x = 40.0f;
        r.length_y = 20.0f;
        std::strcpy(r.buffername, "gold");
    }
    void TearDown() override {
        ProfilePoints().assign(kProfilePointCount, ProfilePoint{});
        AnalysisBuffers::TearDown();
    }
    void SetPoints(std::vector<ProfilePoint> points) {
        std::copy(points.begin(), points.end(), ProfilePoints().begin());
        ProfilePoints()[points.size()].plotX = -1;
    }
};

TEST_F(CrossSectionExportTest, LineProfileLayout) {
    SetPoints({{0, 1, 150, 0, 0, 0, 50, 10}, {1, 1, -2, 0, 0, 0, 51, 10}, {2, 1, 65535, 0, 0, 0, 52, 10}});
    CrossSectionExport q;
    q.buffer = 2;
    q.pointCount = 3;
    q.lineLength = 300.0f;
    EXPECT_EQ(CrossSectionExportText(q),
              "Horizontal Cross Section of Image 'gold'\r\n"
              "End points on Image: (0.000000e+000,1.000000e+002), (2.000000e+002,1.000000e+002)\r\n"
              "All x,y units: \xC5, z units: cnts\r\n"
              "0.000000e+000\t1.500000e+002\r\n"
              "1.000000e+002\t-2.000000e+000\r\n"
              "2.000000e+002\t6.553500e+004\r\n");
}

TEST_F(CrossSectionExportTest, SpectrumAndDistributionStopAtTheEndMarker) {
    SetPoints({{-400, 1, 12.5f, 0, 0, 0, 50, 10}, {400, 1, 100, 0, 0, 0, 51, 10}});
    CrossSectionExport q;
    q.buffer = 2;
    q.kind = kHorizontalSpectrum;
    q.startSample = 1;
    q.lineEnd = "\n";
    EXPECT_EQ(CrossSectionExportText(q),
              "Horizontal Powerspectrum of Image 'gold'\n"
              "horizontal units: Hz, vertical units: arbitrary\n"
              "Y coordinate on Image: 1.000000e+002 \xC5\n"
              "-4.000000e+002\t1.250000e+001\n"
              "4.000000e+002\t1.000000e+002\n");
    q.kind = kDistribution;
    EXPECT_EQ(CrossSectionExportText(q),
              "Data Distribution of Image 'gold'\n"
              "horizontal units: cnts, vertical units: samples\n"
              "-4.000000e+002\t1.250000e+001\n"
              "4.000000e+002\t1.000000e+002\n");
}

}  // namespace
}  // namespace quorra
