#include "platform/ui/tool_band.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QAction>
#include <QActionEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "platform/ansi_text.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/ui/wrapping_band.h"

namespace quorra {

struct ToolBandBar::Tool {
  int id = 0;
  QString caption;
  QString name;
  QString text;
  QStringList items;  // a List tool's entries
  ToolKind kind = ToolKind::Button;
  QString subBand;
  bool enabled = true;
  bool checked = false;
  bool visible = true;
  QAction* action = nullptr;
  QAction* separator = nullptr;
};

struct ToolBandBar::Band {
  QString name;
  BandKind kind = BandKind::Menu;
  QMenu* menu = nullptr;             // Menu bands
  QToolBar* toolBar = nullptr;       // ToolBar bands
  WrappingBand* wrapping = nullptr;  // ToolBar bands that wrap
  QMenuBar* menuBar = nullptr;       // the MenuBar band
  std::vector<std::unique_ptr<Tool>> tools;

  QWidget* Container() const
  {
    if (menu) return menu;
    if (toolBar) return toolBar;
    if (wrapping) return wrapping;
    return menuBar;
  }
};

ToolBandBar::ToolBandBar(QMainWindow* host) : QObject(host), m_host(host) {}

ToolBandBar::~ToolBandBar()
{
  // Menus have no parent of their own; the bar owns them.
  for (auto& [name, band] : m_bands) delete band->menu;
}

bool ToolBandBar::HasBand(const QString& band) const
{
  return m_bands.count(band) != 0;
}

void ToolBandBar::AddBand(const QString& name, BandKind kind, const QString& caption)
{
  if (HasBand(name)) return;
  auto band = std::make_unique<Band>();
  band->name = name;
  band->kind = kind;
  switch (kind) {
    case BandKind::MenuBar:
      // A host that lays its menu bar out in a row of its own keeps it inside its menu widget.
      band->menuBar = qobject_cast<QMenuBar*>(m_host->menuWidget());
      if (!band->menuBar && m_host->menuWidget()) band->menuBar = m_host->menuWidget()->findChild<QMenuBar*>();
      if (!band->menuBar) band->menuBar = m_host->menuBar();
      break;
    case BandKind::Menu:
      band->menu = new QMenu(caption.isEmpty() ? name : caption);
      band->menu->setObjectName(name);
      break;
    case BandKind::ToolBar:
      band->toolBar = new QToolBar(caption.isEmpty() ? name : caption, m_host);
      band->toolBar->setObjectName(name);
      m_host->addToolBar(band->toolBar);
      break;
  }
  band->Container()->installEventFilter(this);
  m_bands.emplace(name, std::move(band));
}

WrappingBand* ToolBandBar::AddWrappingBand(const QString& name, const QString& caption)
{
  if (HasBand(name)) return Wrapping(name);
  auto band = std::make_unique<Band>();
  band->name = name;
  band->kind = BandKind::ToolBar;
  band->wrapping = new WrappingBand(caption.isEmpty() ? name : caption, m_host);
  band->wrapping->setObjectName(name);
  band->wrapping->installEventFilter(this);
  WrappingBand* wrapping = band->wrapping;
  m_bands.emplace(name, std::move(band));
  return wrapping;
}

WrappingBand* ToolBandBar::AddWrappingRow(const QString& name, const QString& caption)
{
  const bool added = !HasBand(name);
  WrappingBand* wrapping = AddWrappingBand(name, caption);
  if (added && wrapping) AddBelowRows(wrapping);
  return wrapping;
}

void ToolBandBar::AddBelowRows(QWidget* widget)
{
  if (!m_rows) {
    auto* column = new QWidget(m_host);
    m_rows = new QVBoxLayout(column);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_rows->addStretch(1);
    m_host->setCentralWidget(column);
  }
  m_rows->insertWidget(m_rows->count() - 1, widget);
}

// A typed tool's action carries the text its box shows. A tool bar lays itself out again, and its
// main window with it, whenever one of its actions changes, yet the text of a box's action shows
// nowhere: the clock's box takes a new text every second, and that alone must not lay out the
// window each time. The bands do not hear of such a change; any other change reaches them.
void ToolBandBar::SetTypedText(QAction* action, const QString& text)
{
  if (action->text() == text) return;
  m_textOnlyChange = action;
  action->setText(text);
  m_textOnlyChange = nullptr;
}

bool ToolBandBar::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::ActionChanged && m_textOnlyChange &&
      static_cast<QActionEvent*>(event)->action() == m_textOnlyChange)
    return true;
  return QObject::eventFilter(watched, event);
}

ToolBandBar::Tool* ToolBandBar::Find(const QString& band, int id) const
{
  const auto it = m_bands.find(band);
  if (it == m_bands.end()) return nullptr;
  for (const auto& t : it->second->tools)
    if (t->id == id) return t.get();
  return nullptr;
}

namespace {

// The widget of a text, list or label tool, and the box where the operator types a text or list
// tool's value.
QWidget* ToolWidget(QAction* action)
{
  auto* widget = qobject_cast<QWidgetAction*>(action);
  return widget ? widget->defaultWidget() : nullptr;
}

QLineEdit* ActionTextBox(QAction* action)
{
  QWidget* widget = ToolWidget(action);
  if (auto* list = qobject_cast<QComboBox*>(widget)) return list->lineEdit();
  return qobject_cast<QLineEdit*>(widget);
}

// A text tool's box is ten digits wide and grows to show all of a longer text (a status text
// cut short hides what it says). Its width changes only with the text's length, so the clock's
// ticks lay nothing out again.
void FitBoxToText(QLineEdit* box)
{
  const QFontMetrics metrics = box->fontMetrics();
  const int frame = 12;
  const int width = std::max(metrics.horizontalAdvance(QLatin1Char('0')) * 10,
                             metrics.horizontalAdvance(box->text()) + metrics.averageCharWidth()) +
                    frame;
  if (auto* list = qobject_cast<QComboBox*>(box->parentWidget())) {
    list->setMaximumWidth(width);
    return;
  }
  if (box->minimumWidth() != width || box->maximumWidth() != width) box->setFixedWidth(width);
}

// Passes a left click on a text tool's box on to the bar, as a button's click would be.
class BoxClickFilter : public QObject {
 public:
  BoxClickFilter(QLineEdit* box, std::function<void()> onClick) : QObject(box), m_onClick(std::move(onClick))
  {
    box->installEventFilter(this);
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton &&
          static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
        m_onClick();
    }
    return false;
  }
  std::function<void()> m_onClick;
};

}  // namespace

void ToolBandBar::Apply(Tool& tool)
{
  QAction* a = tool.action;
  const bool typed = tool.kind == ToolKind::Text || tool.kind == ToolKind::List;
  if (typed)
    SetTypedText(a, tool.text);
  else
    a->setText(tool.caption);
  if (QLineEdit* box = ActionTextBox(a)) {
    if (box->text() != tool.text) box->setText(tool.text);
  }
  if (auto* label = qobject_cast<QLabel*>(ToolWidget(a))) label->setText(tool.caption);
  if (QWidget* widget = ToolWidget(a)) widget->setEnabled(tool.enabled);
  a->setEnabled(tool.enabled);
  a->setCheckable(tool.checked);
  a->setChecked(tool.checked);
  a->setVisible(tool.visible);
}

bool ToolBandBar::AddTool(const QString& bandName, int id, const QString& caption, ToolKind kind, const QString& name,
                          const QString& subBand, bool beginGroup)
{
  const auto it = m_bands.find(bandName);
  if (it == m_bands.end()) return false;
  Band& band = *it->second;
  auto tool = std::make_unique<Tool>();
  tool->id = id;
  tool->caption = caption;
  tool->name = name;
  tool->kind = kind;
  tool->subBand = subBand;
  QWidget* container = band.Container();
  if (beginGroup && !band.tools.empty()) {
    tool->separator = new QAction(container);
    tool->separator->setSeparator(true);
    container->addAction(tool->separator);
  }
  if (kind == ToolKind::SubMenu) {
    const auto sub = m_bands.find(subBand);
    QMenu* menu = sub != m_bands.end() ? sub->second->menu : nullptr;
    if (!menu) {
      if (tool->separator) {
        container->removeAction(tool->separator);
        delete tool->separator;
      }
      return false;
    }
    menu->setTitle(caption);
    tool->action = menu->menuAction();
    connect(menu, &QMenu::aboutToShow, this, [this, id] { Q_EMIT MenuDropDown(id); });
  } else {
    Tool* raw = tool.get();
    if (kind == ToolKind::Text || kind == ToolKind::List) {
      // A text tool is a box the operator can type into, named by the tool's caption; what is
      // typed is the tool's text. A list tool's box also drops down its entries.
      auto* action = new QWidgetAction(container);
      QLineEdit* box = nullptr;
      QWidget* widget = nullptr;
      if (kind == ToolKind::List) {
        auto* list = new QComboBox;
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        box = list->lineEdit();
        widget = list;
      } else {
        widget = box = new QLineEdit;
      }
      widget->setAccessibleName(caption);
      widget->setToolTip(name.isEmpty() ? caption : name);
      FitBoxToText(box);
      connect(box, &QLineEdit::textChanged, this, [this, raw, box](const QString& text) {
        raw->text = text;
        SetTypedText(raw->action, text);
        FitBoxToText(box);
      });
      if (kind == ToolKind::Text)
        new BoxClickFilter(box, [this, raw] {
          if (m_textToolClicks) Q_EMIT ToolClick(raw->id, raw->caption, raw->name);
        });
      action->setDefaultWidget(widget);
      tool->action = action;
    } else if (kind == ToolKind::Label) {
      auto* action = new QWidgetAction(container);
      auto* label = new QLabel(caption);
      label->setToolTip(name);
      action->setDefaultWidget(label);
      tool->action = action;
    } else {
      tool->action = new QAction(container);
      // On a tool bar a button's name describes it; a menu entry's name is only its key.
      if (!name.isEmpty() && (band.toolBar || band.wrapping)) tool->action->setToolTip(name);
    }
    connect(tool->action, &QAction::triggered, this, [this, raw] {
      // The owner decides the checked state; a click never flips it by itself.
      raw->action->setChecked(raw->checked);
      Q_EMIT ToolClick(raw->id, raw->caption, raw->name);
    });
  }
  container->addAction(tool->action);
  Apply(*tool);
  band.tools.push_back(std::move(tool));
  return true;
}

bool ToolBandBar::RemoveTool(const QString& bandName, int id)
{
  const auto it = m_bands.find(bandName);
  if (it == m_bands.end()) return false;
  auto& tools = it->second->tools;
  const auto t = std::find_if(tools.begin(), tools.end(), [id](const auto& p) { return p->id == id; });
  if (t == tools.end()) return false;
  QWidget* container = it->second->Container();
  // A tool bar only hides the button of a removed action and deletes it later; until then the
  // hidden button would stand in the accessibility tree beside the one a new tool of the same
  // name gets, so it leaves the tool bar at once. (A text tool's box goes with its action.)
  QToolBar* toolBar = it->second->toolBar;
  std::vector<QWidget*> leaving;
  if (toolBar)
    for (QAction* action : {(*t)->action, (*t)->separator})
      if (QWidget* w = action && !qobject_cast<QWidgetAction*>(action) ? toolBar->widgetForAction(action) : nullptr)
        leaving.push_back(w);
  container->removeAction((*t)->action);
  if ((*t)->kind != ToolKind::SubMenu)
    delete (*t)->action;
  else if (auto* menu = qobject_cast<QMenu*>((*t)->action->menu()))
    // The menu outlives the tool; a later tool opening it connects again.
    disconnect(menu, &QMenu::aboutToShow, this, nullptr);
  if ((*t)->separator) {
    container->removeAction((*t)->separator);
    delete (*t)->separator;
  }
  for (QWidget* w : leaving)
    if (w->parent() == toolBar) w->setParent(nullptr);
  tools.erase(t);
  return true;
}

void ToolBandBar::RemoveAllTools(const QString& band)
{
  for (int id : ToolIds(band)) RemoveTool(band, id);
}

bool ToolBandBar::HasTool(const QString& band, int id) const
{
  return Find(band, id) != nullptr;
}

std::vector<int> ToolBandBar::ToolIds(const QString& band) const
{
  std::vector<int> ids;
  const auto it = m_bands.find(band);
  if (it != m_bands.end())
    for (const auto& t : it->second->tools) ids.push_back(t->id);
  return ids;
}

void ToolBandBar::SetCaption(const QString& band, int id, const QString& caption)
{
  if (Tool* t = Find(band, id)) {
    t->caption = caption;
    Apply(*t);
  }
}

QString ToolBandBar::Caption(const QString& band, int id) const
{
  const Tool* t = Find(band, id);
  return t ? t->caption : QString();
}

QString ToolBandBar::Name(const QString& band, int id) const
{
  const Tool* t = Find(band, id);
  return t ? t->name : QString();
}

void ToolBandBar::SetText(const QString& band, int id, const QString& text)
{
  if (Tool* t = Find(band, id)) {
    t->text = text;
    Apply(*t);
  }
}

QString ToolBandBar::Text(const QString& band, int id) const
{
  const Tool* t = Find(band, id);
  return t ? t->text : QString();
}

QLineEdit* ToolBandBar::TextBox(const QString& band, int id) const
{
  Tool* t = Find(band, id);
  return t ? ActionTextBox(t->action) : nullptr;
}

void ToolBandBar::SetListItems(const QString& band, int id, const QStringList& items)
{
  Tool* t = Find(band, id);
  auto* list = t ? qobject_cast<QComboBox*>(ToolWidget(t->action)) : nullptr;
  if (!list) return;
  // Filling the list changes the box's text on the way; the tool's text stays what it was.
  const QString text = t->text;
  t->items = items;
  list->clear();
  list->addItems(items);
  t->text = text;
  Apply(*t);
}

QStringList ToolBandBar::ListItems(const QString& band, int id) const
{
  const Tool* t = Find(band, id);
  return t ? t->items : QStringList();
}

void ToolBandBar::SetEnabled(const QString& band, int id, bool on)
{
  if (Tool* t = Find(band, id)) {
    t->enabled = on;
    Apply(*t);
  }
}

bool ToolBandBar::IsEnabled(const QString& band, int id) const
{
  const Tool* t = Find(band, id);
  return t && t->enabled;
}

void ToolBandBar::SetChecked(const QString& band, int id, bool on)
{
  if (Tool* t = Find(band, id)) {
    t->checked = on;
    Apply(*t);
  }
}

bool ToolBandBar::IsChecked(const QString& band, int id) const
{
  const Tool* t = Find(band, id);
  return t && t->checked;
}

void ToolBandBar::SetVisible(const QString& band, int id, bool on)
{
  if (Tool* t = Find(band, id)) {
    t->visible = on;
    Apply(*t);
  }
}

bool ToolBandBar::IsVisible(const QString& band, int id) const
{
  const Tool* t = Find(band, id);
  return t && t->visible;
}

void ToolBandBar::SetEverywhere(int id, bool Tool::*state, bool on)
{
  for (auto& [name, band] : m_bands)
    for (auto& t : band->tools)
      if (t->id == id) {
        (*t).*state = on;
        Apply(*t);
      }
}

void ToolBandBar::SetCheckedEverywhere(int id, bool on)
{
  SetEverywhere(id, &Tool::checked, on);
}

void ToolBandBar::SetEnabledEverywhere(int id, bool on)
{
  SetEverywhere(id, &Tool::enabled, on);
}

void ToolBandBar::SetVisibleEverywhere(int id, bool on)
{
  SetEverywhere(id, &Tool::visible, on);
}

void ToolBandBar::RecalcLayout()
{
  for (auto& [name, band] : m_bands)
    if (QWidget* w = band->Container()) {
      w->updateGeometry();
      w->update();
    }
}

namespace {

// Fields of a layout line are separated by tabs; a tab, line end or backslash inside a text is
// written as an escape so every line stays one line.
std::string Escape(const QString& text)
{
  std::string out;
  for (char c : QStringToAnsi(text)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString Unescape(const std::string& field)
{
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char c = field[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return AnsiToQString(out);
}

std::vector<std::string> SplitFields(const std::string& line)
{
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// A small non-negative number or an id; false for anything else.
bool ParseInt(const std::string& text, int& value)
{
  if (text.empty() || text.size() > 10) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

constexpr const char* kLayoutHeader = "ToolBandLayout\t1";

}  // namespace

bool ToolBandBar::SaveLayout(const std::string& path) const
{
  // Written through the checked write; a failure is said.
  FileStream file;
  std::string reason;
  if (!file.OpenChecked(path, true, &reason)) {
    ShowWarning(nullptr, WriteFailureText(path, reason).c_str());
    return false;
  }
  file.Print("%s\n", kLayoutHeader);
  for (const auto& [name, band] : m_bands) {
    QString caption;
    if (band->menu)
      caption = band->menu->title();
    else if (band->toolBar || band->wrapping)
      caption = band->Container()->windowTitle();
    file.Print("band\t%s\t%d\t%s\n", Escape(name).c_str(), static_cast<int>(band->kind), Escape(caption).c_str());
  }
  for (const auto& [name, band] : m_bands)
    for (const auto& t : band->tools)
      file.Print("tool\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%s\t%s\t%s\t%s\n", Escape(name).c_str(), t->id,
                 static_cast<int>(t->kind), t->separator ? 1 : 0, t->enabled ? 1 : 0, t->checked ? 1 : 0,
                 t->visible ? 1 : 0, Escape(t->caption).c_str(), Escape(t->name).c_str(), Escape(t->subBand).c_str(),
                 Escape(t->text).c_str());
  file.Print("end\n");
  if (file.Commit(&reason)) return true;
  ShowWarning(nullptr, WriteFailureText(path, reason).c_str());
  return false;
}

bool ToolBandBar::LoadLayout(const std::string& path)
{
  FileStream file(path, "r");
  if (!file.IsOpen()) return false;
  std::vector<std::string> lines(1);
  for (int c = file.GetChar(); c != EOF; c = file.GetChar()) {
    if (c == '\n')
      lines.emplace_back();
    else if (c != '\r')
      lines.back() += static_cast<char>(c);
  }

  struct BandLine {
    QString name;
    BandKind kind;
    QString caption;
  };
  struct ToolLine {
    QString band;
    int id, kind, group, enabled, checked, visible;
    QString caption, name, subBand, text;
  };
  std::vector<BandLine> bands;
  std::vector<ToolLine> tools;
  // Read the whole file before touching the bar, so a damaged file changes nothing.
  if (lines.empty() || lines[0] != kLayoutHeader) return false;
  bool ended = false;
  for (std::size_t i = 1; i < lines.size() && !ended; ++i) {
    const std::vector<std::string> f = SplitFields(lines[i]);
    if (f[0] == "end") {
      ended = true;
    } else if (f[0] == "band" && f.size() == 4) {
      int kind = 0;
      if (!ParseInt(f[2], kind) || kind < 0 || kind > static_cast<int>(BandKind::ToolBar)) return false;
      bands.push_back({Unescape(f[1]), static_cast<BandKind>(kind), Unescape(f[3])});
    } else if (f[0] == "tool" && f.size() == 12) {
      ToolLine t{};
      t.band = Unescape(f[1]);
      if (!ParseInt(f[2], t.id) || !ParseInt(f[3], t.kind) || !ParseInt(f[4], t.group) || !ParseInt(f[5], t.enabled) ||
          !ParseInt(f[6], t.checked) || !ParseInt(f[7], t.visible) || t.kind < 0 ||
          t.kind > static_cast<int>(kLastToolKind))
        return false;
      t.caption = Unescape(f[8]);
      t.name = Unescape(f[9]);
      t.subBand = Unescape(f[10]);
      t.text = Unescape(f[11]);
      tools.push_back(std::move(t));
    } else {
      return false;
    }
  }
  if (!ended) return false;
  for (const ToolLine& t : tools) {
    const bool named = std::any_of(bands.begin(), bands.end(), [&](const BandLine& b) { return b.name == t.band; });
    if (!named) return false;
  }

  for (const BandLine& b : bands) AddBand(b.name, b.kind, b.caption);
  for (const BandLine& b : bands) RemoveAllTools(b.name);
  for (const ToolLine& t : tools) {
    if (!AddTool(t.band, t.id, t.caption, static_cast<ToolKind>(t.kind), t.name, t.subBand, t.group != 0)) continue;
    Tool* tool = m_bands.at(t.band)->tools.back().get();
    tool->text = t.text;
    tool->enabled = t.enabled != 0;
    tool->checked = t.checked != 0;
    tool->visible = t.visible != 0;
    Apply(*tool);
  }
  return true;
}

QAction* ToolBandBar::Action(const QString& band, int id) const
{
  const Tool* t = Find(band, id);
  return t ? t->action : nullptr;
}

QMenu* ToolBandBar::Menu(const QString& band) const
{
  const auto it = m_bands.find(band);
  return it == m_bands.end() ? nullptr : it->second->menu;
}

QToolBar* ToolBandBar::ToolBar(const QString& band) const
{
  const auto it = m_bands.find(band);
  return it == m_bands.end() ? nullptr : it->second->toolBar;
}

WrappingBand* ToolBandBar::Wrapping(const QString& band) const
{
  const auto it = m_bands.find(band);
  return it == m_bands.end() ? nullptr : it->second->wrapping;
}

}  // namespace quorra
