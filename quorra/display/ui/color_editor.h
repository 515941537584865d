#pragma once
// The "Color Editor": the red, green and blue curves of the 241 image colours over the current
// buffer's display window, drawn into with the mouse, the generated tables, the background and
// label colours, and saving as a ".col" file. Every change reaches the palette and the images at once.
class QWidget;

namespace quorra {

// Made once at start-up, hidden; registered as the Color Editor window.
QWidget* CreateColorEditor(QWidget* parent);
// Draws the editor anew from the colour table (after a colour file was loaded elsewhere).
void RedrawColorEditor(QWidget* editor);

}  // namespace quorra
