#pragma once
// The kind of a data file named on the command line or handed over by a second start, by its
// extension: spectroscopy (".ivs", ".ech"), time recordings (".xt1", ".xts") or image data.
#include <QString>

namespace quorra {

enum class DataFileKind { Image, PointSpectroscopy, Electrochemistry, PointRecording, EcRecording };

// Only the extension at the end of the path counts, so a folder name such as "runs.IVS/" never
// turns an image file into a spectroscopy file. Compared without case, any letter case counts;
// compared with case, only the upper-case extensions (".IVS", ".ECH", ".XT1", ".XTS").
DataFileKind ClassifyDataFile(const QString& path, Qt::CaseSensitivity letterCase = Qt::CaseInsensitive);

}  // namespace quorra
