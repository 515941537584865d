/*
 * Searches the path for the markers of a small table and returns the kind of the first rule that
 * matches.
 */
#include "app/data_file_kind.h"

namespace quorra {

DataFileKind ClassifyDataFile(const QString& path, Qt::CaseSensitivity letterCase)
{
  struct Rule {
    const char* marker;
    DataFileKind kind;
  };
  static constexpr Rule kRules[] = {
      {".IVS", DataFileKind::PointSpectroscopy},
      {".ECH", DataFileKind::Electrochemistry},
      {".XT1", DataFileKind::PointRecording},
      {".XTS", DataFileKind::EcRecording},
  };
  const QString searched = letterCase == Qt::CaseInsensitive ? path.toUpper() : path;
  // Table order decides, not position in the path: "a.XTS/b.IVS" gives PointSpectroscopy because
  // .IVS is tried first.
  for (const Rule& r : kRules)
    if (searched.contains(QLatin1String(r.marker))) return r.kind;
  return DataFileKind::Image;
}

}  // namespace quorra
