#include "app/data_file_kind.h"

namespace quorra {

DataFileKind ClassifyDataFile(const QString& path)
{
    struct Rule { const char* extension; DataFileKind kind; };
    static constexpr Rule kRules[] = {
        {".ivs", DataFileKind::PointSpectroscopy},
        {".ech", DataFileKind::Electrochemistry},
        {".xt1", DataFileKind::PointRecording},
        {".xts", DataFileKind::EcRecording},
    };
    for (const Rule& r : kRules)
        if (path.endsWith(QLatin1String(r.extension), Qt::CaseInsensitive))
            return r.kind;
    return DataFileKind::Image;
}

}  // namespace quorra
