/*
 * Builds the tool box page that marks areas of the image in yellow, measures them and changes the
 * samples beneath. The marks are pure yellow pixels in the screen picture: colour conversion and
 * text paint them, ComputeCoverage counts them and ProcessMarkedAreas hands a copy of the picture
 * to the sample processing. Tool clicks pass through OnToolClick, which shows a band, selects a
 * mouse tool or runs a step, and picked points come back through PickColor. The working buffer,
 * picked colour and picked value carry a pick over to the later steps. Typed numbers are read when
 * a step needs them.
 */
#include "analysis/ui/coverage_page.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "analysis/area_coverage.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "display/mouse_tool_state.h"
#include "display/sample_values.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"
#include "display/undo_files.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/ui/tool_band.h"
#include "platform/ui/value_field.h"
#include "platform/ui/wrapping_band.h"
#include "platform/wait_cursor.h"

namespace quorra {

namespace {

// The band names double as keys: adding tools, setting texts and showing a band all find it by
// this string, so the same one has to be used throughout.
const QString kModeBand = QStringLiteral("Coverage tools");
const QString kFftScopeBand = QStringLiteral("FFT Scope");
QString FilterBand(int n)
{
  return QStringLiteral("Filter%1").arg(n);
}

// The band each mode tool shows.
int BandOfMode(int mode)
{
  // Mode 105 has no case of its own and takes the default, band 4, as would an unknown mode. The
  // results are the numbers FilterBand() turns into band names, so 103 leads to "Filter3".
  switch (mode) {
    case 101:
      return 2;
    case 102:
      return 1;
    case 103:
      return 3;
    case 104:
      return 5;
    default:
      return 4;
  }
}

// How the picture renders pure yellow: a marked pixel has exactly this value.
QRgb MarkerColor()
{
  // The colour is found by drawing a yellow line on a small black image and reading back the pixel
  // where the line starts, so the later comparison uses a value that really came out of a painter.
  QImage probe(6, 6, QImage::Format_RGB32);
  probe.fill(Qt::black);
  {
    // The inner block ends the painter before the pixel is read.
    QPainter dc(&probe);
    dc.setPen(QPen(QColor(255, 255, 0), 1));
    dc.drawLine(0, 0, 5, 5);
  }
  return probe.pixel(0, 0);
}

int ValidBuffer(int buffer)
{
  // Clamps instead of refusing: -1 becomes 0 and MaxBuffers becomes MaxBuffers - 1. The result can
  // index the buffers, but "no buffer" turns into buffer 0.
  return buffer < 0 ? 0 : buffer >= MaxBuffers ? MaxBuffers - 1 : buffer;
}

// Scopes are numbered as the combo box entries plus one. With scope 3 the working buffer itself
// drops out when it is not on screen; with scope 2 it is a member of its own group. Scope 1 and
// any unknown number mean the working buffer alone.
bool InScope(int index, int working, int scope)
{
  const BufferRecord& r = BufferAt(index);
  switch (scope) {
    case 4:
      return true;
    case 3:
      return r.on_screen != 0;
    case 2:
      return r.Group_id == BufferAt(working).Group_id;
    default:
      return index == working;
  }
}

}  // namespace

// The bands come first, then their starting texts and connections, then the results area.
// SelectMode() has to be last, since it shows and hides bands and the picked-colour labels, which
// must exist by then.
CToolboxCoverage::CToolboxCoverage()
{
  m_bar = new ToolBandBar(this);
  ToolBandBar& b = *m_bar;
  // Each band stands on a row of its own and wraps where the page is too narrow for it.
  auto band = [&](const QString& name) { b.AddWrappingRow(name, name); };
  band(kModeBand);
  b.AddTool(kModeBand, 101, QStringLiteral("Outline"), ToolKind::Button,
            QStringLiteral("Outline area and determine coverage"));
  b.AddTool(kModeBand, 102, QStringLiteral("Indent"), ToolKind::Button,
            QStringLiteral("Measure surface area of indent or bump"));
  b.AddTool(kModeBand, 103, QStringLiteral("Pick"), ToolKind::Button,
            QStringLiteral("Pick elevation (color, graylevel) on image and measure area"));
  b.AddTool(kModeBand, 104, QStringLiteral("Text"), ToolKind::Button,
            QStringLiteral("Place text for embossing into surface"));
  b.AddTool(kModeBand, 105, QStringLiteral("Process"), ToolKind::Button, QStringLiteral("Process marked areas"));
  band(FilterBand(1));
  b.AddTool(FilterBand(1), 301, QStringLiteral("Indent"), ToolKind::Button,
            QStringLiteral("Measure indent or bump. Click inside area of interest."));
  b.AddTool(FilterBand(1), 303, QStringLiteral("Edge Height"), ToolKind::Text,
            QStringLiteral("Height of edge surrounding indent or bump"));
  b.AddTool(FilterBand(1), 304, QStringLiteral("Edge Unit"), ToolKind::Text);
  band(FilterBand(2));
  b.AddTool(FilterBand(2), 201, QStringLiteral("Circle"), ToolKind::Button, QStringLiteral("Outline circular area"));
  b.AddTool(FilterBand(2), 202, QStringLiteral("Rectangle"), ToolKind::Button,
            QStringLiteral("Outline rectangular area"));
  b.AddTool(FilterBand(2), 203, QStringLiteral("Freehand"), ToolKind::Button, QStringLiteral("Outline area freehand"));
  b.AddTool(FilterBand(2), 204, QStringLiteral("Fill"), ToolKind::Button,
            QStringLiteral("Click inside or outside of outlined area on image to fill"));
  band(FilterBand(3));
  b.AddTool(FilterBand(3), 402, QStringLiteral("Color Value"), ToolKind::Text,
            QStringLiteral("Value of color in image Z units"));
  b.AddTool(FilterBand(3), 403, QStringLiteral("Color Unit"), ToolKind::Text);
  m_colorCondition = new QComboBox;
  m_colorCondition->setAccessibleName(QStringLiteral("Color Instructions"));
  m_colorCondition->setToolTip(QStringLiteral("Condition under which colors are converted"));
  // The position in this list is the condition number ConvertColors() tests, so the order must
  // stay. The last text is split in two literals because a hex escape takes all hex digits that
  // follow: in one literal the 2 would become part of the escape. The byte B1 is the plus-minus
  // sign in Latin-1.
  m_colorCondition->addItems({QStringLiteral("selected color"), QStringLiteral("colors >="), QStringLiteral("colors <"),
                              QString::fromLatin1("selected \xB1"
                                                  "2%")});
  b.Wrapping(FilterBand(3))->AddWidgetTool(m_colorCondition);
  b.AddTool(FilterBand(3), 405, QStringLiteral("Start Processing"), ToolKind::Button,
            QStringLiteral("Convert all colors which meet the conditons."));
  band(FilterBand(4));
  m_processScope = new QComboBox;
  m_processScope->setAccessibleName(QStringLiteral("Process Scope"));
  m_processScope->setToolTip(QStringLiteral("Scope (buffers) on whcih operation is performed"));
  // Position plus one is the scope number given to BackupForUndo() and InScope(): Buffer 1, Group
  // 2, Window 3, All 4.
  m_processScope->addItems(
      {QStringLiteral("Buffer"), QStringLiteral("Group"), QStringLiteral("Window"), QStringLiteral("All")});
  b.Wrapping(FilterBand(4))->AddWidgetTool(m_processScope);
  m_operation = new QComboBox;
  m_operation->setAccessibleName(QStringLiteral("Operation"));
  m_operation->setToolTip(QStringLiteral("Operation to be performed with yellow marked areas"));
  // The position is cast straight to MarkedOperation, so entries must stay in the order of that
  // enumeration.
  m_operation->addItems({QStringLiteral("Shift"), QStringLiteral("Remove"), QStringLiteral("Equalize"),
                         QStringLiteral("Fill in data"), QStringLiteral("Fill in color")});
  b.Wrapping(FilterBand(4))->AddWidgetTool(m_operation);
  b.AddTool(FilterBand(4), 503, QStringLiteral("Start Processing"), ToolKind::Button,
            QStringLiteral("Process all yellow marked areas on image"));
  b.AddTool(FilterBand(4), 504, QStringLiteral("Shift amount"), ToolKind::Text,
            QStringLiteral("Amount the yellow areas are shifted"));
  b.AddTool(FilterBand(4), 505, QStringLiteral("Shit label"), ToolKind::Text);
  b.AddTool(FilterBand(4), 20012, QStringLiteral("Undo"), ToolKind::Button, QStringLiteral("Undo"));
  band(FilterBand(5));
  b.AddTool(FilterBand(5), 601, QStringLiteral("Font"), ToolKind::Button,
            QStringLiteral("Select font for marker text"));
  b.AddTool(FilterBand(5), 602, QStringLiteral("Text"), ToolKind::Text,
            QStringLiteral("Enter text which then can be placed on image"));
  b.AddTool(FilterBand(5), 603, QStringLiteral("Place"), ToolKind::Button,
            QStringLiteral("Click where you want text to appear on image"));
  // The scope tools the bar keeps beside the FFT page's: they act on nothing here and no mode
  // shows their band.
  band(kFftScopeBand);
  b.AddTool(kFftScopeBand, 330, QStringLiteral("Group"), ToolKind::Button, QStringLiteral("Apply filter to group"));
  b.AddTool(kFftScopeBand, 331, QStringLiteral("Window"), ToolKind::Button,
            QStringLiteral("Appy filter to all buffers in window"));
  b.AddTool(kFftScopeBand, 332, QStringLiteral("All"), ToolKind::Button, QStringLiteral("Apply filter to all buffers"));
  b.AddTool(kFftScopeBand, 312, QStringLiteral("Group"), ToolKind::Button, QStringLiteral("Apply same filter to :"));
  if (QWidget* t = b.Wrapping(kFftScopeBand)) t->setVisible(false);
  b.SetText(FilterBand(4), 504, QStringLiteral("1.0"));
  // Stands only until UpdateTools() writes the unit of the current buffer.
  b.SetText(FilterBand(4), 505, QStringLiteral("nm"));
  b.SetText(FilterBand(1), 303, QStringLiteral("0.1"));
  // Only the id is passed on and the band name is dropped, so tool ids must be unique across all
  // bands of this page.
  connect(&b, &ToolBandBar::ToolClick, this, [this](int id, const QString&, const QString&) { OnToolClick(id); });
  // Qt reports index -1 when nothing is selected; the stored scope then stays as it was. Otherwise
  // index 1 is stored as 2.0, and UpdateTools() subtracts the one again.
  connect(m_processScope, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (index >= 0) m_processScopeValue = float(index + 1);
  });
  // The amount field is open for entry only with Shift, the first operation.
  connect(m_operation, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int index) { m_bar->SetEnabled(FilterBand(4), 504, index == 0); });

  auto* central = new QWidget;
  auto* grid = new QGridLayout(central);
  auto* box = new QGroupBox(QStringLiteral("Areal Coverage : Yellow Area(s)"));
  auto* results = new QGridLayout(box);
  // These ids are keys of m_results and separate from the tool ids: 330 is also a tool in the FFT
  // scope band. Labels and tips are read as Latin-1, where the byte B2 is the superscript two.
  const struct {
    int id;
    const char* label;
    const char* tip;
  } edits[] = {{310, "#Data Points", "Nr of data points in marked areas."},
               {308, "%", "Percentage of marked areas relative to entire image."},
               {309, "nm\xB2", "Coverage of marked areas in nm."},
               {330, "<- Red Outline", "Nr of data points in outline of marked area."}};
  int row = 0;
  for (const auto& e : edits) {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setObjectName(QString::number(e.id));
    edit->setAccessibleName(QString::fromLatin1(e.label));
    edit->setToolTip(QString::fromLatin1(e.tip));
    results->addWidget(edit, row, 0);
    results->addWidget(new QLabel(QString::fromLatin1(e.label)), row, 1);
    m_results[e.id] = edit;
    ++row;
  }
  m_outlineScan = new QCheckBox(QStringLiteral("enable outline scan"));
  m_outlineScan->setToolTip(QStringLiteral("Draws and calculates outline of marked areas."));
  results->addWidget(m_outlineScan, row++, 0, 1, 2);
  auto* clearAll = new QPushButton(QStringLiteral("Clear All"));
  clearAll->setToolTip(QStringLiteral("Remove all yellow markers from screen and clear results."));
  connect(clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
  results->addWidget(clearAll, row++, 0, 1, 2);
  grid->addWidget(box, 0, 0, 1, 2);
  m_pickedLabel = new QLabel(QStringLiteral("Picked Color"));
  m_swatch = new QLabel;
  m_swatch->setAccessibleName(QStringLiteral("Picked Color"));
  m_swatch->setFixedSize(40, 20);
  // Without this the label would not paint its background, and the palette colour UpdateTools()
  // sets would not be seen.
  m_swatch->setAutoFillBackground(true);
  grid->addWidget(m_pickedLabel, 1, 0);
  grid->addWidget(m_swatch, 1, 1);
  grid->setRowStretch(2, 1);
  b.AddBelowRows(central);
  SelectMode(101);
}

void CToolboxCoverage::SetResult(int control, const QString& text)
{
  if (QLineEdit* e = m_results[control]) e->setText(text);
}

QString CToolboxCoverage::ResultText(int control) const
{
  // An unknown id gives an empty text. The lookup uses find because operator[] would insert an
  // entry, which a const method cannot do.
  const auto it = m_results.find(control);
  return it == m_results.end() ? QString() : it->second->text();
}

// Shows the one band that belongs to the mode and hides the other four: mode 105 leaves band 4. It
// does not touch the mouse tool, and the pressed state of the mode buttons follows only with the
// next UpdateTools().
void CToolboxCoverage::SelectMode(int mode)
{
  m_mode = mode;
  for (int n = 1; n <= 5; ++n)
    if (QWidget* t = m_bar->Wrapping(FilterBand(n))) t->setVisible(n == BandOfMode(mode));
  // The picked colour matters both when picking and when processing, so the swatch is shown in
  // these two modes.
  const bool swatch = mode == 103 || mode == 105;
  m_pickedLabel->setVisible(swatch);
  m_swatch->setVisible(swatch);
}

void CToolboxCoverage::SelectPageMouseTool(int tool, const char* prompt)
{
  display().SelectMouseTool(tool, prompt);
}

void CToolboxCoverage::ClickTool(int id)
{
  OnToolClick(id);
}

// The ids of this page and those of the mouse tools are separate numberings that overlap: 301 here
// is the Indent button, which selects mouse tool 1546, while mouse tool 301 draws the circle of
// button 201. The refresh after the switch runs for unknown ids too.
void CToolboxCoverage::OnToolClick(int id)
{
  switch (id) {
    case 101:
    case 102:
    case 104:
    case 105:
      SelectMode(id);
      break;
    // Unlike the other modes, this one arms its mouse tool at once, as the pick is the first step.
    case 103:
      SelectMode(id);
      SelectPageMouseTool(317, "Pick color on image");
      break;
    case 201:
      SelectPageMouseTool(301, "Click center, draw circle");
      break;
    case 202:
      SelectPageMouseTool(300, "Click corner, frame area");
      break;
    case 203:
      SelectPageMouseTool(302, "Click, hold left mouse button to outline area");
      break;
    case 204:
      SelectPageMouseTool(303, "Click inside area(s)");
      break;
    case 301:
      // The working buffer moves to the current one even if the warning then keeps the mouse tool
      // from being selected.
      m_workingBuffer = ValidBuffer(g_currentBuffer);
      if (BufferAt(m_workingBuffer).drawmode != 0)
        ShowWarning(nullptr, "Please switch to RAW display first");
      else
        SelectPageMouseTool(1546, "Click inside area of interest");
      break;
    case 405:
      ConvertColors();
      break;
    case 503:
      ProcessMarkedAreas();
      break;
    case 601: {
      bool ok = false;
      // When the dialog is cancelled the old font stays, but the prompt is cleared either way.
      const QFont font = QFontDialog::getFont(&ok, m_textFont, this);
      if (ok) m_textFont = font;
      display().SetPromptText(" ");
      break;
    }
    case 603:
      SelectPageMouseTool(306, "Click on image to place text");
      break;
    case 20012:
      OnUndo();
      break;
    default:
      break;
  }
  UpdateTools();
}

// Takes the number typed in a field, or falls back on the last accepted one. The kept number and
// its text change together and only on success: with 0.1 kept, an entry that gives no number
// leaves both alone and 0.1 is returned. The callback lets the field show the kept text again.
float CToolboxCoverage::TakeNumber(const QString& band, int id, float& kept, QString& keptText)
{
  const std::optional<float> typed =
      TakeFieldNumber(m_bar->TextBox(band, id), [&] { m_bar->SetText(band, id, keptText); });
  if (typed) {
    kept = *typed;
    keptText = m_bar->Text(band, id);
  }
  return kept;
}

// Works like TakeNumber(), with a range test before the entry is kept, so m_amount and
// m_amountText stay a matching pair. A refused entry leaves the previous amount in force for the
// caller.
void CToolboxCoverage::TakeShiftAmount(const BufferRecord& working)
{
  QLineEdit* box = m_bar->TextBox(FilterBand(4), 504);
  const auto showKept = [this] { m_bar->SetText(FilterBand(4), 504, m_amountText); };
  const std::optional<float> typed = TakeFieldNumber(box, showKept);
  if (!typed) return;
  // An amount whose code a 32-bit number cannot hold would shift by whatever the code was cut to.
  const int32_t code = ValueToRaw(working, *typed);
  // Both ends of the 32-bit range are taken as "did not fit", so an amount whose code is exactly
  // one of them is refused as well.
  if (code == INT32_MAX || code == INT32_MIN) {
    RefuseFieldNumber(box, "a shift is less than 2147483648 codes either way", showKept);
    return;
  }
  m_amount = *typed;
  m_amountText = m_bar->Text(FilterBand(4), 504);
}

float CToolboxCoverage::GetTolerance()
{
  return TakeNumber(FilterBand(1), 303, m_tolerance, m_toleranceText);
}

void CToolboxCoverage::SetWorkingBuffer(int buffer)
{
  m_workingBuffer = ValidBuffer(buffer);
}

// Counts marks in the picture, within the buffer's tile, and not in the samples; the sample counts
// and lengths of the record are passed along for the results. An index out of range is refused
// here, where SetWorkingBuffer() would clamp it.
void CToolboxCoverage::ComputeCoverage(int buffer, bool showResults)
{
  if (buffer < 0 || buffer >= MaxBuffers) return;
  const BufferRecord& r = BufferAt(buffer);
  const TileRect tile = GetPictureArea(buffer);
  const QRgb marker = MarkerColor();
  WaitCursor wait;
  const bool outline = m_outlineScan->isChecked();
  CoverageResult result;
  DrawOnPicture([&](QImage& picture) {
    // Qualified because the bare name would find this member function. The result is captured by
    // reference and read once DrawOnPicture has returned.
    result = quorra::ComputeCoverage(picture, tile, marker, r.samples_x, r.samples_y, r.length_x, r.length_y, outline);
  });
  // The outline count is refreshed even when the caller wants no results shown; the return below
  // holds back only the other three.
  SetResult(330, outline ? QString::fromLatin1(FormatC("%0.0f", result.outline).c_str()) : QStringLiteral("-"));
  if (!showResults) return;
  if (!result.measured) {
    for (int id : {310, 308, 309}) SetResult(id, QStringLiteral("-"));
    return;
  }
  SetResult(310, QString::fromLatin1(FormatC("%0.0f", result.marked).c_str()));
  SetResult(308, QString::fromLatin1(FormatC("%0.2f", result.percent).c_str()));
  SetResult(309, QString::fromLatin1(FormatC("%0.2f", result.areaNm2).c_str()));
}

// Shows results worked out elsewhere, without counting anything here. The outline field keeps its
// text, as an area grown from a seed brings no outline count.
void CToolboxCoverage::ShowAreaResults(bool tooLarge, long long count, double percent, double areaNm2)
{
  if (tooLarge) {
    for (int id : {310, 308, 309}) SetResult(id, QStringLiteral("-"));
    return;
  }
  // The count is narrowed to int to match the %i of the format.
  SetResult(310, QString::fromLatin1(FormatC("%i", int(count)).c_str()));
  SetResult(308, QString::fromLatin1(FormatC("%0.2f", percent).c_str()));
  SetResult(309, QString::fromLatin1(FormatC("%0.2f", areaNm2).c_str()));
}

void CToolboxCoverage::OnClearAll()
{
  // The marks are painted on the picture, so redrawing it is what removes them; the samples are
  // not involved.
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  display().SetPromptText(" ");
  for (int id : {310, 308, 309}) SetResult(id, QStringLiteral("-"));
}

// Receives the clicked point for two mouse tools: 306 places the text, 317 picks, and others are
// ignored. A pick settles the buffer first, then the pixel colour, then the sample value below the
// point, and last the text for the colour field.
void CToolboxCoverage::PickColor(int mouseTool, int x, int y)
{
  if (mouseTool == 306) {
    PlaceText(x, y);
    return;
  }
  if (mouseTool != 317) return;
  // A click that hits no tile falls back on the current buffer.
  const int hit = TileAtPoint(x, y).buffer;
  m_workingBuffer = ValidBuffer(hit >= 0 ? hit : g_currentBuffer);
  DrawOnPicture([&](QImage& picture) {
    // Reading a pixel outside the image is not valid in Qt; for such a point the colour of the
    // previous pick stays.
    if (picture.rect().contains(x, y)) m_pickedColor = picture.pixel(x, y);
  });
  const BufferRecord& r = BufferAt(m_workingBuffer);
  const TileRect t = GetPictureArea(m_workingBuffer);
  // Points on the tile's border are left out, and zero sizes are ruled out before the divisions
  // below. Outside the tile, or without samples, the earlier picked value remains.
  if (x > t.x && x < t.x + t.width && y > t.bottom - t.height && y < t.bottom && r.samples && t.width > 0 &&
      t.height > 0) {
    // Row 0 lies at the bottom of the tile, so rows count upwards from it. For 512 x 512 samples
    // in a 256 x 256 tile with left edge 100 and bottom 400, the point (164, 336) gives column 64
    // * 512 / 256 = 128 and row 64 * 512 / 256 = 128.
    const int column = int(double(x - t.x) * r.samples_x / t.width);
    const int row = int(double(t.bottom - y) * r.samples_y / t.height);
    // Bipolar data has its zero at code 32768, so code 33000 is kept as 232. The index is built in
    // size_t to keep the product of row and width from overflowing an int.
    if (column < r.samples_x && row < r.samples_y)
      m_pickedValue = int(r.samples[size_t(row) * size_t(r.samples_x) + size_t(column)]) -
                      (IsBipolarData(m_workingBuffer) ? 32768 : 0);
  }
  const int index = FindColorIndex(m_pickedColor);
  QString text = QStringLiteral("<<>>");
  // Only indices 2 to 242 are turned into a value; for others the field shows the "<<>>" text.
  if (index >= 2 && index <= 242) {
    const bool height = IsHeightData(r) != 0;
    const double scale = height ? double(r.z_unit_factor) : 1.0;
    const double low = r.co_window_lo * scale, high = r.co_window_hi * scale;
    // The index becomes a share of the display window. With codes 1000 to 3400, no height data and
    // index 120, this is 2400 * 120 / 240 = 1200, plus the low end 2200. Heights do not get the
    // low end added and so count from the bottom of the window.
    double value = (high - low) * index / 240.0;
    if (!height) value += low;
    text = QString::fromLatin1(FormatC("%0.2f", value).c_str());
  }
  m_bar->SetText(FilterBand(3), 402, text);
  UpdateTools();
}

void CToolboxCoverage::PlaceText(int x, int y)
{
  // The text is cut to 255 Latin-1 characters; characters outside that set do not survive the
  // conversion.
  const QByteArray text = m_bar->Text(FilterBand(5), 602).toLatin1().left(255);
  // Only pure-yellow pixels count as marked: the text is drawn without smoothing, so none of its
  // pixels is a blend of yellow and the image.
  QFont font = m_textFont;
  font.setStyleStrategy(QFont::NoAntialias);
  PaintScreenBitmap([&](QPainter& dc) {
    dc.setRenderHint(QPainter::TextAntialiasing, false);
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setFont(font);
    dc.setPen(QColor(255, 255, 0));
    // Qt places text by its baseline. Adding the ascent puts the top of the line at the clicked
    // point: with an ascent of 12, a click at y = 100 draws on baseline 112.
    dc.drawText(QPoint(x, y + dc.fontMetrics().ascent()), QString::fromLatin1(text));
  });
}

// Paints yellow over tile pixels whose colour index meets the chosen condition, then measures the
// result. Only the picture changes; samples are altered later, by ProcessMarkedAreas().
void CToolboxCoverage::ConvertColors()
{
  m_workingBuffer = ValidBuffer(g_currentBuffer);
  WaitCursor wait;
  const TileRect t = GetPictureArea(m_workingBuffer);
  const int picked = FindColorIndex(m_pickedColor);
  const int condition = m_colorCondition->currentIndex();
  const QRgb yellow = qRgb(255, 255, 0);
  DrawOnPicture([&](QImage& picture) {
    // Both loops start one pixel inside the tile and stop before its far edge, leaving the border
    // unpainted so that it is not turned into marks.
    for (int y = t.top + 1; y < t.bottom; ++y)
      for (int x = t.x + 1; x < t.right; ++x) {
        if (!picture.rect().contains(x, y)) continue;
        int i = FindColorIndex(picture.pixel(x, y));
        // Pixels whose colour is not in the range 2 to 242 count as the top index. With 120 picked
        // they are converted by "colors >=" but not by "colors <".
        if (i < 2 || i > 242) i = 242;
        // With index 120 picked, the last condition takes 111 to 129, as both limits are
        // exclusive.
        const bool convert = condition == 0   ? i == picked
                             : condition == 1 ? i >= picked
                             : condition == 2 ? i < picked
                                              : picked - 10 < i && i < picked + 10;
        if (convert) picture.setPixel(x, y, yellow);
      }
  });
  // Counting has to wait until the pixels are painted, as it reads them from the picture.
  ComputeCoverage(m_workingBuffer, true);
}

void CToolboxCoverage::ProcessMarkedAreas()
{
  const int index = m_processScope->currentIndex();
  // With no scope selected the method ends before anything is backed up or changed.
  if (index < 0) return;
  const int scope = index + 1;
  m_processScopeValue = float(scope);
  // The backup has to come before the samples change, and it covers the same scope as the loop
  // below.
  BackupForUndo(g_currentBuffer, scope);
  // With nothing selected the index is -1, which is raised to 0, the first operation.
  const MarkedOperation operation = MarkedOperation(std::max(m_operation->currentIndex(), 0));
  const int working = m_workingBuffer = ValidBuffer(g_currentBuffer);
  WaitCursor wait;
  const TileRect tile = GetPictureArea(working);
  const QRgb marker = MarkerColor();
  const BufferRecord& w = BufferAt(working);
  // The working record is needed because the code of an amount depends on the buffer's units. If
  // the entry is refused, the last accepted amount is used.
  TakeShiftAmount(w);
  // The samples change in 16-bit arithmetic: a shift counts modulo 65536 codes.
  const int64_t shiftCodes = int64_t(ValueToRaw(w, m_amount)) - (IsBipolarData(working) ? 32768 : 0);
  // For bipolar data the zero offset is taken off first, so code 32868 means a shift of 100. The
  // remainder keeps the sign: 70000 becomes 4464 and -70000 becomes -4464, each the same step in
  // 16-bit arithmetic. The subtraction is done in 64 bits because it could leave the 32-bit range.
  const auto shift = static_cast<int32_t>(shiftCodes % 65536);
  // A deep copy, so that all buffers in scope are processed against the same marks.
  QImage picture;
  DrawOnPicture([&](QImage& image) { picture = image.copy(); });
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferRecord& r = BufferAt(b);
    // Buffers without valid samples are passed over. The others are all matched with the tile of
    // the working buffer, so marks made there apply across the whole scope.
    if (LoadValidCount(r) <= 0 || !InScope(b, working, scope)) continue;
    // The bipolar flag is taken from the buffer being changed, while the shift was worked out once
    // from the working buffer.
    ProcessMarkedSamples(r, picture, tile, marker, operation, IsBipolarData(b) != 0, shift, m_pickedValue);
    r.process_state = 15;
  }
  wait.Restore();
  RedrawBufferWindow(working, 0, scope != 1 ? 1 : 0);
  display().SetPromptText(" ");
}

// Brings the controls in line with the page's state, the current buffer and the selected mouse
// tool. A hidden page is skipped and catches up at the next call while it is visible.
void CToolboxCoverage::UpdateTools()
{
  if (!isVisible()) return;
  QPalette palette = m_swatch->palette();
  palette.setColor(QPalette::Window, QColor(m_pickedColor));
  m_swatch->setPalette(palette);
  const int current = ValidBuffer(g_currentBuffer);
  // The unit call needs a place for the factor too, but only the text is used here.
  float one = 1.0f;
  char unit[16] = {};
  GetBufferUnitsByIndex(current, one, unit);
  const QString unitText = QString::fromLatin1(unit);
  {
    // Signals are blocked so that setting the index here does not run the handler that writes
    // m_processScopeValue.
    const QSignalBlocker quiet(m_processScope);
    m_processScope->setCurrentIndex(int(m_processScopeValue) - 1);
  }
  m_bar->SetText(FilterBand(4), 505, unitText);
  m_bar->SetText(FilterBand(3), 403, unitText);
  m_bar->SetEnabled(FilterBand(4), 20012, g_undoCount > 0);
  // The byte C5 is the ångström letter in Latin-1: for height data the edge height is labelled
  // with it, whatever unit the other two fields show.
  m_bar->SetText(FilterBand(1), 304, IsHeightData(BufferAt(current)) ? QString::fromLatin1("\xC5") : unitText);
  for (int mode = 101; mode <= 105; ++mode) m_bar->SetChecked(kModeBand, mode, mode == m_mode);
  const int tool = display().CurrentMouseTool();
  // Pairs each button with its mouse tool. The pressed state comes from the tool the display
  // reports, not from the last click, so choosing a tool elsewhere releases these buttons at the
  // next refresh.
  const struct {
    int band, id, mouseTool;
  } pressed[] = {{2, 201, 301}, {2, 202, 300}, {2, 203, 302}, {2, 204, 303}, {5, 603, 306}, {1, 301, 1546}};
  for (const auto& p : pressed) m_bar->SetChecked(FilterBand(p.band), p.id, tool == p.mouseTool);
}

}  // namespace quorra
