/*
 * Builds a modal editor over the single shared copy g_editProfile and keeps that copy and the
 * widgets in step. Input widgets are registered in m_fields under numeric ids, and filling,
 * reading and ticking find them by id. FillFields goes from copy to widgets, ReadFields the other
 * way before a save, while number fields and two of the code fields enter the copy as soon as they
 * are left. EditPageProfile loads the copy before it constructs the dialog; afterwards the page
 * takes its name from the copy and its profile from disk.
 */
#include "spectroscopy/ui/profile_editor_dlg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "app/enable_all_windows.h"
#include "app/services.h"
#include "app/ui/image_printing.h"
#include "app/ui/print_helpers.h"
#include "data/preference_sets.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/text_helpers.h"
#include "platform/ui/fitting_scroll.h"
#include "platform/ui/value_field.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/profile_editor.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_profile.h"

namespace quorra {
namespace {

// Text passes between the profile's bytes and Qt as Latin-1, here and by toLatin1 in ReadFields.
// The superscript two in kDisplayModes is the single byte B2, which would not be valid on its own
// as UTF-8.
QString EditorText(const std::string& text)
{
  return QString::fromLatin1(text.c_str());
}
QString EditorText(const char* text)
{
  return QString::fromLatin1(text);
}

const char* const kColumnCaptions[kProfileControls] = {"Time axis",     "1st Output",     "label for sweep field [2]",
                                                       "Y axis  INPUT", "X axis DISPLAY", "2nd  Output",
                                                       "2nd  Input",    "3rd  Input",     "3rd Output"};

// Control ids of each control's fields; c is the control's column.
int LabelId(int c)
{
  // The id blocks leave room for nine columns: LabelId(8) is 2109 and MinId(0) is 2110. A tenth
  // column would give two widgets one id, and m_fields would keep just the later one.
  return 2101 + c;
}
int MinId(int c)
{
  return 2110 + c;
}
int MaxId(int c)
{
  return 2120 + c;
}
int ModeId(int c)
{
  return 2130 + c;
}
int UnitId(int c)
{
  return 2140 + c;
}
int MaxOutputId(int c)
{
  return 2150 + c;
}
int CodeId(int c)
{
  return 270 + c;
}
// Unlike the blocks above, these ids do not run with the column: column 4 has 1015 and column 8
// has 1012, so they must be looked up by index.
constexpr int kGainDependentIds[kProfileControls] = {1007, 1008, 1009, 1010, 1015, 1011, 1013, 1014, 1012};

// The outputs that carry fix, sweep and formula settings, and their ids.
struct OutputIds {
  // control is the index into the profile's arrays, and a corvan2 of 0 means that the output has
  // no such box. firstFormula starts five consecutive radio button ids, one for each formula kind:
  // for the first output 1068 to 1072, with the factor field next at 1073.
  int control, corvan2, fix, sweep, firstFormula, factor;
};
constexpr OutputIds kOutputs[3] = {
    {1, 0, 2161, 2171, 1068, 1073}, {5, 1902, 2165, 2175, 1074, 1079}, {8, 1903, 2168, 2178, 2180, 2190}};

const char* const kDisplayModes[10] = {"y vs x",         "dy/dx  vs x",    "dlny/dlnx  vs x",     "(dy/dx)/(y/x) vs x",
                                       "(dy/dx)/y vs x", "(dy/dx)/x vs x", "d\xB2y/dx\xB2  vs x", "y/x vs x ",
                                       "dlny/dx",        "(dlny/dx)\xB2"};
constexpr int kOptionIds[kProfileOptions] = {156, 157, 158, 159, 160, 161, 162, 164, 1735, 1755, 1736, 1929};
const char* const kOptionCaptions[kProfileOptions] = {
    "Smooth_output", "Average Input", "Servo On/OFF",    "Sweep Z",
    "Toggle",        "Loop",          "Up/down",         "Simultaneous Y instead X scale",
    "Active Cursor", "Zero Subtract", "Pre sweep delay", "allow log in all modes"};
constexpr int kDigitalIds[4] = {1096, 1097, 1098, 1099};

// A number field of the profile copy: a float, or a whole number for the modes, and how the
// dialog shows it.
struct NumberField {
  int id;
  // Exactly one of value and whole is set, and TakeNumberField tells the two kinds apart by
  // whether whole is null. Both point into the profile given to NumberFields, so an entry is good
  // only while that profile lives.
  float* value;
  int32_t* whole;
  const char* format;
};

std::vector<NumberField> NumberFields(SpectroscopyProfile& p)
{
  std::vector<NumberField> fields;
  for (int c = 0; c < kProfileControls; ++c) {
    if (c == 2) continue;  // the sweep field has only its label
    fields.push_back({MinId(c), &p.minimum[c], nullptr, "%1.1f"});
    fields.push_back({MaxId(c), &p.maximum[c], nullptr, "%1.1f"});
    fields.push_back({ModeId(c), nullptr, &p.modes[c], "%d"});
    fields.push_back({MaxOutputId(c), &p.maxOutput[c], nullptr, "%1.1f"});
  }
  for (const OutputIds& o : kOutputs) fields.push_back({o.factor, &p.formulaFactor[o.control], nullptr, "%1.4f"});
  return fields;
}

// Only one editor window at a time serves every viewer.
QPointer<CEditProfileDlg> g_openEditor;

// The description file is rich text; its words are shown without the formatting commands.
QString PlainTextOfRtf(const QByteArray& rtf)
{
  if (!rtf.startsWith("{\\rtf")) return QString::fromLatin1(rtf);
  QString text;
  // depth counts the open braces, and skipDepth holds the depth of a group to be left out, -1 when
  // there is none.
  int depth = 0, skipDepth = -1;
  for (qsizetype i = 0; i < rtf.size(); ++i) {
    const char ch = rtf[i];
    if (ch == '{') {
      ++depth;
      // A group marked this way is one that a reader may ignore when it does not know it; its text
      // is dropped until the brace at the same depth closes it.
      if (rtf.mid(i + 1, 2) == "\\*") skipDepth = depth;
    } else if (ch == '}') {
      if (depth == skipDepth) skipDepth = -1;
      --depth;
    } else if (ch == '\\') {
      // A command is its letters, an optional number and one space that belongs to it. For "\fs20
      // Text" word is "fs", the digits and the space are passed over, and j ends at the T, where
      // the loop goes on.
      qsizetype j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const QByteArray word = rtf.mid(i + 1, j - i - 1);
      while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-')) ++j;
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      // No letters means an escaped character: "\{" puts a brace into the text, and stepping past
      // it keeps it from being counted as the start of a group.
      if (word.isEmpty() && j < rtf.size()) {
        if (skipDepth < 0 && rtf[j] != '\'') text += QChar::fromLatin1(rtf[j]);
        ++j;
      }
      if ((word == "par" || word == "line") && skipDepth < 0) text += '\n';
      i = j - 1;
    } else if (skipDepth < 0 && depth <= 1 && ch != '\r' && ch != '\n') {
      // Ordinary characters count at the outermost level only, which leaves out inner groups such
      // as the font table. Line ends in the file are not part of the text; "\par" and "\line" make
      // the breaks.
      text += QChar::fromLatin1(ch);
    }
  }
  return text;
}

}  // namespace

CEditProfileDlg::CEditProfileDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("EDIT PROFILE"));
  setObjectName(QStringLiteral("CEditProfileDlg"));
  // Both paths are fixed now, because ReadFields will write the typed name over g_editProfile.name
  // and OnSaveAndExit has to tell the opened profile from another one.
  m_openedProfile = EditedProfileFile(g_editProfile.name);
  m_openedSettings = EditedSettingsFile(g_editProfile.name);
  auto* outer = new QVBoxLayout(this);
  auto* menuBar = new QMenuBar(this);
  QMenu* edit = menuBar->addMenu(QStringLiteral("Edit"));
  edit->addAction(QStringLiteral("Print..."), this, [this] { OnPrint(); });
  edit->addAction(QStringLiteral("Copy"), this, [this] { OnCopy(); });
  outer->setMenuBar(menuBar);

  // The fields and the description scroll where the screen is lower than the dialog (1366 x 768);
  // "Save As.." and the buttons stay in sight under them.
  auto* scroll = new FittingScroll(this);
  auto* body = new QWidget(scroll);
  auto* fields = new QVBoxLayout(body);
  fields->setContentsMargins(0, 0, 0, 0);
  auto* columns = new QGridLayout;
  columns->setHorizontalSpacing(4);
  // AddEdit and AddCheck make their widgets children of the dialog. Adding the filled grid to the
  // body's layout hands them over to the body, which is what lets them scroll.
  BuildColumns(columns);
  fields->addLayout(columns);
  auto* options = new QGridLayout;
  BuildOptions(options);
  fields->addLayout(options);

  m_description = new QTextEdit(this);
  m_description->setObjectName(QStringLiteral("1900"));
  m_description->setReadOnly(true);
  m_description->setAccessibleName(QStringLiteral("Description of the profile fields"));
  m_description->setMinimumHeight(80);
  fields->addWidget(m_description, 1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  m_fields[1900] = m_description;
  QFile description(EditorText(std::string(g_programFolder) + "Plots/ProfileDescription.rtf"));
  if (description.open(QIODevice::ReadOnly)) m_description->setPlainText(PlainTextOfRtf(description.readAll()));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("Save As.."), this));
  QLineEdit* name = AddEdit(146, QStringLiteral("Save As.."), 254);
  bottom->addWidget(name, 1);
  auto* save = new QPushButton(QStringLiteral("SAVE && EXIT"), this);
  save->setObjectName(QStringLiteral("145"));
  // With automatic default left on, Enter typed in a field would press a button of the dialog;
  // off, it only finishes the edit.
  save->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setAutoDefault(false);
  connect(save, &QPushButton::clicked, this, [this] { OnSaveAndExit(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(save);
  bottom->addWidget(cancel);
  outer->addLayout(bottom);
  ResizeInsideScreen(*this);

  // This has to come after the fields are built, since Edit finds them through m_fields. The
  // handler keeps the id, not the NumberField, and TakeNumberField looks the pointers up again.
  for (const NumberField& f : NumberFields(g_editProfile.copy))
    connect(Edit(f.id), &QLineEdit::editingFinished, this, [this, id = f.id] { TakeNumberField(id); });
  connect(Edit(CodeId(1)), &QLineEdit::editingFinished, this, [this] { OnLeaveCode1(); });
  connect(Edit(CodeId(3)), &QLineEdit::editingFinished, this, [this] { OnLeaveCode3(); });
}

QLineEdit* CEditProfileDlg::AddEdit(int id, const QString& accessibleName, int maxLength)
{
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::number(id));
  edit->setAccessibleName(accessibleName);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  m_fields[id] = edit;
  return edit;
}

QAbstractButton* CEditProfileDlg::AddCheck(int id, const QString& caption)
{
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(QString::number(id));
  m_fields[id] = box;
  return box;
}

void CEditProfileDlg::BuildColumns(QGridLayout* grid)
{
  const char* const rows[] = {"label", "min", "max", "mode", "unit", "max output", "code"};
  for (int r = 0; r < 7; ++r) grid->addWidget(new QLabel(EditorText(rows[r]), this), r + 1, 0);
  for (int c = 0; c < kProfileControls; ++c) {
    const QString column = EditorText(kColumnCaptions[c]);
    grid->addWidget(new QLabel(column, this), 0, c + 1);
    grid->addWidget(AddEdit(LabelId(c), column + QStringLiteral(" label"), 39), 1, c + 1);
    if (c == 2) continue;  // the sweep field has only its label
    grid->addWidget(AddEdit(MinId(c), column + QStringLiteral(" min"), 0), 2, c + 1);
    grid->addWidget(AddEdit(MaxId(c), column + QStringLiteral(" max"), 0), 3, c + 1);
    grid->addWidget(AddEdit(ModeId(c), column + QStringLiteral(" mode"), 0), 4, c + 1);
    grid->addWidget(AddEdit(UnitId(c), column + QStringLiteral(" unit"), 9), 5, c + 1);
    grid->addWidget(AddEdit(MaxOutputId(c), column + QStringLiteral(" max output"), 0), 6, c + 1);
    grid->addWidget(AddEdit(CodeId(c), column + QStringLiteral(" code"), 19), 7, c + 1);
  }
  for (int c = 0; c < kProfileControls; ++c)
    grid->addWidget(AddCheck(kGainDependentIds[c], "gain dependent"), 8, c + 1);
  for (const OutputIds& o : kOutputs) {
    const int column = o.control + 1;
    if (o.corvan2) grid->addWidget(AddCheck(o.corvan2, "Corvan2 only"), 9, column);
    grid->addWidget(AddCheck(o.fix, "fix"), 10, column);
    grid->addWidget(AddCheck(o.sweep, "sweep"), 11, column);
    auto* formula = new QGroupBox(this);
    auto* inner = new QVBoxLayout(formula);
    // The group makes the five buttons exclusive, so ticking one clears the others; FillFields
    // relies on that and never unticks a formula.
    auto* group = new QButtonGroup(formula);
    for (int kind = 0; kind < 5; ++kind) {
      const QString caption = kind == 0   ? QStringLiteral("no calculation")
                              : kind == 4 ? QStringLiteral("x")
                                          : QString();
      auto* radio = new QRadioButton(caption, formula);
      const int id = o.firstFormula + kind;
      radio->setObjectName(QString::number(id));
      if (caption.isEmpty())
        radio->setAccessibleName(EditorText(kColumnCaptions[o.control]) + QStringLiteral(" formula %1").arg(kind));
      group->addButton(radio, kind);
      m_fields[id] = radio;
      inner->addWidget(radio);
    }
    inner->addWidget(AddEdit(o.factor, EditorText(kColumnCaptions[o.control]) + QStringLiteral(" formula factor"), 0));
    grid->addWidget(formula, 12, column);
  }
}

void CEditProfileDlg::BuildOptions(QGridLayout* grid)
{
  for (int m = 0; m < 10; ++m) grid->addWidget(AddCheck(500 + m, EditorText(kDisplayModes[m])), m / 5, m % 5);
  grid->addWidget(AddCheck(143, "slow scan (output value follows sweep)"), 2, 0, 1, 2);
  grid->addWidget(AddCheck(155, "Gain"), 2, 2);
  // The twelve options take rows 3 to 5, the last one at row 5, column 1. The group boxes below
  // start at row 6, so more than fifteen options would run into them.
  for (int b = 0; b < kProfileOptions; ++b)
    grid->addWidget(AddCheck(kOptionIds[b], EditorText(kOptionCaptions[b])), 3 + b / 5, b % 5);

  auto* digital = new QGroupBox(QStringLiteral("Digital Control"), this);
  auto* row = new QHBoxLayout(digital);
  const char* const digitalLabels[4] = {"POT", "EC", "", ""};
  for (int i = 0; i < 4; ++i) {
    if (digitalLabels[i][0]) row->addWidget(new QLabel(EditorText(digitalLabels[i]), digital));
    row->addWidget(AddCheck(kDigitalIds[i], QString::number(i + 1)));
  }
  grid->addWidget(digital, 6, 0, 1, 2);
  auto* dimensions = new QGroupBox(QStringLiteral("Dimensions"), this);
  auto* dims = new QHBoxLayout(dimensions);
  dims->addWidget(new QLabel(QStringLiteral("x="), dimensions));
  dims->addWidget(AddEdit(1094, QStringLiteral("Dimensions x="), 4));
  dims->addWidget(new QLabel(QStringLiteral("y="), dimensions));
  dims->addWidget(AddEdit(1095, QStringLiteral("Dimensions y="), 4));
  grid->addWidget(dimensions, 6, 2, 1, 2);
}

QWidget* CEditProfileDlg::Field(int id) const
{
  const auto it = m_fields.find(id);
  return it == m_fields.end() ? nullptr : it->second;
}

QLineEdit* CEditProfileDlg::Edit(int id) const
{
  // Null for an unknown id and also for a widget of another type. FillFields and ReadFields use
  // the result straight away, so each id they name has to be built by the constructor.
  return qobject_cast<QLineEdit*>(Field(id));
}

bool CEditProfileDlg::Ticked(int id) const
{
  auto* button = qobject_cast<QAbstractButton*>(Field(id));
  return button && button->isChecked();
}

void CEditProfileDlg::SetTicked(int id, bool ticked)
{
  if (auto* button = qobject_cast<QAbstractButton*>(Field(id))) button->setChecked(ticked);
}

void CEditProfileDlg::showEvent(QShowEvent* event)
{
  // The native window may not exist before the dialog is shown, so the filter is set here and not
  // in the constructor. Expose events go to that window, not to the dialog. Showing again does not
  // double the filter, as Qt keeps one entry per filter object.
  if (QWindow* window = windowHandle()) window->installEventFilter(this);
  FillFields();
  QDialog::showEvent(event);
}

// The dialog shows the profile copy whenever the window system has it drawn again (shown,
// uncovered, restored): text typed but not yet taken into the copy gives way to the copy's value.
// The repaints a field asks for while the operator types are no such event and leave it alone.
bool CEditProfileDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) FillFields();
  return QDialog::eventFilter(watched, event);
}

void CEditProfileDlg::FillFields()
{
  const SpectroscopyProfile& p = g_editProfile.copy;
  auto oneDecimal = [](float v) { return EditorText(FormatC("%1.1f", double(v))); };
  for (int c = 0; c < kProfileControls; ++c) {
    Edit(LabelId(c))->setText(EditorText(p.labels[c]));
    // Set before the skip below, because column 2 has this box as well as its label.
    SetTicked(kGainDependentIds[c], p.gainDependent[c] != 0);
    if (c == 2) continue;
    Edit(MinId(c))->setText(oneDecimal(p.minimum[c]));
    Edit(MaxId(c))->setText(oneDecimal(p.maximum[c]));
    Edit(ModeId(c))->setText(QString::number(p.modes[c]));
    Edit(UnitId(c))->setText(EditorText(p.units[c]));
    Edit(MaxOutputId(c))->setText(oneDecimal(p.maxOutput[c]));
    Edit(CodeId(c))->setText(EditorText(FormatProfileCode(p.codes[c])));
  }
  for (const OutputIds& o : kOutputs) {
    if (o.corvan2) SetTicked(o.corvan2, p.corvan2Only[o.control] != 0);
    SetTicked(o.fix, p.fixAllowed[o.control] != 0);
    SetTicked(o.sweep, p.sweepAllowed[o.control] != 0);
    const int kind = p.formulaKind[o.control];
    // A kind outside 0 to 4 is shown as "no calculation", and the next save then stores it as 0.
    // For the first output, kind 2 ticks id 1070.
    SetTicked(o.firstFormula + (kind >= 0 && kind <= 4 ? kind : 0), true);
    Edit(o.factor)->setText(EditorText(FormatC("%1.4f", double(p.formulaFactor[o.control]))));
  }
  for (int m = 0; m < 10; ++m) SetTicked(500 + m, p.displayModes[m] == 'Y');
  SetTicked(143, (p.optionFlags & 1) != 0);
  SetTicked(155, (p.optionFlags & 2) != 0);
  for (int b = 0; b < kProfileOptions; ++b) SetTicked(kOptionIds[b], p.options[b] != 0);
  for (int i = 0; i < 4; ++i) SetTicked(kDigitalIds[i], p.digitalControl[i] == '1');
  Edit(1094)->setText(EditorText(p.xSymbol));
  Edit(1095)->setText(EditorText(p.ySymbol));
  Edit(146)->setText(EditorText(g_editProfile.name));
}

void CEditProfileDlg::ReadFields()
{
  SpectroscopyProfile& p = g_editProfile.copy;
  auto text = [this](int id) { return Edit(id)->text().toLatin1().toStdString(); };
  auto takeText = [&](int id, char* field, size_t size) {
    // A field of 4 bytes takes "abcde" as "abc" plus the zero. Clearing it whole also removes the
    // tail of a longer earlier text.
    const std::string t = text(id).substr(0, size - 1);
    std::memset(field, 0, size);
    // The text is cut to size - 1 and the field cleared before: the zero stays.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(field, t.data(), t.size());
  };
  for (int c = 0; c < kProfileControls; ++c) {
    takeText(LabelId(c), p.labels[c], sizeof p.labels[c]);
    p.gainDependent[c] = Ticked(kGainDependentIds[c]) ? 1 : 0;
    if (c == 2) continue;
    takeText(UnitId(c), p.units[c], sizeof p.units[c]);
    ParseProfileCode(c, text(CodeId(c)), p.codes[c]);
  }
  for (const OutputIds& o : kOutputs) {
    if (o.corvan2) p.corvan2Only[o.control] = Ticked(o.corvan2) ? 1 : 0;
    p.fixAllowed[o.control] = Ticked(o.fix) ? 1 : 0;
    p.sweepAllowed[o.control] = Ticked(o.sweep) ? 1 : 0;
    int16_t kind = 0;
    for (int k = 1; k <= 4 && !kind; ++k)
      if (Ticked(o.firstFormula + k)) kind = static_cast<int16_t>(k);
    p.formulaKind[o.control] = kind;
  }
  for (int m = 0; m < 10; ++m) p.displayModes[m] = Ticked(500 + m) ? 'Y' : 'N';
  p.optionFlags = (Ticked(143) ? 1 : 0) | (Ticked(155) ? 2 : 0);
  for (int b = 0; b < kProfileOptions; ++b) p.options[b] = Ticked(kOptionIds[b]) ? 1 : 0;
  // Nine zero digits and the terminator fill ten bytes; the boxes then set the first four. Boxes 1
  // and 3 ticked give "101000000".
  std::memcpy(p.digitalControl, "000000000", 10);
  for (int i = 0; i < 4; ++i)
    if (Ticked(kDigitalIds[i])) p.digitalControl[i] = '1';
  takeText(1094, p.xSymbol, sizeof p.xSymbol);
  takeText(1095, p.ySymbol, sizeof p.ySymbol);
  takeText(146, g_editProfile.name, sizeof g_editProfile.name);
  // A number whose edit has not finished yet is taken here. One that is refused leaves the copy's
  // earlier value, and the save goes on with that.
  for (const NumberField& f : NumberFields(p)) TakeNumberField(f.id);
}

bool CEditProfileDlg::TakeNumberField(int id)
{
  for (const NumberField& f : NumberFields(g_editProfile.copy)) {
    if (f.id != id) continue;
    QLineEdit* edit = Edit(id);
    const auto showStored = [edit, f] {
      edit->setText(f.whole ? QString::number(*f.whole) : EditorText(FormatC(f.format, double(*f.value))));
    };
    // Text that is no number keeps the copy's value; a number goes into the copy at once, so that
    // the next repaint shows it rather than the value before.
    const QString text = edit->text();
    const std::optional<float> typed = TakeFieldNumber(edit, showStored);
    if (!typed) return false;
    if (!f.whole) {
      *f.value = *typed;
      showStored();
      return true;
    }
    // A mode is a whole number of 32 bits: one beyond it is held at the nearer end, not wrapped,
    // and said.
    const double whole = std::clamp<double>(std::trunc(double(*typed)), INT32_MIN, INT32_MAX);
    const int32_t old = std::exchange(*f.whole, static_cast<int32_t>(whole));
    showStored();
    // Only a clamped value is reported: 3000000000 becomes 2147483647 and is announced as the
    // most, while 2.9 becomes 2 without a message.
    if (whole != std::trunc(double(*typed)))
      SayFieldLimited(edit, text, FormatC("a mode is at %s %d", whole < *typed ? "most" : "least", *f.whole),
                      SetWords(*f.whole != old, "a mode", edit->text(), ""));
    return true;
  }
  return false;
}

void CEditProfileDlg::OnSaveAndExit()
{
  // Read first: the checks below use the typed name, and an Expose event around a message box
  // refills the fields from the copy, which must hold the edits by then.
  ReadFields();
  const char* name = g_editProfile.name;
  if (!IsPlainName(name)) {
    ShowWarning(nullptr,
                "The profile name must not hold \"/\", \"\\\", \":\" or \"..\":\n"
                "profiles are kept in the folder \"Plots\".");
    BackToName();
    return;
  }
  // A name other than the one opened may name another profile, and its page settings, that someone
  // relies on: each is replaced only when they say so; No brings the name back to be changed.
  const std::pair<std::string, const std::string*> files[] = {{EditedProfileFile(name), &m_openedProfile},
                                                              {EditedSettingsFile(name), &m_openedSettings}};
  for (const auto& [file, opened] : files) {
    // Opened as "A" and saved as "B", each of B's two files that exists asks its own question.
    // Nothing is written before the loop ends, so a No to the second leaves both as they were.
    if (file == *opened || ExistingFileFor(file).empty()) continue;
    if (ConfirmOverwrite(file.c_str()) != kIdYes) {
      BackToName();
      return;
    }
  }
  // A profile that could not be written keeps the dialog open with the edits in it: closing would
  // drop them, and the page would reload the old file.
  std::string failure;
  if (SaveEditedProfile(&failure) == -1) {
    ShowWarning(nullptr, ("Unable to save profile!\n" + failure).c_str());
    return;
  }
  accept();
}

void CEditProfileDlg::BackToName()
{
  Edit(146)->setFocus();
  Edit(146)->selectAll();
}

void CEditProfileDlg::OnPrint()
{
  StartPrintJob(g_printDlg, this);
  g_pendingPrintWindow = this;  // the acquisition timer prints it, whatever the dialog answered
}

void CEditProfileDlg::OnCopy()
{
  // The picture is the dialog as it is laid out, so fields scrolled out of sight are not in it.
  QApplication::clipboard()->setImage(grab().toImage());
}

void CEditProfileDlg::OnLeaveCode1()
{
  // The first output's code is taken as typed, without the parser.
  const std::string typed = Edit(CodeId(1))->text().toLatin1().toStdString().substr(0, 3);
  // A reference to the array keeps sizeof at 4; a pointer would give its own size. Three
  // characters at most are copied, so "ABCD" is stored as "ABC" and the last byte stays zero.
  char(&code)[4] = g_editProfile.copy.codes[1];
  std::memset(code, 0, sizeof code);
  std::memcpy(code, typed.data(), typed.size());
  FillFields();
}

void CEditProfileDlg::OnLeaveCode3()
{
  ParseProfileCode(3, Edit(CodeId(3))->text().toLatin1().toStdString().substr(0, 19), g_editProfile.copy.codes[3]);
  FillFields();
}

void EditPageProfile(SpectroscopyPage& page, int slot)
{
  // The guarded pointer becomes null by itself when the dialog on the stack below is destroyed, so
  // a finished editor does not block the next one.
  if (g_openEditor && g_openEditor->isVisible()) {
    ShowWarning(nullptr, "Please close other setup window first.");
    return;
  }
  std::memcpy(g_editProfile.name, page.profileName, sizeof g_editProfile.name);
  std::strncpy(g_editProfile.extension, ProfileExtension(page), sizeof g_editProfile.extension - 1);
  std::strncpy(g_editProfile.settingsExtension, DataFileExtension(page), sizeof g_editProfile.settingsExtension - 1);
  // A failed load leaves before the windows are disabled and before the page is changed.
  if (LoadEditedProfile() < 0) return;

  // Undone by the call with 1 after the page's settings are saved: a return added in between would
  // skip it.
  EnableAllWindows(0);
  {
    CEditProfileDlg dialog;
    g_openEditor = &dialog;
    // A name read by a save that did not happen (refused, declined or failed) is not the profile's:
    // cancelled, the page keeps the name it had.
    if (dialog.exec() != QDialog::Accepted)
      std::memcpy(g_editProfile.name, page.profileName, sizeof g_editProfile.name);
  }
  // Saved or cancelled, the page takes the editor's name and reloads its profile from disk.
  const std::string settings = EditedSettingsFile(g_editProfile.name);
  // The settings path above is built before this call works on the name; the page then gets the
  // name as this call leaves it.
  StripExtension(g_editProfile.name);
  std::memcpy(page.profileName, g_editProfile.name, sizeof page.profileName);
  SavePageSettingsOrSay(page, settings);
  EnableAllWindows(1);
  // The first two slots reload through the service. For the others the profile is loaded into the
  // page here, and the scale factors are updated after the load, not before.
  if (slot == 0 || slot == 1) {
    spectroscopy().ReloadProfile(slot);
  } else {
    LoadProfile(page, page.profileName);
    UpdateScaleFactors(page);
  }
  shell().BuildFolderMenus();
}

}  // namespace quorra
