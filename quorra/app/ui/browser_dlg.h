#pragma once
// The web page window: shows the local ReadMe page in its own browser area and hands web and mail
// addresses to the desktop's browser and mail program. Created on first use, owned by the main
// window; closing it only hides it.
#include <QString>
#include <QWidget>

class QTextBrowser;

class CBrowserDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CBrowserDlg(QWidget* owner);
  ~CBrowserDlg() override;

  QTextBrowser* Browser() const { return m_browser; }
  // A local file is shown in the window; any other address goes to the desktop's handler
  // (browser or mail program) and the window shows it as a link.
  void Navigate(const QString& address);
  QString Address() const { return m_address; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTextBrowser* m_browser;
  QString m_address;
};

namespace quorra {

// The one web page window of the run; null until first used.
CBrowserDlg* BrowserDlg();
// Creates it with the owner when it does not exist yet; null when it cannot be created.
CBrowserDlg* EnsureBrowserDlg(QWidget* owner);
// Ends the window at program exit.
void DestroyBrowserDlg();

// At a start after an installation: shows "FirstReadMe.htm" in the web page window.
void ShowReadMe(QWidget* owner);
// Help menu: 130 shows the maker's web page, 131 opens the mail link with the window kept hidden.
void ShowMakerWebPage(QWidget* owner);
void OpenSupportMail(QWidget* owner);
// A page of the program folder shown in the web page window under `title`, brought to the top.
void ShowHelpPage(QWidget* owner, const char* title, const QString& page);
// Help, Contents (and the Script Editor's Help): "Tarvix5.chm" with the desktop's viewer when one
// takes it, otherwise the help page "Tarvix5.htm" delivered with the program folder; with neither,
// a message names both and the folder looked in.
void ShowHelpContents(QWidget* owner);

}  // namespace quorra
