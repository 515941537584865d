#pragma once
// The panel "LOADFILE" of the "Open Data File" and "Import Image" dialogs: the three open
// options, a preview of the file under the cursor with its description, a spin through the images
// of a data file, and a slideshow through the folder's files in the order they were written.
#include <string>

#include <QAbstractSpinBox>
#include <QImage>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;

namespace quorra {

// The up-down control 1090: only its arrows; each step is reported, the control keeps no value.
class PreviewSpin : public QAbstractSpinBox {
  Q_OBJECT
 public:
  using QAbstractSpinBox::QAbstractSpinBox;
  void stepBy(int steps) override { Q_EMIT stepped(steps); }

 Q_SIGNALS:
  void stepped(int steps);

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

// The preview area 1689: the rendered data picture or the picture file, stretched over it.
class PreviewArea : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  void ShowPicture(const QImage& picture);
  void ShowDataPicture();
  // "no preview" for the highlighted file, with what is wrong with it below when known; the
  // accessible description carries the same.
  void ShowNoPreview(const QString& problem);
  // "no preview" and its problem while they are shown, else empty.
  QString NoPreviewText() const { return m_noPreview; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
  bool m_data = false;
  QString m_noPreview;
};

class FilePreviewPanel : public QWidget {
  Q_OBJECT
 public:
  explicit FilePreviewPanel(QFileDialog* dialog, QWidget* parent = nullptr);
  ~FilePreviewPanel() override;

  QWidget* control(int id) const;
  // Whether a slideshow button shows its "_U" picture.
  bool ButtonUp(int id) const;
  bool SlideshowRunning() const { return m_slideRunning != 0; }
  int PreviewImage() const { return m_previewImage; }
  int LastImage() const { return m_lastImage; }
  int SlideIndex() const { return m_slideIndex; }

  // The dialog's notifications, also called by tests.
  void FolderChanged(const QString& folder);
  void SelectionChanged(const QString& path);
  void FilterChanged(int filterIndex);
  void SpinChanged(int delta);
  void PeriodEdited(const QString& text);
  void ClickControl(int id);
  void TimerTick();

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PaintPreviewPanel();
  void SetSlideshowButtons(int rewindUp, int backwardUp, int stopUp, int forwardUp);
  void PreviewFile(const std::string& name, int imageIndex);
  void ResetSlideshow();
  void TakeShownFolder();
  void StartSlideshow(int direction);
  void ShowSlideEntry(int index);
  void SetStatus(const char* text, int colorIndex);

  QFileDialog* m_dialog;
  PreviewArea* m_area = nullptr;
  QTimer m_timer;
  std::string m_previewName;
  std::string m_folderPath;
  int m_previewImage = 0;
  int m_lastImage = 0;
  int m_listBuilt = 0;
  int m_slideIndex = -1;
  int m_slideDirection = 1;
  int m_slideLast = 0;
  int m_slideRunning = 0;
  int m_fileTypeIndex = 1;
  int m_imageMode = 0;
};

// Makes the panel the one the file-dialog service puts under the template name "LOADFILE".
void RegisterFilePreviewPanel();

}  // namespace quorra
