#include "app/data_file_kind.h"

namespace quorra {

DataFileKind ClassifyDataFile(const QString& path, Qt::CaseSensitivity letterCase)
{
    struct Rule { const char* extension; DataFileKind kind; };
    static constexpr Rule kRules[] = {
        {".IVS", DataFileKind::PointSpectroscopy},
        {".ECH", DataFileKind::Electrochemistry},
        {".XT1", DataFileKind::PointRecording},
        {".XTS", DataFileKind::EcRecording},
    };
    for (const Rule& r : kRules)
        if (path.endsWith(QLatin1String(r.extension), letterCase))
            return r.kind;
    return DataFileKind::Image;
}

}  // namespace quorra
