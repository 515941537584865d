/*
 * Shows the tabbed setup dialog and links it to the data code, which asks for it through the
 * services object that InstallSetupSheetWindow registers. RunPrefSheetWindow gathers pointers to
 * the global working copies in one SetupPageState, gives it to the pages that take it and runs the
 * sheet modally. OK, Apply and Cancel reach the pages by slot name through Qt's meta-object data,
 * so the pages need no common base class. The sheet is registered under its WindowId while it
 * runs, so that AccessSetupPage can find it.
 */
#include "data/ui/setup_sheet.h"

#include <QHBoxLayout>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/scan_settings.h"
#include "data/services.h"
#include "data/setup_pages.h"
#include "data/setup_sheet.h"
#include "data/ui/cal_factor_dlg.h"
#include "data/ui/comments_window.h"
#include "data/ui/setup_calibration_page.h"
#include "data/ui/setup_controller_page.h"
#include "data/ui/setup_inputs_page.h"
#include "data/ui/setup_microscope_page.h"
#include "data/ui/setup_misc_page.h"
#include "data/ui/setup_outputs_page.h"
#include "platform/app_windows.h"
#include "platform/window_registry.h"

namespace quorra {

CPrefSheet::CPrefSheet(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this))
{
  setWindowTitle("Setup  (Scanner, Controller etc.)");
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  m_apply = new QPushButton("Apply", this);
  ok->setObjectName("sheetOk");
  cancel->setObjectName("sheetCancel");
  m_apply->setObjectName("sheetApply");
  ok->setDefault(true);
  // Every page's tab in view: the sheet is as wide as its tabs rather than scrolling them.
  m_tabs->setUsesScrollButtons(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(m_apply);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &CPrefSheet::OnOk);
  connect(cancel, &QPushButton::clicked, this, &CPrefSheet::OnCancel);
  connect(m_apply, &QPushButton::clicked, this, &CPrefSheet::OnApply);
  // Only pages the operator has seen take part in OK and Apply, as in any property sheet.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (QWidget* page = m_tabs->widget(index)) m_shownPages.insert(page);
  });
}

void CPrefSheet::AddPage(QWidget* page, const QString& caption)
{
  m_tabs->addTab(page, caption);
  if (m_tabs->count() == 1) m_shownPages.insert(page);
}

bool CPrefSheet::CallShownPages(const char* slot)
{
  bool all = true;
  // The loop runs over the tabs, not over m_shownPages, so a page whose tab has been removed is
  // left out even if it was seen.
  for (int i = 0; i < m_tabs->count(); ++i) {
    QWidget* page = m_tabs->widget(i);
    if (!m_shownPages.count(page)) continue;
    // The meta-object lists methods by full signature, so OnApply is looked up as OnApply(). A
    // page without that slot gives -1 and is passed over.
    const QByteArray signature = QByteArray(slot) + "()";
    const int index = page->metaObject()->indexOfMethod(signature.constData());
    if (index < 0) continue;
    const QMetaMethod method = page->metaObject()->method(index);
    if (method.returnMetaType() == QMetaType::fromType<bool>()) {
      bool done = true;
      method.invoke(page, Qt::DirectConnection, Q_RETURN_ARG(bool, done));
      all = all && done;
    } else {
      method.invoke(page, Qt::DirectConnection);
    }
  }
  return all;
}

void CPrefSheet::OnApply()
{
  CallShownPages("OnApply");
}

void CPrefSheet::OnOk()
{
  // A file OK would write that cannot be written is said, and the sheet stays open with every
  // change in it rather than closing as if saved.
  if (!SetupFilesWritable()) return;
  // Every shown page applies before any gets OnOk. One false skips OnOk for all of them, though
  // the other pages have already applied.
  if (!CallShownPages("OnApply")) return;
  CallShownPages("OnOk");
  accept();
}

void CPrefSheet::OnCancel()
{
  // Goes through reject() so that the button, Escape and the close box share one path and OnCancel
  // is called once.
  reject();
}

void CPrefSheet::reject()
{
  CallShownPages("OnCancel");
  QDialog::reject();
}

int RunPrefSheetWindow()
{
  SetupPageState state;
  state.record = &g_setupRecord;
  state.settings = &g_setupSettings;
  state.io = &g_setupIoCalibration;
  state.scannerName = g_setupFileNames.scannerCalibration;
  state.changedScanner = &g_setupChangedScanner;
  state.changedController = &g_setupChangedController;
  state.changedMisc = &g_setupChangedMisc;
  state.profileModificationMode = &g_profileModificationMode;

  // No parent: the main window is disabled while the sheet is open, and a disabled parent
  // would disable the sheet with it.
  CPrefSheet sheet;
  sheet.AddPage(new PrefPageRQNCal(state), PrefPageRQNCal::kCaption);
  sheet.AddPage(new PrefPage3, "Microscope");
  sheet.AddPage(new prefpage5(state), prefpage5::kCaption);
  sheet.AddPage(new PrefPageCalibr(state), PrefPageCalibr::kCaption);
  sheet.AddPage(new CPrefPageCalibDAC(state), CPrefPageCalibDAC::kCaption);
  sheet.AddPage(new PrefPageMisc, "Misc. Options");
  RegisterWindow(WindowId::SetupSheet, &sheet);
  const int result = sheet.exec() == QDialog::Accepted ? 1 : 0;
  // The sheet is a local object, so its entry must be cleared before the return or later lookups
  // would find a dead pointer.
  RegisterWindow(WindowId::SetupSheet, nullptr);
  return result;
}

namespace {

class DataWindowServices : public DataServicesStandIn {
 public:
  int ShowSetupSheet() override { return RunPrefSheetWindow(); }
  void CommentsChanged() override
  {
    if (auto* window = qobject_cast<CCommentsDlg*>(RegisteredWindow(WindowId::Comments))) window->OnCommentsChanged();
  }
  void CalFactorListsChanged() override
  {
    if (auto* dialog = qobject_cast<CCalFactorDlg*>(RegisteredWindow(WindowId::CalFactor))) dialog->ShowLists();
  }
  void GridPointToolEnded() override
  {
    if (auto* dialog = qobject_cast<CCalFactorDlg*>(RegisteredWindow(WindowId::CalFactor))) dialog->OnGridToolEnded();
  }
  // Page 0 is PrefPageMisc, any other number PrefPageCalibr. Action 0 disables the page, 1 enables
  // it, 2 adds a missing tab at the end and 3 takes the tab out. Without an open sheet nothing
  // happens.
  void AccessSetupPage(int page, int action) override
  {
    auto* sheet = qobject_cast<CPrefSheet*>(RegisteredWindow(WindowId::SetupSheet));
    if (!sheet) return;
    // Removing a tab neither deletes the page nor takes it out of the sheet's object tree, so
    // findChild still finds it for a later action 2.
    QWidget* widget = page == 0 ? static_cast<QWidget*>(sheet->findChild<PrefPageMisc*>())
                                : static_cast<QWidget*>(sheet->findChild<PrefPageCalibr*>());
    if (!widget) return;
    QTabWidget* tabs = sheet->Tabs();
    const int index = tabs->indexOf(widget);
    if (action == 0 || action == 1)
      widget->setEnabled(action == 1);
    else if (action == 2 && index < 0)
      tabs->addTab(widget, page == 0 ? QStringLiteral("Misc. Options") : QString::fromLatin1(PrefPageCalibr::kCaption));
    else if (action == 3 && index >= 0)
      tabs->removeTab(index);
  }
  int RunCalFactorTabulator(const char* text, int axis, int series, int skipCode) override
  {
    // The qualified name is needed: inside the class the plain name finds this four-argument
    // member, not the six-argument function.
    return quorra::RunCalFactorTabulator(text, axis, series, skipCode, g_setupRecord, &g_setupChangedScanner);
  }
};

DataWindowServices g_dataWindowServices;

}  // namespace

void InstallSetupSheetWindow()
{
  RegisterDataServices(&g_dataWindowServices);
}

}  // namespace quorra
