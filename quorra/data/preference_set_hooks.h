#pragma once
// Window work of the preference sets and the view-only state that belongs to windows of other
// parts: the spectroscopy pages and their signal-versus-time recorders, the tool bars, the
// acquisition pages and the Buffer Assignment window, the Data Buffers window and the main window.
// Each owner installs its entries when it exists; an empty entry is skipped, as the program skips
// the work of a window that is not there. Called on the user-interface thread only.
#include <functional>
#include <string>

namespace quorra {

struct PreferenceSetHooks {
    // Spectroscopy, slot 0 the live point-spectroscopy page, 1 the live electrochemistry page.
    // The page's settings without data blocks (its current curve buffer, last flag 0) and its
    // recorder's settings without data.
    std::function<void(int slot, const std::string& path)> savePageSettings;
    std::function<void(int slot, const std::string& path)> saveRecorderSettings;
    // Reads all buffers of the file (emptying every curve buffer first, also when the file is
    // missing), recomputes the scale factors and redraws the page.
    std::function<void(int slot, const std::string& path)> loadPageSettings;
    // Reads the recorder's settings (emptying its curves first, also when the file is missing);
    // the point-spectroscopy recorder redraws when visible, the electrochemistry recorder renews
    // its axis texts when visible.
    std::function<void(int slot, const std::string& path)> loadRecorderSettings;
    // Empties every curve buffer of both live pages.
    std::function<void()> clearCurveBuffers;
    // Both live pages and their recorders take the view-only layout; visible pages redraw.
    std::function<void()> showViewOnlyLayout;
    // Both live pages and their recorders leave the view-only layout.
    std::function<void()> showLiveLayout;

    // The main window's and the Data Buffers window's tool-bar layout files of a set.
    std::function<void(const char* setName)> saveToolbarLayouts;
    std::function<void(const char* setName)> loadToolbarLayouts;

    // The two Servo Control pages, the approach page and scan pages 2 and 3, as whole windows.
    std::function<void(bool enable)> enableAcquisitionPages;
    // One control of the Buffer Assignment window, by its id.
    std::function<void(int controlId, bool enable)> enableBufferAssignControl;
    // The Buffer Assignment window as a whole, around a question.
    std::function<void(bool enable)> enableBufferAssignWindow;

    // The Data Buffers window recomputes the aspect of its layout.
    std::function<void()> recomputeLayoutAspect;
    // The main window takes the focus.
    std::function<void()> focusMainWindow;
};

PreferenceSetHooks& PreferenceSetWindowHooks();

}  // namespace quorra
