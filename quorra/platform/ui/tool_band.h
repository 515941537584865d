#pragma once
// The tool-band bar: the program's menu bar, tool bars and information bar as named bands of
// tools addressed by band name and tool id. A tool has a caption, an optional name (the key of
// file-list entries), enabled, checked and visible states, and a text for text tools. Tools are
// added and removed while the program runs. Every click reaches the owner as one ToolClick
// carrying id, caption and name; opening a sub-menu gives MenuDropDown with the sub-menu's id.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/tool_band_types.h"

class QAction;
class QLineEdit;
class QMainWindow;
class QMenu;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace quorra {

class WrappingBand;

class ToolBandBar : public QObject {
  Q_OBJECT
 public:
  // Bands of kind MenuBar use the host's menu bar, tool bars are added to the host.
  explicit ToolBandBar(QMainWindow* host);
  ~ToolBandBar() override;

  bool HasBands() const { return !m_bands.empty(); }
  bool HasBand(const QString& band) const;
  void AddBand(const QString& band, BandKind kind, const QString& caption = {});
  // A tool-bar band whose tools wrap onto more rows where the host is too narrow for them, never
  // hidden behind an overflow button; the host places the band returned in its own layout.
  WrappingBand* AddWrappingBand(const QString& band, const QString& caption = {});
  // A wrapping band on a row of its own at the top of the host, below the rows added before it.
  // The rows make the host's central widget; what the host shows below them goes in with
  // AddBelowRows.
  WrappingBand* AddWrappingRow(const QString& band, const QString& caption = {});
  void AddBelowRows(QWidget* widget);

  // Adds a tool at the end of a band. A SubMenu tool opens the band named subBand (a Menu band).
  // beginGroup puts a separator before it. A text's name, and a tool-bar button's, is its tool tip.
  bool AddTool(const QString& band, int id, const QString& caption, ToolKind kind = ToolKind::Button,
               const QString& name = {}, const QString& subBand = {}, bool beginGroup = false);
  bool RemoveTool(const QString& band, int id);
  void RemoveAllTools(const QString& band);
  bool HasTool(const QString& band, int id) const;
  std::vector<int> ToolIds(const QString& band) const;

  void SetCaption(const QString& band, int id, const QString& caption);
  QString Caption(const QString& band, int id) const;
  QString Name(const QString& band, int id) const;
  // The shown text of a text tool (a button shows its caption).
  void SetText(const QString& band, int id, const QString& text);
  QString Text(const QString& band, int id) const;
  // The box where the operator types a text or list tool's value; null for another tool.
  QLineEdit* TextBox(const QString& band, int id) const;
  // The entries a List tool offers below its text; picking one makes it the text.
  void SetListItems(const QString& band, int id, const QStringList& items);
  QStringList ListItems(const QString& band, int id) const;
  void SetEnabled(const QString& band, int id, bool on);
  bool IsEnabled(const QString& band, int id) const;
  void SetChecked(const QString& band, int id, bool on);
  bool IsChecked(const QString& band, int id) const;
  void SetVisible(const QString& band, int id, bool on);
  bool IsVisible(const QString& band, int id) const;
  // Every tool of the bar with this id, in whatever band it stands.
  void SetCheckedEverywhere(int id, bool on);
  void SetEnabledEverywhere(int id, bool on);
  void SetVisibleEverywhere(int id, bool on);

  // With this on, a click on a text tool's box reaches the owner as a ToolClick too, as on a bar
  // whose text tools are also commands; off, a click only puts the cursor in the box.
  void SetTextToolClicks(bool on) { m_textToolClicks = on; }

  // Lays the bands out again and repaints them.
  void RecalcLayout();

  // Layout files (".tb", CR LF text of our own): every band with its kind and caption, every
  // tool with its kind, caption, name, text, sub-band, group start and enabled, checked and
  // visible states.
  bool SaveLayout(const std::string& path) const;
  // Reads a file SaveLayout wrote: a band it names is added when missing and then holds exactly
  // the file's tools. False, with the bar unchanged, when the file is missing or malformed.
  bool LoadLayout(const std::string& path);

  // The action behind a tool (tests click it; the owner never needs it).
  QAction* Action(const QString& band, int id) const;
  QMenu* Menu(const QString& band) const;
  QToolBar* ToolBar(const QString& band) const;
  WrappingBand* Wrapping(const QString& band) const;

 Q_SIGNALS:
  void ToolClick(int id, const QString& caption, const QString& name);
  void MenuDropDown(int id);

 private:
  struct Tool;
  struct Band;
  Tool* Find(const QString& band, int id) const;
  void Apply(Tool& tool);
  void SetEverywhere(int id, bool Tool::*state, bool on);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void SetTypedText(QAction* action, const QString& text);

  QMainWindow* m_host;
  QVBoxLayout* m_rows = nullptr;  // the host's rows of wrapping bands, closed by a stretch
  std::map<QString, std::unique_ptr<Band>> m_bands;
  QAction* m_textOnlyChange = nullptr;  // the action whose text alone is being changed
  bool m_textToolClicks = false;
};

}  // namespace quorra
