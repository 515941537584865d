#pragma once
// What the other subsystems ask of the spectroscopy viewers: the live point-spectroscopy (slot 0) and
// electrochemistry (slot 1) pages with their frames and signal-versus-time recorders. The viewers
// register the implementation at start-up.
// Until a window serves a member, the accessor's recording stand-in takes the call
// (platform/service_stand_in.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/service_stand_in.h"

namespace quorra {

struct SpectroscopyPoint;
struct SpsGridInfo;

// The shown window of a signal-versus-time recorder's current slot, as the page's y and x range
// controls adjust it: the slot's limits and smallest span, the shown value range, and the recorded
// time with the samples shown of it; the slot's name and colour (0x00BBGGRR) label it on the page.
struct RecorderDisplayRange {
  float lowerLimit = 0, upperLimit = 0, minimumRange = 0;
  float displayMinimum = 0, displayRange = 0;
  float retainedSeconds = 0;
  int capacity = 0;
  float shownCount = 0;
  std::string name;
  uint32_t color = 0;
};

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_SPECTROSCOPY_SERVICES(M)                                                                            \
  /* 1 while the sweep of the page in the slot runs. */                                                            \
  M(int, IsSweeping, (int slot), 0, PointSpectroscopyPage)                                                         \
  /* The page of the slot redraws. */                                                                              \
  M(void, RefreshPage, (int slot), , PointSpectroscopyPage)                                                        \
  /* After the controller's replies changed what the pages show: the page of the slot, where it */                 \
  /* exists, has its recorder refill its channel list, recomputes its scale factors and redraws */                 \
  /* when visible. */                                                                                              \
  M(void, RenewPage, (int slot), , PointSpectroscopyPage)                                                          \
  /* The viewer frame of the slot sets the states of its menu items; its title becomes the text. */                \
  M(void, UpdateFrameMenus, (int slot), , PointSpectroscopyViewer)                                                 \
  M(void, SetViewerTitle, (int slot, const std::string& title), , PointSpectroscopyViewer)                         \
  /* At exit the page of the slot saves its settings, stops its sweep and frees its resources. */                  \
  M(void, SaveEpilog, (int slot), , PointSpectroscopyPage)                                                         \
  /* The live page of the slot reloads its profile, refills its recorder's channel list and redraws */             \
  /* when visible. */                                                                                              \
  M(void, ReloadProfile, (int slot), , PointSpectroscopyPage)                                                      \
  /* The live page of the slot puts its sweep range on the plots' axes again when its "Scale" */                   \
  /* option is set, and redraws. */                                                                                \
  M(void, ShowSweepRange, (int slot), , PointSpectroscopyPage)                                                     \
  /* The live page of the slot takes the current buffer's z calibration and redraws. */                            \
  M(void, UpdateCalibration, (int slot), , PointSpectroscopyPage)                                                  \
  /* The live page of the slot recomputes its per-control scale factors and range limits. */                       \
  M(void, UpdateScaleFactors, (int slot), , PointSpectroscopyPage)                                                 \
  /* The live page of the slot applies its output 1 (bias) or 2. */                                                \
  M(void, ApplyOutput1, (int slot), , PointSpectroscopyPage)                                                       \
  M(void, ApplyOutput2, (int slot), , PointSpectroscopyPage)                                                       \
  /* The electrochemistry page applies its output channel 3. */                                                    \
  M(void, ApplyOutputChannel3, (), , EcPage)                                                                       \
  /* Appends "Modify Profile" (32897) to the second menu of both viewer frames. */                                 \
  M(void, AddModifyProfileMenus, (), , PointSpectroscopyViewer)                                                    \
  /* Shows the live viewer of the slot and loads the data file into its page's selected buffer. */                 \
  M(void, OpenDataFile, (int slot, const char* path), , PointSpectroscopyViewer)                                   \
  /* Loads the recording into the recorder of the live viewer of the slot and shows that page. */                  \
  M(void, LoadRecording, (int slot, const char* path), , PointSpectroscopyRecorder)                                \
  /* Prints the plot page (or the recorder page) of the live viewer of the slot with the dialog: */                \
  /* at once, or (a window's own print command) at the next 500 ms tick. */                                        \
  M(void, PrintViewer, (int slot, bool recorderPage, bool atOnce), , PointSpectroscopyViewer)                      \
  /* The live page of the slot clamps its parameters to the new scanner; true when it adjusted any. */             \
  M(bool, ClampParameters, (int slot), false, PointSpectroscopyPage)                                               \
  /* The viewer frame of the slot exists and is not in compact view. */                                            \
  M(bool, IsPlotMenuShown, (int slot), false, PointSpectroscopyViewer)                                             \
  /* The viewer frame of the slot replaces the profile items of its "Mode" menu by the names, */                   \
  /* numbered from firstId, and checks the one equal to its page's profile name. */                                \
  M(void, FillPlotMenu, (int slot, const std::vector<std::string>& names, int firstId), , PointSpectroscopyViewer) \
  /* Both live pages stop their sweeps and their signal-versus-time recorders. */                                  \
  M(void, StopSweeps, (), , PointSpectroscopyPage)                                                                 \
  /* The settings file of the page in the slot: written without data blocks (its current curve */                  \
  /* buffer, last flag 0), or read with every curve buffer emptied first (also when the file is */                 \
  /* missing), the scale factors recomputed and the page redrawn. */                                               \
  M(void, SaveDataFile, (int slot, const std::string& path), , PointSpectroscopyPage)                              \
  M(void, LoadDataFile, (int slot, const std::string& path), , PointSpectroscopyPage)                              \
  /* The settings file of the slot's recorder, without data; reading empties its curves first */                   \
  /* and redraws (point spectroscopy) or renews the axis texts (electrochemistry) when visible. */                 \
  M(int, SaveRecorderFile, (int slot, const std::string& path), 0, PointSpectroscopyRecorder)                      \
  M(void, LoadRecorderFile, (int slot, const std::string& path), , PointSpectroscopyRecorder)                      \
  /* The shown window of the slot's recorder (false when it has none), and a new one to show. */                   \
  M(bool, GetRecorderRange, (int slot, RecorderDisplayRange& range), false, PointSpectroscopyRecorder)             \
  M(void, SetRecorderRange, (int slot, const RecorderDisplayRange& range), , PointSpectroscopyRecorder)            \
  /* The recorder of the viewer in the slot: whether it holds a valid sample, whether it is */                     \
  /* recording, stopping it, whether its data were saved, and its recording written to or read */                  \
  /* from a file with data (0 done, negative on failure). */                                                       \
  M(bool, HasRecording, (int slot), false, PointSpectroscopyRecorder)                                              \
  M(bool, IsRecording, (int slot), false, PointSpectroscopyRecorder)                                               \
  M(void, StopRecording, (int slot), , PointSpectroscopyRecorder)                                                  \
  M(bool, IsRecordingSaved, (int slot), true, PointSpectroscopyRecorder)                                           \
  M(int, SaveRecorderData, (int slot, const std::string& path), -1, PointSpectroscopyRecorder)                     \
  M(int, LoadRecorderData, (int slot, const std::string& path), -1, PointSpectroscopyRecorder)                     \
  /* The recorder page's "Save Data As" and its text-format option of the viewer in the slot. */                   \
  M(void, SaveRecordingAs, (int slot), , PointSpectroscopyRecorder)                                                \
  M(void, ToggleRecorderTextFormat, (int slot), , PointSpectroscopyRecorder)                                       \
  /* Empties every curve buffer of both live pages. */                                                             \
  M(void, ClearCurveBuffers, (), , PointSpectroscopyPage)                                                          \
  /* A scan with spectra at the stored points starts: the page of the slot defines its sweep for */                \
  /* the grid (command -2; its own sweep does not run for it), empties its curve buffers 0 to 51 */                \
  /* and redraws its plots. */                                                                                     \
  M(void, PrepareGridSweep, (int slot), , PointSpectroscopyPage)                                                   \
  /* Both live pages and their recorders take (true) or leave the view-only layout; visible */                     \
  /* pages redraw. */                                                                                              \
  M(void, SetViewOnlyLayout, (bool viewOnly), , PointSpectroscopyPage)                                             \
  /* The page of the slot takes `value` for parameter control `id` (182 output 1, 144 output 2, */                 \
  /* 145 output 3, ...) as if the operator had typed it: bounded, stored, sent and shown. */                       \
  M(void, ApplyParameter, (int slot, int id, float value), , PointSpectroscopyPage)                                \
  /* A value set elsewhere reaches output 1 of the live page of the slot: a bias (the servo */                     \
  /* page, a buffer's scan settings), a value in controller units, the servo's z; shown at once. */                \
  M(void, SetOutput1Value, (int slot, float value), , PointSpectroscopyPage)                                       \
  M(void, SetOutput1FromCode3, (int slot, float value), , PointSpectroscopyPage)                                   \
  M(void, SyncBiasFromServo, (int slot, float value), , PointSpectroscopyPage)                                     \
  /* The AC-mode frequency sweep of the live page of the slot (the AC Mode Controls window runs */                 \
  /* it): whether the page's active control is its AC-mode frequency control; one point at x Hz */                 \
  /* into the curve buffer (value 0 into the buffers of its second and third channels that are */                  \
  /* on); the live frequency (kHz) and value; the sweep ended by the controller (the sweeping */                   \
  /* flag cleared, the buttons updated); the frequency limits (kHz) the controller allows, set */                  \
  /* when setLimits, with the sweep range drawn inside them. */                                                    \
  M(bool, IsAcFrequencySweep, (int slot), false, PointSpectroscopyPage)                                            \
  M(void, StoreAcSweepPoint, (int slot, int buffer, int index, float x, float value), , PointSpectroscopyPage)     \
  M(void, ShowLiveSweepValues, (int slot, float kHz, float value), , PointSpectroscopyPage)                        \
  M(void, EndAcSweep, (int slot), , PointSpectroscopyPage)                                                         \
  M(void, LimitAcFrequencyRange, (int slot, bool setLimits, float lowKhz, float highKhz), , PointSpectroscopyPage) \
  /* The plot (profile) the live page of the slot shows and whether its viewer is visible; the */                  \
  /* viewer restored to its normal size and shown (raised with toTop); a plot's settings file */                   \
  /* loaded under that plot name: 0, or the loader's result with the previous name kept. */                        \
  M(std::string, ProfileName, (int slot), std::string(), PointSpectroscopyPage)                                    \
  M(bool, IsViewerVisible, (int slot), false, PointSpectroscopyPage)                                               \
  M(void, ShowViewer, (int slot, bool toTop), , PointSpectroscopyPage)                                             \
  M(int, LoadPlot, (int slot, const std::string& name, const std::string& path), -1, PointSpectroscopyPage)        \
  /* The viewer of the slot writes a data file of its page from the buffer, asking for the name */                 \
  /* when askName is set (the automatic save after a sweep does not); true when the file was */                    \
  /* written, false when the write failed or the operator cancelled. */                                            \
  M(bool, SaveData, (int slot, int buffer, bool askName), false, PointSpectroscopyViewer)                          \
  /* The viewer frame of the slot runs its Open Data command (the file dialog, then the load). */                  \
  M(void, OpenDataCommand, (int slot), , PointSpectroscopyViewer)                                                  \
  /* The image window's scan-line cursors: the signal-versus-time recorder of the live viewer of */                \
  /* the slot marks the sample recorded while the row of the buffer was scanned; the live */                       \
  /* electrochemistry page redraws its current curve with its cursors taken off. */                                \
  M(void, MarkImageLineTime, (int slot, int buffer, int row), , PointSpectroscopyRecorder)                         \
  /* The recorder of the live viewer of the slot takes its page's amplifier gain into its scales */                \
  /* and redraws when visible. */                                                                                  \
  M(void, RescaleRecorder, (int slot), , PointSpectroscopyRecorder)                                                \
  M(void, RedrawCurrentCurve, (int slot, int buffer, int column, int row), , EcPage)                               \
  /* Switches the live electrochemistry page's cell on or off as its cell tool does (tool 61). */                  \
  M(void, SwitchEcCell, (), , EcPage)                                                                              \
  /* Runs the profile editor for the page in the slot (the main window's tools 72 and 82). */                      \
  M(void, EditProfile, (int slot), , PointSpectroscopyPage)                                                        \
  /* The unit text of control 3 of the live electrochemistry page (data type 12). */                               \
  M(std::string, ElectrochemistryUnitText, (), std::string(), EcPage)                                              \
  /* The page's START (1), STOP (0) or CONTINUE (2) button, as if pressed. */                                      \
  M(void, PressSweepButton, (int slot, int button), , PointSpectroscopyPage)                                       \
  /* The live page's current stored point: the index (0 .. 25) of g_storedPoints that the image */                 \
  /* window's point tools pick and move; -1 without a page. */                                                     \
  M(int, CurrentStoredPoint, (int slot), -1, PointSpectroscopyPage)                                                \
  M(void, SetCurrentStoredPoint, (int slot, int index), , PointSpectroscopyPage)                                   \
  /* The image window's grid-curve tool: the live page of the slot loads the profile and takes */                  \
  /* the sweep kept with the grid data (y and x ranges, points per curve, units), refreshed; 0, */                 \
  /* or -1 when the profile does not load. Then one grid curve into its current curve buffer, */                   \
  /* its plots redrawn. */                                                                                         \
  M(int, TakeGridSweep, (int slot, const char* profile, const SpsGridInfo& header), -1, PointSpectroscopyPage)     \
  M(void, ShowGridCurve, (int slot, const SpectroscopyPoint* points, int count), , PointSpectroscopyPage)

QUORRA_DECLARE_SERVICES(SpectroscopyServices, QUORRA_SPECTROSCOPY_SERVICES, spectroscopy)

}  // namespace quorra
