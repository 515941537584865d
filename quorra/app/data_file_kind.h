#pragma once
// The kind of a data file named on the command line or handed over by a second start:
// spectroscopy (".ivs", ".ech"), time recordings (".xt1", ".xts") or image data.
#include <QString>

namespace quorra {

enum class DataFileKind { Image, PointSpectroscopy, Electrochemistry, PointRecording, EcRecording };

// The first of ".IVS", ".ECH", ".XT1", ".XTS" (in this order) found anywhere in the path decides,
// so a file kept in a folder named "runs.IVS/" opens in the point-spectroscopy viewer. Compared
// without case the path is upper-cased first; compared with case, only the upper-case markers count.
DataFileKind ClassifyDataFile(const QString& path, Qt::CaseSensitivity letterCase = Qt::CaseInsensitive);

}  // namespace quorra
