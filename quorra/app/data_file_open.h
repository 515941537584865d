#pragma once
// Opening (and printing) a data file that the command line names or a second start hands over.
// The spectroscopy viewers, their recorders and the image window's open and print commands belong
// to their subsystems; each registers its operation here when it exists, and a kind whose
// operation is missing is not opened.
#include <QString>

#include <functional>

namespace quorra {

struct DataFileOpeners {
    // Shows the live viewer of the slot (0 point spectroscopy, 1 electrochemistry) and loads the
    // file into its page's selected buffer.
    std::function<void(int slot, const QString& path)> openSpectroscopy;
    // Loads the file into the recorder of the live viewer of the slot and activates its page.
    std::function<void(int slot, const QString& path)> loadRecording;
    // The image window's open command (code 234).
    std::function<void(const QString& path)> openImage;
    // Prints the plot page (or the recorder page) of the live viewer of the slot with the dialog.
    std::function<void(int slot, bool recorderPage)> printViewer;
    // Prints the image window on the default printer.
    std::function<void()> printImage;
};
extern DataFileOpeners g_dataFileOpeners;

// Opens the file by its kind (extension at the end, any case) and prints it when asked.
void OpenDataFileByKind(const QString& path, bool print);

}  // namespace quorra
