#pragma once
// Small overlays over the tiles that save nothing or only their own background: the lettered point
// markers of point spectroscopy, and the three position icons that show, left of a picture, the
// row a spectroscopy or recorder window points at.
class QPainter;

namespace quorra {

// The letters A .. Z at the points where the live point-spectroscopy page took its curves on this
// buffer's image (red), or at the stored tip positions (black); nothing while point markers are off.
void DrawSpectroscopyPointLetters(QPainter& dc, int buffer);
void DrawStoredPoints(QPainter& dc, int buffer);

// The position icons: each call first puts back the background saved at the icon's last place;
// showing saves the background at the new place and draws the icon there, hiding forgets the place.
// The electrochemistry spectrum's row on the current buffer (nothing for a column or row of -1).
void ShowSpectrumPositionIcon(bool show, int column, int row);
// The recorders' rows on the buffer whose image id is given (nothing for an id not above 0, a
// negative row or no such buffer): electrochemistry, then point spectroscopy.
void ShowXtPositionIcon(bool show, double imageId, int row);
void ShowXtPositionIconAlt(bool show, double imageId, int row);
// A redraw replaced the pixels under the icons: no background is put back any more.
void ForgetIconPositions();

// The first of buffers 0 .. 25 with this image id, else the first with it as its second id; -1.
int FindBufferByImageId(double imageId);

}  // namespace quorra
