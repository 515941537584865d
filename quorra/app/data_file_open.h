#pragma once
// Opening (and printing) a data file that the command line names or a second start hands over.
// The spectroscopy viewers, their recorders and the image window's open and print commands do the
// work through their subsystems' services.
#include <optional>

#include <QString>

namespace quorra {

// Opens the file by its kind (see ClassifyDataFile) and prints it when
// asked. For an image file, the result of the image window's open command; nothing for the other
// kinds.
std::optional<int> OpenDataFileByKind(const QString& path, bool print,
                                      Qt::CaseSensitivity letterCase = Qt::CaseInsensitive);

}  // namespace quorra
