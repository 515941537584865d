#pragma once
// The kind of a data file named on the command line or handed over by a second start, by its
// extension: spectroscopy (".ivs", ".ech"), time recordings (".xt1", ".xts") or image data.
#include <QString>

namespace quorra {

enum class DataFileKind { Image, PointSpectroscopy, Electrochemistry, PointRecording, EcRecording };

// Only the extension at the end of the path counts, in any letter case, so a folder name such
// as "runs.IVS/" never turns an image file into a spectroscopy file.
DataFileKind ClassifyDataFile(const QString& path);

}  // namespace quorra
