#pragma once
// The windows behind the Qt dialog service. Child widgets carry object names ("prompt", "answer",
// "ok", "cancel", "skip", "message", "icon", "dontShowAgain", "bar", "percent", "status", "abort")
// so that window tests can reach them.
#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include "platform/dialog_service.h"
#include "platform/flash_countdown.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorra {

class InputRequestWindow : public QDialog {
  Q_OBJECT

 public:
  InputRequestWindow(QWidget* parent, const std::string& title, const std::string& prompt, const std::string& answer,
                     std::function<void(const std::string&)> answerChanged);
  void accept() override;
  void reject() override;

 private:
  QLineEdit* m_answer;
  std::function<void(const std::string&)> m_answerChanged;
};

class MessageWindow : public QDialog {
  Q_OBJECT

 public:
  MessageWindow(QWidget* parent, const MessageDialogContent& content, std::function<void(bool)> checkChanged);
  bool CaptionInverted() const { return m_inverted; }
  void reject() override { done(2); }  // Escape and closing the window answer Cancel

 private:
  void OnTick();

  QTimer m_timer;
  std::optional<FlashCountdown> m_countdown;
  QPalette m_normalPalette;
  bool m_inverted = false;
};

class RichTextSkipWindow : public QDialog {
  Q_OBJECT

 public:
  RichTextSkipWindow(QWidget* parent, const std::string& title, const std::string& text, RichTextSkipButtons buttons);
  void reject() override { done(2); }
};

class RichTextOkWindow : public QDialog {
  Q_OBJECT

 public:
  explicit RichTextOkWindow(QWidget* parent);
  void SetContent(const std::string& title, const std::string& text);
};

// The bar: a grey rectangle filled green from the left edge.
class ProgressBarWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressBarWidget(QWidget* parent);
  void Fill(int right);
  int Filled() const { return m_filled; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_filled = 0;
};

class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressWindow(QWidget* parent);
  ProgressBarWidget* Bar() const { return m_bar; }
  QLabel* Percent() const { return m_percent; }
  QLabel* Status() const { return m_status; }
  QPushButton* Abort() const { return m_abort; }
  bool abortRequested = false;  // Abort pressed or the window closed

 protected:
  void reject() override;

 private:
  ProgressBarWidget* m_bar;
  QPushButton* m_abort;
  QLabel* m_percent;
  QLabel* m_status;
};

}  // namespace quorra
