#pragma once
// The dialog service on Qt widgets: the INPUT REQUEST dialog, the message dialog, the rich-text
// dialogs, the list chooser and the progress window, built in code.
#include <QPointer>
#include <QWidget>

#include "platform/dialog_service.h"

namespace quorra {

class QtDialogService : public DialogService {
 public:
  int RunInputRequest(const std::string& title, const std::string& prompt, const std::string& answer,
                      const std::function<void(const std::string&)>& answerChanged) override;
  int RunMessageDialog(const MessageDialogContent& content, const std::function<void(bool)>& checkChanged) override;
  int RunRichTextSkip(const std::string& title, const std::string& text, RichTextSkipButtons buttons) override;
  void RunListChooser(ListChooser& chooser) override;
  std::unique_ptr<RichTextView> CreateRichTextOk(WindowHandle parent) override;
  std::unique_ptr<ProgressView> CreateProgress(WindowHandle parent) override;
  void EnableWindow(WindowHandle window, bool enable) override;
  bool IsWindowVisible(WindowHandle window) const override;
  void Beep() override;

  // The window the modal dialogs belong to (the main window once it exists).
  void SetDialogOwner(QWidget* owner) { m_owner = owner; }

 private:
  QPointer<QWidget> m_owner;
};

}  // namespace quorra
