#include "analysis/cross_section_export.h"

#include <algorithm>
#include <cstring>

#include "data/buffer_banks.h"
#include "display/sample_values.h"
#include "platform/cformat.h"

namespace quorra {

std::vector<ProfilePoint>& ProfilePoints() {
    static std::vector<ProfilePoint> points(kProfilePointCount);
    return points;
}

namespace {

constexpr const char* kKindNames[6] = {"Horizontal Cross Section", "Vertical Cross Section", "Cross Section",
                                       "Horizontal Powerspectrum", "Data Distribution", "Vertical Powerspectrum"};
constexpr const char* kAngstrom = "\xC5";

// The points up to the end marker (plot x -1), or the whole table.
size_t MarkedCount(const std::vector<ProfilePoint>& points) {
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].plotX == -1)
            return i;
    return points.size();
}

std::string BufferName(const BufferRecord& record) {
    return std::string(record.buffername, strnlen(record.buffername, sizeof record.buffername));
}

}  // namespace

std::string CrossSectionExportText(const CrossSectionExport& q) {
    if (q.kind < 0 || q.kind > 5 || q.buffer < 0 || q.buffer >= MaxBuffers)
        return {};
    const BufferRecord& record = BufferAt(q.buffer);
    const std::vector<ProfilePoint>& points = ProfilePoints();
    const std::string end = q.lineEnd;
    std::string text = FormatC("%s of Image '%s'", kKindNames[q.kind], BufferName(record).c_str()) + end;
    char unit[16] = {};
    GetBufferUnitText(q.buffer, unit);
    const double xStep = record.samples_x > 0 ? record.length_x * 10.0 / record.samples_x : 0.0;
    const double yStep = record.samples_y > 0 ? record.length_y * 10.0 / record.samples_y : 0.0;
    if (q.kind == kHorizontalSpectrum || q.kind == kVerticalSpectrum) {
        text += "horizontal units: Hz, vertical units: arbitrary" + end;
        text += q.kind == kHorizontalSpectrum
                    ? FormatC("Y coordinate on Image: %e %s", q.startSample * yStep, kAngstrom) + end
                    : FormatC("X coordinate on Image: %e %s", q.startSample * xStep, kAngstrom) + end;
    } else if (q.kind == kDistribution) {
        text += FormatC("horizontal units: %s, vertical units: samples", unit) + end;
    }
    if (q.kind >= kHorizontalSpectrum) {
        const size_t n = MarkedCount(points);
        for (size_t i = 0; i < n; ++i)
            text += FormatC("%e\t%e", points[i].x, points[i].value) + end;
        return text;
    }
    const int32_t n = std::min<int32_t>(q.pointCount, kProfilePointCount);
    if (n <= 0)
        return text;
    const ProfilePoint& first = points[0];
    const ProfilePoint& last = points[size_t(n - 1)];
    text += FormatC("End points on Image: (%e,%e), (%e,%e)", first.x * xStep, first.y * yStep, last.x * xStep,
                    last.y * yStep) +
            end;
    text += FormatC("All x,y units: %s, z units: %s", kAngstrom, unit) + end;
    for (int32_t i = 0; i < n; ++i) {
        float z = 0.0f;
        const float v = points[size_t(i)].value;
        RawToValue(record, record.source_mode, v > -2.0e9f && v < 2.0e9f ? static_cast<int32_t>(v) : 0, z, 1);
        text += FormatC("%e\t%e", double(i) * q.lineLength / n, z) + end;
    }
    return text;
}

}  // namespace quorra
