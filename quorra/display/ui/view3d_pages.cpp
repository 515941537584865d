/*
 * Lets the operator light, turn and scale the current buffer's 3-D picture through two tab pages
 * built from one widget class and one parameter table. A value from a slider, edit or arrow goes
 * through SetViewParameter, which writes the buffer's record, shows the stored result in the row's
 * controls, asks for a preview and starts a pause; the full picture is drawn when the pause runs
 * out. Refreshes go the other way, from the record into the controls. Build3DViewPages has to run
 * first, since the add, remove and update calls do nothing while the pages do not exist.
 */
#include "display/ui/view3d_pages.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/gdi_primitives.h"
#include "app/services.h"
#include "data/buffer_banks.h"
#include "display/slider_scale.h"
#include "display/surface_tile.h"
#include "display/tile_drawing.h"
#include "display/ui/spin_button.h"
#include "platform/cformat.h"
#include "platform/number_format.h"
#include "platform/number_text.h"
#include "platform/ui/value_field.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// These captions are also the tab texts and the keys PageOf compares, so a caller has to pass the
// same spelling.
constexpr const char* kRotationCaption = "3D Rotation";
constexpr const char* kScaleCaption = "3D Scale";

// Range and controls of each view parameter: slider, spin, edit, "0" button (-1 none), spin step,
// the ruler its refresh draws (-1 none) and the ruler shown above its row (-1 none): a group of
// rows shares one ruler, drawn by the refresh of one of them.
struct ViewParameterControls {
  float minimum, maximum;
  int slider, spin, edit, zero;
  float step;
  const char* caption;
  int ruler, rulerAbove;
};
// The row index is the parameter number k used throughout: 0 to 3 belong to the scale page, 4 to 9
// to the rotation page, in the order ViewParameter resolves them. The numbers are unique only
// within a page: 124 is the "Surface height" edit on one and the light rotation ruler on the
// other. That ruler stands above row 4 but is drawn by the refresh of row 6.
constexpr ViewParameterControls kParameters[10] = {
    {0, 40, 140, 1155, 124, -1, 0.2f, "Surface height", 139, 139},
    {0, 20, 138, 1154, 146, -1, 0.2f, "XYZ scale", 137, 137},
    {0, 200, 136, 1156, 145, -1, 1.0f, "%Light", -1, 133},
    {0, 200, 134, 1157, 120, -1, 1.0f, "%Height", 133, -1},
    {-180, 180, 132, 1090, 143, 152, 1.0f, "Light rotation X", -1, 124},
    {-180, 180, 130, 1091, 142, 151, 1.0f, "Light rotation Y", -1, -1},
    {-180, 180, 128, 1092, 141, 150, 1.0f, "Light rotation Z", 124, -1},
    {-180, 180, 123, 1093, 126, 155, 1.0f, "Image rotation X", 122, 122},
    {-180, 180, 121, 1094, 125, 154, 1.0f, "Image rotation Y", -1, -1},
    {-180, 180, 119, 1095, 112, 153, 1.0f, "Image rotation Z", -1, -1},
};

// Looked up afresh at each use, because the current buffer can change between two events; a
// handler that kept the reference could write to the wrong record.
BufferRecord& Current()
{
  return BufferAt(g_currentBuffer);
}

// Gives a reference, so the same mapping serves reads and writes. The callers keep k within 0 to
// 9: k = 5 is view3d_lightrot[1] and k = 9 is view3d_xyzrot[2], while a larger k would index past
// the rotations.
float& ViewParameter(BufferRecord& r, int k)
{
  switch (k) {
    case 0:
      return r.view3d_height;
    case 1:
      return r.view3d_z_scaling;
    case 2:
      return r.view3d_lightfrac;
    case 3:
      return r.view3d_heightfrac;
    default:
      return k < 7 ? r.view3d_lightrot[k - 4] : r.view3d_xyzrot[k - 7];
  }
}

// Returns the widget with its own type, so that creation and naming fit in one expression.
template <typename W>
W* Identified(W* w, int id, const QString& name)
{
  w->setObjectName(QString::number(id));
  w->setAccessibleName(name);
  w->setToolTip(name);
  return w;
}

class View3DPage;
// The sheet owns the pages as their parent; these pointers turn null when the widgets are
// destroyed, which the functions below test for.
QPointer<View3DPage> g_3dRotationPage;
QPointer<View3DPage> g_3dScalePage;
QPointer<QTabWidget> g_renderingSheet;

// One class serves both pages. Each fills just its own slots of the ten-element control arrays,
// and the rotation page leaves the switch pointers null, so a k of the other page must not reach
// its methods.
class View3DPage : public QWidget {
 public:
  View3DPage(QWidget* parent, bool rotation) : QWidget(parent), rotation_(rotation)
  {
    setObjectName(QString::fromLatin1(rotation ? kRotationCaption : kScaleCaption));
    // Single shot, and start() on a running timer begins the wait again, so a run of quick changes
    // ends in one full redraw.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { FullRedraw(); });
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    const int first = rotation ? 4 : 0, last = rotation ? 9 : 3;
    for (int k = first; k <= last; ++k) AddParameterRow(grid, k);
    if (!rotation) AddScaleSwitches(layout);
    layout->addStretch(1);
  }

  void UpdateFromBuffer()
  {
    BufferRecord& r = Current();
    const int first = rotation_ ? 4 : 0, last = rotation_ ? 9 : 3;
    // The rulers are drawn with this font, so it has to exist before the first DrawSliderScale
    // call.
    if (!g_displayFont) CreateDisplayFont();
    for (int k = first; k <= last; ++k) {
      const ViewParameterControls& c = kParameters[k];
      // An edit the operator is typing in keeps the typed text until it is taken.
      const SliderScaleIds ids{-1, edits_[k]->isModified() ? -1 : c.edit, -1, c.slider, c.ruler, -1};
      DrawSliderScale(this, nullptr, nullptr, sliders_[k], nullptr, g_displayFont, ids, c.minimum, c.maximum, 0.0f,
                      ViewParameter(r, k), nullptr, 0, 0);
      // Read back from the slider after the call above, so that the spin button agrees with the
      // position really shown.
      spins_[k]->position = sliders_[k]->value() & 0xFFFF;
    }
    if (rotation_) return;
    // Without the blockers, showing another buffer's check boxes would fire their toggled
    // handlers, which write to the record and start redraws.
    const QSignalBlocker b1(birdsView_), b2(noSphere_), b3(labels_), b4(type_), b5(resolution_);
    birdsView_->setChecked(r.view3d_birds_view != 0);
    // Only the bit of value 2 in scale_mode belongs to this box; the handler leaves the others
    // alone, so 5 becomes 7 when ticked and 5 again when cleared.
    noSphere_->setChecked((r.scale_mode & 2) != 0);
    labels_->setChecked(r.view3d_draw_ax != 0);
    // Inverse of kModes in AddScaleSwitches: mode 1 is entry 1, mode 3 is entry 2. Another value
    // shows as "Surface" and stays in the record until the operator picks an entry.
    type_->setCurrentIndex(r.view3d_draw_mode == 1 ? 1 : r.view3d_draw_mode == 3 ? 2 : 0);
    resolution_->setCurrentIndex(r.view3d_resolution == 1 ? 1 : 0);
  }

  // Steps 2 to 4 of a change: controls from the stored value, preview, full picture after the pause.
  void AfterChange(int k, float stored)
  {
    ShowParameter(k, stored);
    Redraw3DView(g_currentBuffer, 0);
    timer_.start(1000);
  }

  // The two pages treat a value outside the range differently: a rotation of 181 is dropped and
  // the old angle stays, while a surface height of 50 is stored as 40. The controls are rewritten
  // even after a dropped value, which brings a moved slider or typed text back to what is stored.
  // Returns the stored value, not the requested one.
  float SetViewParameter(int k, float v)
  {
    const ViewParameterControls& c = kParameters[k];
    float& value = ViewParameter(Current(), k);
    if (rotation_) {
      if (v >= c.minimum && v <= c.maximum) value = v;
    } else {
      value = std::clamp(v, c.minimum, c.maximum);
    }
    AfterChange(k, value);
    return value;
  }

 protected:
  // Shown again (a buffer or mode change meanwhile): the current buffer's values.
  void showEvent(QShowEvent* event) override
  {
    UpdateFromBuffer();
    QWidget::showEvent(event);
  }
  // The rulers span the page's width.
  void resizeEvent(QResizeEvent* event) override
  {
    QWidget::resizeEvent(event);
    // A hidden page can skip this, because showEvent refreshes it before it appears.
    if (isVisible()) UpdateFromBuffer();
  }

 private:
  // A parameter's row, under the ruler of its group when it is the group's first.
  void AddParameterRow(QGridLayout* grid, int k)
  {
    const ViewParameterControls& c = kParameters[k];
    const QString name = QString::fromLatin1(c.caption);
    if (c.rulerAbove >= 0) {
      auto* ruler = new PixelMapWidget(this);
      ruler->setObjectName(QString::number(c.rulerAbove));
      ruler->setFixedHeight(20);
      grid->addWidget(ruler, grid->rowCount(), 1);
    }
    // Read after the ruler has been added, since that may have lengthened the grid. The ruler sits
    // in column 1 like the slider, so its marks line up with the slider's travel.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(name, this), row, 0);
    auto* slider = Identified(new QSlider(Qt::Horizontal, this), c.slider, name);
    slider->setRange(0, 1000);
    // The handlers below listen to dragging and release only; a page step from a click in the
    // groove would move the handle without storing anything.
    slider->setPageStep(0);
    slider->setMinimumWidth(240);  // room for the ruler's labels above it
    auto* edit = Identified(new QLineEdit(this), c.edit, name);
    edit->setMaximumWidth(70);
    edit->setMinimumWidth(60);
    auto* spin = new SpinButton(this, c.spin, name);
    grid->addWidget(slider, row, 1);
    grid->addWidget(edit, row, 2);
    grid->addWidget(spin, row, 3);
    sliders_[k] = slider;
    edits_[k] = edit;
    spins_[k] = spin;
    if (c.zero >= 0) {
      auto* zero = Identified(new QPushButton(QStringLiteral("0"), this), c.zero, name + QStringLiteral(" to 0"));
      zero->setMaximumWidth(28);
      grid->addWidget(zero, row, 4);
      connect(zero, &QPushButton::clicked, this, [this, k] {
        // Stored directly, without the range test: the rows that have this button run from -180 to
        // 180, so 0 is valid.
        ViewParameter(Current(), k) = 0.0f;
        AfterChange(k, 0.0f);
      });
    }
    auto fromSlider = [this, k](int position) {
      const ViewParameterControls& p = kParameters[k];
      // Inverse of the position computed in ShowParameter. For a rotation, 1000 positions cover
      // 360 degrees, so position 750 gives 270 - 180 = 90.
      SetViewParameter(k, position / (1000.0f / (p.maximum - p.minimum)) + p.minimum);
    };
    connect(slider, &QSlider::sliderMoved, this, fromSlider);
    connect(slider, &QSlider::sliderReleased, this, [slider, fromSlider] { fromSlider(slider->value()); });
    connect(edit, &QLineEdit::editingFinished, this, [this, k, edit] {
      // Cleared first, because UpdateFromBuffer leaves a modified edit alone and would otherwise
      // go on skipping this field.
      edit->setModified(false);
      // Copied before the value is set, as ShowParameter then overwrites the edit and the message
      // below needs what was typed.
      const QString text = edit->text();
      const auto showKept = [this, k] { ShowKeptParameter(k); };
      // The text the page shows for the stored value (after a refusal, say) is passed through.
      const std::optional<float> typed = TakeEditedFieldNumber(edit, KeptText(k));
      if (!typed) return;
      const ViewParameterControls& p = kParameters[k];
      // A rotation outside its range is not taken; the other parameters are held at its ends.
      if (rotation_ && !(*typed >= p.minimum && *typed <= p.maximum)) {
        // The condition is a negated "inside" test, so a NaN, which fails every comparison, would
        // be refused too.
        const std::string reason = FormatC("%s is within %s to %s degrees", p.caption,
                                           MessageNumberText(p.minimum).c_str(), MessageNumberText(p.maximum).c_str());
        RefuseFieldNumber(edit, reason.c_str(), showKept);
        return;
      }
      // Kept to tell whether the entry changed anything: typing 50 for a surface height already at
      // 40 is held at 40, so nothing changed.
      const float old = ViewParameter(Current(), k);
      SetViewParameter(k, *typed);
      SayFieldBounded(edit, text, *typed, p.minimum, p.maximum, p.caption, "", ViewParameter(Current(), k) != old);
    });
    auto step = [this, k](int delta) {
      // Steps from the stored value, not from the edit's text or the slider, so the slider's
      // coarser positions do not add up as errors.
      SetViewParameter(k, ViewParameter(Current(), k) + kParameters[k].step * delta);
    };
    spin->OnStep(this, step);
  }

  void AddScaleSwitches(QVBoxLayout* layout)
  {
    auto* form = new QGridLayout;
    type_ = Identified(new QComboBox(this), 135, QStringLiteral("Type"));
    type_->addItems({QStringLiteral("Surface"), QStringLiteral("Solid"), QStringLiteral("Mesh")});
    resolution_ = Identified(new QComboBox(this), 144, QStringLiteral("Resolution"));
    resolution_->addItems({QStringLiteral("Medium"), QStringLiteral("High")});
    form->addWidget(new QLabel(QStringLiteral("Type"), this), 0, 0);
    form->addWidget(type_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Resolution"), this), 1, 0);
    form->addWidget(resolution_, 1, 1);
    layout->addLayout(form);
    auto* checks = new QHBoxLayout;
    labels_ = Identified(new QCheckBox(QStringLiteral("Show Labels"), this), 149, QStringLiteral("Show Labels"));
    birdsView_ = Identified(new QCheckBox(QStringLiteral("Birdsview"), this), 117, QStringLiteral("Birdsview"));
    noSphere_ = Identified(new QCheckBox(QStringLiteral("No Sphere"), this), 156, QStringLiteral("No Sphere"));
    for (QCheckBox* c : {labels_, birdsView_, noSphere_}) checks->addWidget(c);
    layout->addLayout(checks);
    // activated comes from the operator's choice and not from setCurrentIndex, so a refresh does
    // not come back here. These two lists ask for no preview and wait only 100 ms, since a choice
    // is a single event, unlike a drag.
    connect(type_, &QComboBox::activated, this, [this](int i) {
      static constexpr int kModes[3] = {2, 1, 3};
      Current().view3d_draw_mode = kModes[std::clamp(i, 0, 2)];
      UpdateFromBuffer();
      timer_.start(100);
    });
    connect(resolution_, &QComboBox::activated, this, [this](int i) {
      Current().view3d_resolution = i == 1 ? 1 : 2;
      UpdateFromBuffer();
      timer_.start(100);
    });
    // The boxes take their state however it changes; UpdateFromBuffer sets them with signals blocked.
    connect(labels_, &QCheckBox::toggled, this, [this](bool on) {
      // Any nonzero value shows as ticked, but ticking the box writes 5.
      Current().view3d_draw_ax = on ? 5 : 0;
      Redraw3DView(g_currentBuffer, 0);
      UpdateFromBuffer();
      timer_.start(1000);
    });
    connect(birdsView_, &QCheckBox::toggled, this, [this](bool on) {
      Current().view3d_birds_view = on ? 1 : 0;
      Redraw3DView(g_currentBuffer, 0);
      timer_.start(1000);
    });
    connect(noSphere_, &QCheckBox::toggled, this, [this](bool on) {
      BufferRecord& r = Current();
      r.scale_mode = on ? (r.scale_mode | 2) : (r.scale_mode & ~2);
      UpdateFromBuffer();
      Redraw3DView(g_currentBuffer, 0);
      timer_.start(1000);
    });
  }

  // Unlike UpdateFromBuffer, this replaces the edit's text even while it is being typed in;
  // setText also clears the modified flag.
  void ShowParameter(int k, float value)
  {
    const ViewParameterControls& c = kParameters[k];
    char text[kValueTextSize];
    float shown = value;
    FormatValue(&shown, text);
    edits_[k]->setText(QString::fromLatin1(text));
    // Truncated to a whole position: 45 degrees gives 225 * 1000 / 360 = 625 exactly, but 1 degree
    // gives 502.7 and so 502. The edit is therefore filled from the value and not from the slider.
    const int position = static_cast<int>((value - c.minimum) * 1000 / (c.maximum - c.minimum));
    // While the handle is held down, setValue can emit sliderMoved, which would lead back into
    // SetViewParameter.
    const QSignalBlocker blocker(sliders_[k]);
    sliders_[k]->setValue(position);
    spins_[k]->position = position & 0xFFFF;
  }

  // A field whose text was not taken shows the stored value as every refresh of the page does.
  QString KeptText(int k)
  {
    // Uses the reading of the slider scale rather than FormatValue, so the text matches the one
    // TakeEditedFieldNumber has to recognise as untouched.
    const ViewParameterControls& c = kParameters[k];
    return QString::fromLatin1(
        SliderScaleReading(c.minimum, c.maximum, ViewParameter(Current(), k), 0, 0).text.c_str());
  }
  void ShowKeptParameter(int k) { edits_[k]->setText(KeptText(k)); }

  // The pause is over: the window shows the full picture.
  void FullRedraw()
  {
    timer_.stop();
    // The window may have gone during the pause. The buffer drawn is the one current now, which
    // need not be the one that was changed.
    if (!RegisteredWindow(WindowId::DataBuffers)) return;
    const int mode = Current().view3d_draw_mode;
    // Solid (1) and Surface (2) show the wait cursor; Mesh (3) is drawn without it.
    const bool wait = mode == 1 || mode == 2;
    if (wait) shell().SetWaitCursor(true);
    RedrawBufferWindow(g_currentBuffer, 0, 0);
    if (wait) shell().SetWaitCursor(false);
  }

  bool rotation_;
  QTimer timer_;
  QSlider* sliders_[10] = {};
  QLineEdit* edits_[10] = {};
  SpinButton* spins_[10] = {};
  QComboBox* type_ = nullptr;
  QComboBox* resolution_ = nullptr;
  QCheckBox* labels_ = nullptr;
  QCheckBox* birdsView_ = nullptr;
  QCheckBox* noSphere_ = nullptr;
};

// Null for an unknown or null caption, and also while the page does not exist; callers treat these
// alike and do nothing.
View3DPage* PageOf(const char* caption)
{
  if (!caption) return nullptr;
  if (std::strcmp(caption, kRotationCaption) == 0) return g_3dRotationPage;
  if (std::strcmp(caption, kScaleCaption) == 0) return g_3dScalePage;
  return nullptr;
}

}  // namespace

// The pages start outside the tabs, hidden, since a child of the sheet could otherwise appear on
// top of it. AddRenderingPage puts them in later.
void Build3DViewPages(QTabWidget* sheet)
{
  g_renderingSheet = sheet;
  g_3dRotationPage = new View3DPage(sheet, true);
  g_3dScalePage = new View3DPage(sheet, false);
  g_3dRotationPage->hide();
  g_3dScalePage->hide();
  RegisterWindow(WindowId::View3DPages, g_3dScalePage);
}

// Goes by tab text over the whole sheet, so it also answers for tabs that are not 3-D pages.
bool HasRenderingPage(const char* caption)
{
  if (!g_renderingSheet) return false;
  for (int i = 0; i < g_renderingSheet->count(); ++i)
    if (g_renderingSheet->tabText(i) == QString::fromLatin1(caption)) return true;
  return false;
}

// Adding a page that is already there, or an unknown one, does nothing.
void AddRenderingPage(const char* caption)
{
  View3DPage* page = PageOf(caption);
  if (!g_renderingSheet || !page || HasRenderingPage(caption)) return;
  // "3D Rotation" always comes before "3D Scale".
  int at = g_renderingSheet->count();
  // With "3D Scale" at index 2, the rotation page goes in at 2 and pushes it to 3. The scale page
  // is appended at the end, so the order holds whichever is added first.
  if (page == g_3dRotationPage && g_3dScalePage) {
    const int scale = g_renderingSheet->indexOf(g_3dScalePage);
    if (scale >= 0) at = scale;
  }
  g_renderingSheet->insertTab(at, page, QString::fromLatin1(caption));
  page->UpdateFromBuffer();
}

void RemoveRenderingPage(const char* caption)
{
  View3DPage* page = PageOf(caption);
  if (!g_renderingSheet || !page) return;
  const int at = g_renderingSheet->indexOf(page);
  // removeTab does not delete the widget, so the page keeps its controls and can be added again.
  if (at >= 0) g_renderingSheet->removeTab(at);
  page->hide();
}

// Refreshes both pages even when they are not among the tabs.
void Update3DViewPages()
{
  for (View3DPage* page : {g_3dRotationPage.data(), g_3dScalePage.data()})
    if (page) page->UpdateFromBuffer();
}

// Lets other code set a parameter just as the controls do, preview and pause included. Without the
// page, v is ignored and the stored value comes back; a k outside 0 to 9 gives 0.
float Set3DViewParameter(int k, float v)
{
  if (k < 0 || k > 9) return 0.0f;
  View3DPage* page = k >= 4 ? g_3dRotationPage : g_3dScalePage;
  return page ? page->SetViewParameter(k, v) : ViewParameter(Current(), k);
}

}  // namespace quorra
