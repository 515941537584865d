#include "platform/ui/tool_band.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>

namespace quorra {

struct ToolBandBar::Tool {
    int id = 0;
    QString caption;
    QString name;
    QString text;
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
    QMenu* menu = nullptr;        // Menu bands
    QToolBar* toolBar = nullptr;  // ToolBar bands
    QMenuBar* menuBar = nullptr;  // the MenuBar band
    std::vector<std::unique_ptr<Tool>> tools;

    QWidget* Container() const
    {
        if (menu)
            return menu;
        if (toolBar)
            return toolBar;
        return menuBar;
    }
};

ToolBandBar::ToolBandBar(QMainWindow* host) : QObject(host), m_host(host) {}

ToolBandBar::~ToolBandBar()
{
    // Menus have no parent of their own; the bar owns them.
    for (auto& [name, band] : m_bands)
        delete band->menu;
}

bool ToolBandBar::HasBand(const QString& band) const { return m_bands.count(band) != 0; }

void ToolBandBar::AddBand(const QString& name, BandKind kind, const QString& caption)
{
    if (HasBand(name))
        return;
    auto band = std::make_unique<Band>();
    band->name = name;
    band->kind = kind;
    switch (kind) {
    case BandKind::MenuBar:
        band->menuBar = m_host->menuBar();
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
    m_bands.emplace(name, std::move(band));
}

ToolBandBar::Tool* ToolBandBar::Find(const QString& band, int id) const
{
    const auto it = m_bands.find(band);
    if (it == m_bands.end())
        return nullptr;
    for (const auto& t : it->second->tools)
        if (t->id == id)
            return t.get();
    return nullptr;
}

void ToolBandBar::Apply(Tool& tool)
{
    QAction* a = tool.action;
    a->setText(tool.kind == ToolKind::Text ? tool.text : tool.caption);
    a->setEnabled(tool.enabled);
    a->setCheckable(tool.checked);
    a->setChecked(tool.checked);
    a->setVisible(tool.visible);
}

bool ToolBandBar::AddTool(const QString& bandName, int id, const QString& caption, ToolKind kind,
                          const QString& name, const QString& subBand, bool beginGroup)
{
    const auto it = m_bands.find(bandName);
    if (it == m_bands.end())
        return false;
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
        if (!menu)
            return false;
        menu->setTitle(caption);
        tool->action = menu->menuAction();
        connect(menu, &QMenu::aboutToShow, this, [this, id] { Q_EMIT MenuDropDown(id); });
    } else {
        tool->action = new QAction(container);
        Tool* raw = tool.get();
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
    if (it == m_bands.end())
        return false;
    auto& tools = it->second->tools;
    const auto t = std::find_if(tools.begin(), tools.end(), [id](const auto& p) { return p->id == id; });
    if (t == tools.end())
        return false;
    QWidget* container = it->second->Container();
    container->removeAction((*t)->action);
    if ((*t)->kind != ToolKind::SubMenu)
        delete (*t)->action;
    if ((*t)->separator) {
        container->removeAction((*t)->separator);
        delete (*t)->separator;
    }
    tools.erase(t);
    return true;
}

void ToolBandBar::RemoveAllTools(const QString& band)
{
    for (int id : ToolIds(band))
        RemoveTool(band, id);
}

bool ToolBandBar::HasTool(const QString& band, int id) const { return Find(band, id) != nullptr; }

std::vector<int> ToolBandBar::ToolIds(const QString& band) const
{
    std::vector<int> ids;
    const auto it = m_bands.find(band);
    if (it != m_bands.end())
        for (const auto& t : it->second->tools)
            ids.push_back(t->id);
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

void ToolBandBar::SetCheckedEverywhere(int id, bool on)
{
    for (auto& [name, band] : m_bands)
        for (auto& t : band->tools)
            if (t->id == id) {
                t->checked = on;
                Apply(*t);
            }
}

void ToolBandBar::SetEnabledEverywhere(int id, bool on)
{
    for (auto& [name, band] : m_bands)
        for (auto& t : band->tools)
            if (t->id == id) {
                t->enabled = on;
                Apply(*t);
            }
}

void ToolBandBar::RecalcLayout()
{
    for (auto& [name, band] : m_bands)
        if (QWidget* w = band->Container()) {
            w->updateGeometry();
            w->update();
        }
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

}  // namespace quorra
