#pragma once
// The one keeper of unsaved work. It knows what the operator has not saved (images changed since
// they were last written or read, the curves of both live spectroscopy pages, the recorders'
// recordings, the Color Editor's edits, what a running scan, sweep or recording is acquiring and
// a comment typed since it was last written or read) and asks the one question that names it.
// Every command that empties, reloads or replaces any of it asks here first, before it changes
// anything, so that Cancel leaves everything as it was.
#include <cstdint>
#include <string>

namespace quorra {

struct SpectroscopyPage;
struct XtRecorder;

enum UnsavedWork : unsigned {
  kUnsavedImages = 1u << 0,       // a live image buffer holds an image no file holds (scanned or changed)
  kUnsavedCurves = 1u << 1,       // a live spectroscopy page holds curves never saved
  kUnsavedRecordings = 1u << 2,   // a signal-versus-time recorder holds a recording never saved
  kUnsavedColors = 1u << 3,       // the Color Editor's edits of the colour table, not saved
  kAcquisitionRunning = 1u << 4,  // a scan, a sweep or a recording is running
  kUnsavedComments = 1u << 5,     // the Comments window holds text typed since it was written or read
  kAllUnsavedWork = (1u << 6) - 1,
  // A settings file change kept to write later (set by a change the end of the program writes, or
  // left by a write that failed): lost when the file is read again before it was written.
  kUnsavedCalibration = 1u << 6,           // the current scanner calibration
  kUnsavedMicroscope = 1u << 7,            // the microscope definition
  kUnsavedControllerDefinition = 1u << 8,  // the controller definition
  kUnsavedLayout = 1u << 9,                // the window layouts of the current preference set
};

// Every settings file change kept to write later.
inline constexpr unsigned kPendingSettings =
    kUnsavedCalibration | kUnsavedMicroscope | kUnsavedControllerDefinition | kUnsavedLayout;

// Writes the settings files of `kinds` whose change waits to be written; a write that fails is
// said by it and leaves the change waiting. The kinds among `kinds` still waiting afterwards.
unsigned WritePendingSettings(unsigned kinds);

// What a switch to another microscope mode empties: every image buffer, both pages' curves and the
// recorders' (the new profiles' settings empty them), and the sweeps it stops.
// The scanner calibration of the mode left is read again on return: a change of it not yet written
// is written first.
inline constexpr unsigned kModeSwitchLoses =
    kUnsavedImages | kUnsavedCurves | kUnsavedRecordings | kAcquisitionRunning | kUnsavedCalibration;

// What a load of a preference file over the live state replaces: all but the typed comment.
// The file names the scanner calibrations, read again, and sets the approach values the
// microscope definition holds.
inline constexpr unsigned kPreferenceLoadLoses =
    (kAllUnsavedWork & ~kUnsavedComments) | kUnsavedCalibration | kUnsavedMicroscope;

// The action named when the image buffers take another size: their memory is allocated anew and
// every image in them is emptied.
inline constexpr const char* kResizeBuffersAction = "Change the size of the image buffers";

// Whether a signal-versus-time recorder holds a recording never saved: samples recorded since it
// was last written or loaded. Its Delete asks its own question only then; a recorder that holds
// nothing, or only what a file holds, is emptied without one.
bool HoldsUnsavedRecording(const XtRecorder& recorder);

// The kinds among `kinds` that one spectroscopy page holds unsaved: its curves and the recording
// of its slot's signal-versus-time recorder.
unsigned FindPageUnsavedWork(const SpectroscopyPage& page, unsigned kinds);
// Asks OK/Cancel, as MayDiscardUnsavedWork, about the unsaved work of one page alone: what a
// command of that page loses.
bool MayDiscardPageWork(const SpectroscopyPage& page, unsigned kinds, const char* action);

// Asks OK/Cancel, naming the images, when any of the live buffers first to last holds an image
// never saved: what a command that replaces those buffers' images (and keeps the others) asks.
bool MayReplaceBufferImages(int first, int last, const char* action);

// The action named when a file's image takes the place of the current buffer's.
inline constexpr const char* kReplaceImageAction = "Replace the image of the current buffer";

// Remove Group of the Buffer Assignment window: a series of images (grouping mode 1) is laid out
// anew, which empties every buffer; false when the operator kept an image never saved, and
// nothing may change. Single buffers and groups keep their images and ask nothing.
bool MayRemoveBufferGroup();

// The kinds among `kinds` that hold unsaved work now.
unsigned FindUnsavedWork(unsigned kinds = kAllUnsavedWork);

// The question that names the unsaved work found: "Unsaved <kind>, <kind> will be lost.\n<action>
// anyway ?", the kinds in the order of UnsavedWork.
std::string UnsavedWorkQuestion(unsigned found, const char* action);

// Asks OK/Cancel (owner the main window) when any of `kinds` holds unsaved work. True when nothing
// is unsaved or the operator answered OK; the caller changes nothing before asking and nothing
// after a false. Settings file changes among `kinds` are written first (WritePendingSettings) and
// named only when their write failed again; OK lets them go, so the file is read as it stands.
bool MayDiscardUnsavedWork(unsigned kinds, const char* action);

// A load of a preference file over the live state: its records replace those of the images in the
// buffers (a scanned image would be saved as a scan that never happened), its spectroscopy settings
// files empty the curves and the recordings, its colour file replaces the Color Editor's edits,
// and a running scan or sweep is stopped. Ask() before anything changes: false means Cancel,
// and the command ends with nothing changed; a load that replaces less (a scanner file gives every
// record another calibration) names the kinds it replaces. Loaded() once the file was read: the
// images that were unsaved when asked are emptied (their records now describe the file's
// settings), and the Color Editor shows the reloaded table as the one to go back to.
class PreferenceLoadGuard {
 public:
  bool Ask(const char* action, unsigned kinds = kPreferenceLoadLoses);
  void Loaded() const;

 private:
  uint32_t unsavedImages_ = 0;  // bit b: live buffer b
};

// The program's end: the unsaved-data form of the question while a scan runs, any spectroscopy page
// sweeps, either live recorder records or holds a recording never saved, a spectroscopy page (live,
// or a viewer whose file a tool changed) holds curves never saved, or a live image buffer (or the view-only state's
// temporary files) holds an image never saved; the Color Editor's unsaved edits and a typed comment never saved (also
// the live one the view-only state put aside) are named on lines of their own, and so is a settings
// file change the end writes without asking whose write failed again (MayEndProgram writes them
// first; the view-only state asks its own question about all but the window layouts, and a change
// that its Yes could not write is named in this question, asked again: MayEndAfterWriting).
bool HasUnsavedAcquisition();
// Anything the end of the program loses: the above or the Color Editor's edits.
bool HasUnsavedWorkAtEnd();
std::string CloseQuestion();
// Asks the close question (Yes the default); true when the operator agreed to end the program.
bool MayEndProgram();
// The end writes the settings file changes of `kinds` it asked about itself (the view-only state's
// question). When a write fails, the close question is asked again, naming the file: true when all
// were written or the operator agreed to end anyway, letting the changes go; false keeps the
// program running with the changes waiting.
bool MayEndAfterWriting(unsigned kinds);

// The comment typed for the live images, put aside while the view-only state shows other data and
// given back when the live images come back, unsaved as it was.
void KeepLiveComments();
void RestoreLiveComments();

}  // namespace quorra
