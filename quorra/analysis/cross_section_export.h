#pragma once
// The shared table of plotted profile points and the cross-section text export: the layouts of a
// line profile, a power spectrum and a data distribution, numbers in the system's "%e" form.
#include <cstdint>
#include <string>
#include <vector>

namespace quorra {

struct ProfilePoint {
    float x = 0, y = 0, value = 0;                       // main profile
    float overlayX = 0, overlayY = 0, overlayValue = 0;  // overlay profile
    int32_t plotX = -1, plotY = 0;                       // plot x -1 ends the list
};
inline constexpr int kProfilePointCount = 65536;
// The process-wide table (65,536 points) that the plots fill and the cursors and export read.
std::vector<ProfilePoint>& ProfilePoints();

inline constexpr int kHorizontalProfile = 0, kVerticalProfile = 1, kFreeProfile = 2, kHorizontalSpectrum = 3,
                     kDistribution = 4, kVerticalSpectrum = 5;

struct CrossSectionExport {
    int kind = kHorizontalProfile;
    int buffer = 0;
    int32_t pointCount = 0;     // line profiles: the window's n
    float lineLength = 0;       // line profiles, in Angstrom
    int32_t startSample = 0;    // spectra: the row (kind 3) or column (kind 5) of the request
    const char* lineEnd = "\r\n";  // the file's; the clipboard takes "\n"
};
// The text of the shown profile, without an overlay section.
std::string CrossSectionExportText(const CrossSectionExport& request);

}  // namespace quorra
