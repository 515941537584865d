#pragma once
// The "Bitmap View" window: shows a picture (from the Data Buffers window's copy commands or an
// image file), saves it as an image file, applies the image operations, prints it, copies it to
// the clipboard and into the current image buffer.
#include <string>

#include <QDialog>
#include <QImage>

class QLabel;

class CBitmapViewDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CBitmapViewDlg(QWidget* parent);

  // Menu commands by id (32791 save, 32792 open, 32780 print, 32793 .. 32811 the image
  // operations, 32779 copy, 32919 copy to buffer).
  void RunCommand(int id);
  // Sized to a picture of `size` and shown, then the picture pasted from the clipboard when it
  // holds one ("paste not ready" otherwise).
  void FillFromClipboard(QSize size);
  const QImage& Picture() const { return m_picture; }
  void SetPicture(const QImage& picture);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void OnSaveBitmapAs();
  void OnOpenBitmap();
  void CopyToBuffer();
  void ApplyOperation(int id);

  QImage m_picture;
  QLabel* m_view = nullptr;
  // Drive and folder of the last opened image file.
  std::string m_lastFolder;
};

namespace quorra {

// Made once at start-up, hidden; registered as the Bitmap View window ("Unable to create
// IDD_BITMAPVIEW" when it cannot be made, and the program goes on without it).
CBitmapViewDlg* CreateBitmapView(QWidget* parent);
// The export stage of the copy commands: nothing when the window does not exist.
void ShowClipboardInBitmapView(QSize size);
// The save panel of the "Save Bitmap" file dialog, registered under "LOADBITMAP".
void RegisterBitmapSavePanel();

}  // namespace quorra
