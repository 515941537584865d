#pragma once
// The three microscope modes (STM, AFM, AC-AFM), each with its bank of buffers, scan options,
// scanner calibration and spectroscopy profiles, and the switch between them.
#include <cstdint>
#include <functional>

namespace quorra {

struct BufferRecord;

// Mode index of a mode letter and sub-mode: 'A' with 'M' is 2 (AC-AFM), 'A' 1, anything else 0.
int ModeIndex(char mode, char subMode);

// Makes the bank of the mode live: the per-mode options, the image cursor and, for 'S' and 'A',
// the buffer parameters, the scanner calibration name and the spectroscopy profile names.
void RestoreModeBank(char mode, char subMode, BufferRecord** table);
// Copies the live settings, buffer parameters and names into the bank of a mode (0, 1, 2).
void StoreModeBank(int modeIndex);

// Switches from the old mode to the new one (the caller has already written the new letters into
// live buffer 0). With equal keys only the refresh part runs. `result` is not used here.
void SwitchMicroscopeMode(char oldMode, char oldSub, char newMode, char newSub, int devicesChanged, int* result);

// Every stored spectroscopy point gets x = -1 and y = 0.
void ClearStoredPoints();

// The cursor shown over images.
enum class ImageCursor { Arrow, Crosshair };
extern ImageCursor g_imageCursor;

// Window and controller work of the switch. Each owner installs its entries when it exists; an
// empty entry is skipped (the window is not there). Called on the user-interface thread only.
struct ModeSwitchHooks {
    // The Scan and Approach Control frame and its three approach pages exist (when not installed:
    // the frame's window handle is set).
    std::function<bool()> approachPagesExist;
    // Spectroscopy: both live pages stop their sweeps and signal-versus-time recorders.
    std::function<void()> stopSweeps;
    // Buffer Assignment window: forget the eight marker lines without restoring their pixels.
    std::function<void()> forgetMarkerLines;
    // Preference set: save / load the spectroscopy settings files of the live pages' profiles.
    std::function<void()> saveSpectroscopySettings;
    std::function<void()> loadSpectroscopySettings;
    // Signal monitor: its title, and a repaint when it is visible.
    std::function<void(const char* title)> setMonitorTitle;
    std::function<void()> repaintMonitor;
    // AC Mode Controls: the AC-mode and drive-on switches of the control (when it exists).
    std::function<void(bool on)> setAcModeSwitches;
    // The approach pages of the sheet: repaint them, or choose them again for the live device.
    std::function<void(int devicesChanged, int deviceCode)> updateApproachPages;
    // Instrument control.
    std::function<float()> setpointFullScale;
    // Image display: tile icons, buffer tabs, mouse tool, markers and cross sections (step 11).
    std::function<void()> resetImageWindow;
    // Every open view after a change of mode or settings.
    std::function<void()> refreshAllViews;
    // The Data Buffers window, tool bars, cross-section window and "Signal Levels" page (step 12).
    std::function<void()> redrawAfterSwitch;
};
ModeSwitchHooks& ModeHooks();

// The refresh of every open view (installed by the main window).
void RefreshAllViews();

}  // namespace quorra
