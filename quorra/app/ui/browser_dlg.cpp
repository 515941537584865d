/*
 * Runs one reusable page window for the help, read-me, web and mail commands. Commands that need
 * the window get it from EnsureBrowserDlg, which creates and registers it when there is none, and
 * then give Navigate a page to render or to pass to the desktop. Since closing only hides the
 * window, the same object serves later commands until DestroyBrowserDlg or its owner deletes it.
 */
#include "app/ui/browser_dlg.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "app/program_identity.h"
#include "data/settings_names.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"

namespace {

// Becomes null by itself when the owner deletes the window, so the next EnsureBrowserDlg makes a
// new one instead of returning a dangling pointer.
QPointer<CBrowserDlg> s_browserDlg;

}  // namespace

CBrowserDlg::CBrowserDlg(QWidget* owner) : QWidget(owner, Qt::Window), m_browser(new QTextBrowser(this))
{
  m_browser->setOpenExternalLinks(true);
  resize(564, 361);  // 376 by 222 dialog units
  m_browser->setGeometry(0, 0, width(), height());
}

CBrowserDlg::~CBrowserDlg()
{
  // Deleting the child also takes it off this widget's child list, so the base destructor does not
  // delete it again.
  delete m_browser;
  m_browser = nullptr;
}

void CBrowserDlg::Navigate(const QString& address)
{
  m_address = address;
  const QUrl url = QUrl::fromUserInput(address);
  // A local file that does not exist is not rendered; it takes the link and desktop route below.
  if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile())) {
    m_browser->setSource(url);
    return;
  }
  // The address is escaped because it lands in both the attribute and the link text. The link is
  // set whether or not the desktop takes the address.
  m_browser->setHtml(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
  QDesktopServices::openUrl(url);
}

void CBrowserDlg::closeEvent(QCloseEvent* event)
{
  hide();
  // Ignoring the event keeps Qt from completing the close; the window is already hidden and keeps
  // its page.
  event->ignore();
}

void CBrowserDlg::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  if (m_browser) m_browser->setGeometry(0, 0, width(), height());
  update();
}

namespace quorra {

CBrowserDlg* BrowserDlg()
{
  return s_browserDlg.data();
}

CBrowserDlg* EnsureBrowserDlg(QWidget* owner)
{
  if (!s_browserDlg) {
    s_browserDlg = new CBrowserDlg(owner);
    RegisterWindow(WindowId::Browser, s_browserDlg.data());
  }
  return s_browserDlg.data();
}

void DestroyBrowserDlg()
{
  // This also nulls the guarded pointer, and does nothing when no window was ever made; the
  // registry entry is cleared separately.
  delete s_browserDlg.data();
  RegisterWindow(WindowId::Browser, nullptr);
}

void ShowReadMe(QWidget* owner)
{
  const QString page = FirstReadMePath();
  if (page.isEmpty()) return;
  CheckScriptHost();
  CBrowserDlg* dlg = EnsureBrowserDlg(owner);
  if (!dlg) {
    ShowWarning(MainFrameWindow(), "Unable to open Webbrowser to view README file.");
    return;
  }
  dlg->setWindowTitle(QStringLiteral("Readme File"));
  dlg->show();
  dlg->Browser()->setVisible(true);
  dlg->Navigate(page);
  dlg->update();
}

void ShowMakerWebPage(QWidget* owner)
{
  CBrowserDlg* dlg = EnsureBrowserDlg(owner);
  if (!dlg) {
    ShowWarning(MainFrameWindow(), "unable to create browserDlg");
    return;
  }
  dlg->setWindowTitle(QStringLiteral("Webpage View"));
  dlg->show();
  dlg->Browser()->setVisible(true);
  dlg->Navigate(MakerWebPage());
  dlg->update();
}

void OpenSupportMail(QWidget* owner)
{
  CBrowserDlg* dlg = EnsureBrowserDlg(owner);
  if (!dlg) {
    ShowWarning(MainFrameWindow(), "unable to create browserDlg");
    return;
  }
  // There is no show() here: a hidden window stays hidden, while one already open has its page
  // replaced by the mail link.
  dlg->Navigate(MakerSupportMail());
}

void ShowHelpPage(QWidget* owner, const char* title, const QString& page)
{
  CBrowserDlg* browser = EnsureBrowserDlg(owner);
  if (!browser) {
    ShowWarning(MainFrameWindow(), "unable to create browserDlg");
    return;
  }
  browser->setWindowTitle(QString::fromLatin1(title));
  browser->show();
  browser->raise();
  browser->Navigate(page);
}

void ShowHelpContents(QWidget* owner)
{
  const QString folder = QString::fromLocal8Bit(g_programFolder);
  const QString compiled =
      QString::fromStdString(ResolvePathCase((folder + QStringLiteral("Tarvix5.chm")).toStdString()));
  // When the desktop reports that it cannot open the file, control falls through to the HTML page,
  // just as when the file is absent.
  if (QFileInfo::exists(compiled) && QDesktopServices::openUrl(QUrl::fromLocalFile(compiled))) return;
  const QString page = QString::fromStdString(ResolvePathCase((folder + QStringLiteral("Tarvix5.htm")).toStdString()));
  if (!QFileInfo::exists(page)) {
    ShowWarning(
        MainFrameWindow(),
        FormatC("No help file is installed: neither \"Tarvix5.chm\" nor \"Tarvix5.htm\" is in %s.", g_programFolder)
            .c_str());
    return;
  }
  ShowHelpPage(owner, "Help", page);
}

}  // namespace quorra
