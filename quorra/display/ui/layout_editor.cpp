/*
 * Lets the user choose one of the window compositions and change its layout. The buttons work
 * directly on the shared compositions and the composition number in the scan settings, so a change
 * shows while the editor is open. Most layout commands then post a deferred action and process it
 * at once; Move and Remove only set the shared mouse tool. Opening takes a copy of the
 * compositions, which Cancel puts back, while OK writes the layout file if the layout changed.
 * Both end by hiding the dialog, which is used again at the next opening.
 */
#include "display/ui/layout_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "commands/deferred_actions.h"
#include "control/services.h"
#include "data/preference_sets.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "display/buffer_window_commands.h"
#include "display/composition_window.h"
#include "display/cross_section_views.h"
#include "display/mouse_tool_state.h"
#include "display/services.h"
#include "display/ui/buffer_info_dlg.h"
#include "display/ui/buffer_window.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"

using namespace quorra;

namespace {

// The same number is the button's object name, its command in RunCommand and the value of
// g_mouseTool while the tool is active.
constexpr int kMoveTool = 401;
constexpr int kRemoveTool = 403;

CBufferWindowDlg* LayoutBufferWindow()
{
  return qobject_cast<CBufferWindowDlg*>(RegisteredWindow(WindowId::DataBuffers));
}

// The stored number is held within the table, because RunCommand uses the result as an index into
// the compositions.
int CurrentCompositionIndex()
{
  return std::clamp<int>(g_scanSettings.comp_entry, 0, kCompositionCount - 1);
}

// A composition button: a small picture of the composition's frames and images.
class CompositionButton : public QPushButton {
 public:
  CompositionButton(CLayoutEditorDlg* editor, int composition) : QPushButton(editor), m_editor(editor), m_n(composition)
  {
    setObjectName(QString::number(102 + composition));
    setAccessibleName(QStringLiteral("Composition %1").arg(composition + 1));
    setFixedSize(72, 58);
    connect(this, &QPushButton::clicked, editor, [editor, composition] { editor->SelectComposition(composition); });
  }

 protected:
  // The first click of the pair has normally selected the composition already, so the call here
  // returns at once and the double click amounts to select and OK.
  void mouseDoubleClickEvent(QMouseEvent*) override
  {
    m_editor->SelectComposition(m_n);
    m_editor->OnOK();
  }
  void paintEvent(QPaintEvent*) override
  {
    QPainter dc(this);
    const QRect r = rect();
    dc.fillRect(r, m_n == g_scanSettings.comp_entry ? QColor(100, 255, 100) : QColor(240, 240, 240));
    const CompositionRect& c = g_windowCompositions.rects[m_n];
    const float cw = static_cast<float>(c.right - c.left), ch = static_cast<float>(c.bottom - c.top);
    // A composition without a size leaves the button plain, and the divisions below never see a
    // zero.
    if (cw <= 0.0f || ch <= 0.0f) return;
    float scale = static_cast<float>(r.width()) / cw;
    // The smaller scale fits both ways and keeps the proportions: for 720 x 500 on a 72 x 58
    // button it is 0.1, not 0.116.
    scale = std::min(scale, static_cast<float>(r.height()) / ch);
    dc.setPen(Qt::black);
    // The four floats are left, bottom, width and height, with y growing downwards, so the top is
    // bottom minus height. At scale 0.1 a left of 355 lands on pixel 35; the clamp to 1 to 70
    // keeps every outline inside the button.
    auto draw = [&](const float* e) {
      auto px = [&](float v, int high) { return std::clamp(static_cast<int>(v * scale), 1, high - 2); };
      const int left = px(e[0], r.width()), right = px(e[0] + e[2], r.width());
      const int bottom = px(e[1], r.height()), top = px(e[1] - e[3], r.height());
      dc.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    };
    for (int w = 0; w < kWindowsPerComposition; ++w) {
      // Each composition owns kWindowsPerComposition consecutive rows. A row holds two rectangles,
      // each drawn only if its own flag is 1: e[0] for the one at e[2] to e[5], e[13] for the one
      // at e[7] to e[10].
      const float* e = g_windowCompositions.windows[m_n * kWindowsPerComposition + w];
      if (e[0] == 1.0f) draw(e + 2);
      if (e[13] == 1.0f) draw(e + 7);
    }
  }

 private:
  CLayoutEditorDlg* m_editor;
  int m_n;
};

// Becomes null by itself when Qt destroys the dialog, and RedrawLayoutEditor then does nothing.
QPointer<CLayoutEditorDlg> g_layoutEditorDlg;

}  // namespace

CLayoutEditorDlg::CLayoutEditorDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
  setWindowTitle(QStringLiteral("Layout Editor"));
  setObjectName(QStringLiteral("CLayoutEditorDlg"));
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // The first column holds compositions 0 to 3, the second 4 to 7.
  for (int n = 0; n < 8; ++n) {
    auto* button = new CompositionButton(this, n);
    m_previews[n] = button;
    grid->addWidget(button, n % 4, n / 4);
  }
  outer->addLayout(grid);

  // The id serves as object name and as the command sent to RunCommand, so a new button also needs
  // a case there.
  auto addButton = [this](QLayout* layout, int id, const char* caption, const char* tip) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::number(id));
    if (tip) button->setToolTip(QString::fromLatin1(tip));
    connect(button, &QPushButton::clicked, this, [this, id] { RunCommand(id); });
    layout->addWidget(button);
    return button;
  };
  auto* tools = new QVBoxLayout;
  m_move = addButton(tools, kMoveTool, "Move Or Modify Shape", "Modify buffer window");
  m_remove = addButton(tools, kRemoveTool, "Remove", "Delete buffer window");
  addButton(tools, 402, "Add New Window", "Add buffer window");
  addButton(tools, 112, "Make All Square", "Make buffer window square");
  addButton(tools, 113, "Make All Equal to #1", "Make all buffer windows\nsame as buffer window #1");
  auto* alignRow = new QHBoxLayout;
  addButton(alignRow, 114, "Align to #1", "Align to buffer window #1");
  m_gap = new QLineEdit(QStringLiteral("8"), this);
  m_gap->setObjectName(QStringLiteral("1091"));
  m_gap->setToolTip(QStringLiteral("Gap between windows for Align"));
  m_gap->setAccessibleName(QStringLiteral("gap [pixel]"));
  SetFieldUnit(m_gap, " pixels");
  // Whole pixels as an int holds them: the field shows the widest, -2147483648, whole.
  FitFieldWidth(m_gap, QString::number(INT32_MIN));
  auto* gapLabel = new QLabel(QStringLiteral("gap [pixel]"), this);
  gapLabel->setBuddy(m_gap);
  alignRow->addWidget(m_gap);
  alignRow->addWidget(gapLabel);
  tools->addLayout(alignRow);
  m_crop = new QCheckBox(QStringLiteral("Crop Frame"), this);
  m_crop->setObjectName(QStringLiteral("1007"));
  m_crop->setToolTip(QStringLiteral("Crop Dialog Frame"));
  // A click or an assistive tool's toggle; the button states' own tick changes nothing.
  connect(m_crop, &QCheckBox::toggled, this, [this](bool on) {
    // setChecked in UpdateButtonStates emits this signal too. The box then agrees with
    // m_cropFrame, and the comparison keeps RunCommand from flipping the flag back.
    const CBufferWindowDlg* window = LayoutBufferWindow();
    if (window && on != (window->m_cropFrame != 0)) RunCommand(1007);
  });
  tools->addWidget(m_crop);
  addButton(tools, 1744, "Reload Defaults", nullptr);
  outer->addLayout(tools);

  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("101"));
  m_status->setAccessibleName(QStringLiteral("Status"));
  outer->addWidget(m_status);

  auto* answers = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ok->setObjectName(QStringLiteral("1"));
  cancel->setObjectName(QStringLiteral("2"));
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  answers->addWidget(ok);
  answers->addWidget(cancel);
  outer->addLayout(answers);
}

void CLayoutEditorDlg::showEvent(QShowEvent* event)
{
  // Opening: what Cancel goes back to, an empty status, and the tool windows kept in reach.
  if (!event->spontaneous()) {
    // Taken only when the program shows the dialog. A spontaneous show, such as a restore from
    // minimised, must not replace the copy, or Cancel would return to a half-edited layout.
    m_copyAtOpening = g_windowCompositions;
    m_compositionAtOpening = g_scanSettings.comp_entry;
    m_status->clear();
    KeepWindowsOnDesktop();
    UpdateButtonStates();
  }
  QDialog::showEvent(event);
}

void CLayoutEditorDlg::closeEvent(QCloseEvent* event)
{
  // The dialog is never closed by Qt itself: OnOK and OnCancel both hide it through Close. The
  // answer 6 is Yes.
  event->ignore();
  if (AskYesNo(this, "Do you want to keep the changes you made ?") == 6)
    OnOK();
  else
    OnCancel();
}

// Escape cancels like the Cancel button.
void CLayoutEditorDlg::reject()
{
  OnCancel();
}

void CLayoutEditorDlg::Refresh()
{
  PostDeferredAction(1, 6);
  ProcessDeferredAction(0);
  for (QWidget* preview : m_previews) preview->update();
}

// Everything shown is derived from g_mouseTool, m_cropFrame and the compositions, so this may be
// called after a change made elsewhere, as RedrawLayoutEditor does.
void CLayoutEditorDlg::UpdateButtonStates()
{
  auto frame = [](QPushButton* button, bool active) {
    button->setStyleSheet(active ? QStringLiteral("QPushButton { border: 2px solid red; }") : QString());
  };
  frame(m_move, g_mouseTool == kMoveTool);
  frame(m_remove, g_mouseTool == kRemoveTool);
  const CBufferWindowDlg* window = LayoutBufferWindow();
  m_crop->setChecked(window && window->m_cropFrame != 0);
  for (QWidget* preview : m_previews) preview->update();
}

void CLayoutEditorDlg::SelectComposition(int n)
{
  // Choosing the current composition again does nothing, so an active mouse tool and the stored
  // cross sections survive it.
  if (n < 0 || n >= kCompositionCount || n == g_scanSettings.comp_entry) return;
  g_scanSettings.comp_entry = n;
  quorra::CancelMouseTool();
  for (TileCrossSection& section : g_tileCrossSections) section.kind = -1;
  PostDeferredAction(1, 6);
  ProcessDeferredAction(0);
  UpdateButtonStates();
}

void CLayoutEditorDlg::RunCommand(int id)
{
  const int composition = CurrentCompositionIndex();
  switch (id) {
    case kMoveTool:
    case kRemoveTool:
      // The old tool is cancelled before the new number is stored; the other way round the cancel
      // would end the tool just chosen.
      quorra::CancelMouseTool();
      display().EraseAllMarkers();
      g_mouseTool = id;
      g_mouseToolStep = 0;
      // Comes back through RedrawLayoutEditor, which puts the red frame on the active tool's
      // button.
      display().UpdateToolStates();
      m_status->setText(id == kMoveTool ? QStringLiteral("PICK WINDOW, BOUNDARY or CORNER")
                                        : QStringLiteral("PICK WINDOW TO REMOVE"));
      break;
    case 402:
      AddCompositionWindow(g_windowCompositions, composition);
      Refresh();
      break;
    case 112:
      MakeCompositionSquare(g_windowCompositions, composition);
      Refresh();
      break;
    case 113:
      MakeCompositionEqualToFirst(g_windowCompositions, composition);
      Refresh();
      break;
    case 114:
      if (const QString typed = m_gap->text();
          const std::optional<float> gap = TakeFieldNumber(m_gap, [this] { m_gap->setText(m_shownGap); })) {
        // Whole pixels: a gap beyond what a whole number holds is held at the nearer end, not
        // wrapped round to the other sign, and said; the field shows the gap taken.
        const double whole = std::clamp<double>(std::trunc(double(*gap)), INT32_MIN, INT32_MAX);
        AlignCompositionToFirst(g_windowCompositions, composition, static_cast<int>(whole));
        const QString old = std::exchange(m_shownGap, QString::number(static_cast<int>(whole)));
        m_gap->setText(m_shownGap);
        // Compared with the cut value, so a lost fraction passes silently and only a gap held at
        // the range's end is reported.
        if (whole != std::trunc(double(*gap)))
          SayFieldLimited(m_gap, typed,
                          FormatC("a gap is at %s %d pixels", whole < *gap ? "most" : "least", static_cast<int>(whole)),
                          SetWords(m_shownGap != old, "a gap", m_shownGap, " pixels"), " pixels");
      }
      Refresh();
      break;
    case 1007:
      if (CBufferWindowDlg* window = LayoutBufferWindow()) {
        window->m_cropFrame = window->m_cropFrame ? 0 : 1;
        // Ticking only sets the flag. Unticking stores the window's present client area as the
        // composition's rectangle and its height over width as the aspect, 0.75 for 800 x 600; a
        // zero width leaves the aspect alone.
        if (!window->m_cropFrame) {
          const CompositionRect client = window->ClientRect();
          g_windowCompositions.rects[composition] = client;
          if (client.right > client.left)
            g_compositionAspect =
                static_cast<float>(client.bottom - client.top) / static_cast<float>(client.right - client.left);
        }
      }
      break;
    case 1744:
      // Defaults are read from the program folder, while OnOK saves to the preference set's
      // folder. Cancel can still undo the reload.
      LoadLayoutFile(g_programFolder);
      Refresh();
      break;
    default:
      return;
  }
  UpdateButtonStates();
}

void CLayoutEditorDlg::EndLayoutTool()
{
  // A tool that does not belong to this editor stays active when the dialog closes.
  if (g_mouseTool == kMoveTool || g_mouseTool == kRemoveTool) quorra::CancelMouseTool();
}

void CLayoutEditorDlg::Close()
{
  // Cropping lasts no longer than the editor is open. Saving or restoring the layout must be done
  // before this call, as it does neither.
  if (CBufferWindowDlg* window = LayoutBufferWindow()) window->m_cropFrame = 0;
  control().UpdateBufferAssignControls();
  hide();
}

void CLayoutEditorDlg::OnOK()
{
  EndLayoutTool();
  FitBufferInfoWindow();
  // A failed write is reported by the writer; the editor closes all the same.
  if (g_layoutChanged) SaveLayoutFile(PreferenceSetFolder(g_settingsFileNames.preferenceSet));
  Close();
}

void CLayoutEditorDlg::OnCancel()
{
  EndLayoutTool();
  // Only memory is put back; no file is written here. Both values must be restored before the
  // deferred action is processed, so that it finds the old layout.
  g_windowCompositions = m_copyAtOpening;
  g_scanSettings.comp_entry = m_compositionAtOpening;
  PostDeferredAction(1, 6);
  ProcessDeferredAction(0);
  FitBufferInfoWindow();
  Close();
  // Comes after Close, when the crop flag is already cleared.
  FitCompositionsToWindow();
}

namespace quorra {

CLayoutEditorDlg* CreateLayoutEditor(QWidget* parent)
{
  g_layoutEditorDlg = new CLayoutEditorDlg(parent);
  g_layoutEditorDlg->hide();
  // Other code finds the editor under this id, for example to select a composition from a script.
  RegisterWindow(WindowId::LayoutEditor, g_layoutEditorDlg);
  return g_layoutEditorDlg;
}

void RedrawLayoutEditor()
{
  // A hidden editor is skipped, because showEvent brings its buttons up to date at the next
  // opening.
  if (g_layoutEditorDlg && g_layoutEditorDlg->isVisible()) g_layoutEditorDlg->UpdateButtonStates();
}

}  // namespace quorra
