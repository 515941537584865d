#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include "app/file_list_menus.h"
#include "app/main_bar_layout.h"
#include "app/services.h"
#include "app/shell_state.h"
#include "app/ui/main_frame.h"
#include "app/ui/shell_services.h"
#include "data/buffer_banks.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/services.h"
#include "display/ui/buffer_window.h"
#include "display/ui/display_services.h"
#include "platform/message_service.h"
#include "platform/service_stand_in.h"
#include "platform/ui/tool_band.h"
#include "platform/ui/wrapping_band.h"
#include "platform/window_registry.h"
#include "program_folder_fixture.h"
#include "scripting/script_process.h"
#include "scripting/services.h"
#include "spectroscopy/services.h"
#include "ui_test_env.h"

using namespace quorra;

namespace {

// Every band's tools as "band id caption name [text] states".
std::vector<std::string> Snapshot(const ToolBandBar& bar, const std::vector<QString>& bands)
{
  std::vector<std::string> lines;
  for (const QString& band : bands)
    for (int id : bar.ToolIds(band))
      lines.push_back((band + " " + QString::number(id) + " " + bar.Caption(band, id) + " " + bar.Name(band, id) + " " +
                       bar.Text(band, id) + (bar.IsEnabled(band, id) ? " E" : " -") +
                       (bar.IsChecked(band, id) ? "C" : "-") + (bar.IsVisible(band, id) ? "V" : "-"))
                          .toStdString());
  return lines;
}

QByteArray ReadAll(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ToolBandLayout, ALoadedFileRestoresBandsToolsCaptionsAndStates)
{
  quorra_test::EnsureWidgetsApp();
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/Main53.tb").toStdString();
  QMainWindow host;
  ToolBandBar bar(&host);
  bar.AddBand("Menu", BandKind::MenuBar);
  bar.AddBand("MST", BandKind::Menu, "Scripts");
  bar.AddBand("B1", BandKind::ToolBar, "Information");
  bar.AddTool("Menu", 121, "Scripts", ToolKind::SubMenu, {}, "MST");
  bar.AddTool("MST", 87, "Edit...");
  bar.AddTool("MST", 20259, "tab\there \\ x.vbs", ToolKind::Button, "SCRIPT1", {}, true);
  bar.AddTool("B1", 90, "Info Field", ToolKind::Text);
  bar.SetText("B1", 90, "Scanning");
  bar.AddTool("B1", 97, "%", ToolKind::Label);
  bar.AddTool("B1", 110, "ArithOperator", ToolKind::List, "operator");
  bar.SetText("B1", 110, "avrg");
  bar.SetChecked("MST", 20259, true);
  bar.SetEnabled("MST", 87, false);
  bar.SetVisible("B1", 90, false);
  // A tool-bar button shows its name as its tip; a menu entry's name is a key, never shown.
  bar.AddTool("B1", 93, "Enable", ToolKind::Button, "enable the controller");
  EXPECT_EQ(bar.Action("B1", 93)->toolTip(), QStringLiteral("enable the controller"));
  EXPECT_NE(bar.Action("MST", 20259)->toolTip(), QStringLiteral("SCRIPT1"));
  const std::vector<QString> bands = {"Menu", "MST", "B1"};
  const std::vector<std::string> saved = Snapshot(bar, bands);
  ASSERT_TRUE(bar.SaveLayout(path));
  const QByteArray bytes = ReadAll(QString::fromStdString(path));
  EXPECT_TRUE(bytes.startsWith("ToolBandLayout\t1\r\n"));
  EXPECT_TRUE(bytes.endsWith("end\r\n"));
  EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));

  bar.SetCaption("MST", 87, "Changed");
  bar.SetEnabled("MST", 87, true);
  bar.SetChecked("MST", 20259, false);
  bar.RemoveTool("B1", 90);
  bar.AddTool("MST", 20260, "extra.vbs");
  ASSERT_TRUE(bar.LoadLayout(path));
  EXPECT_EQ(Snapshot(bar, bands), saved);

  // The sub-menu still opens once per drop-down, however often the layout was loaded.
  ASSERT_TRUE(bar.LoadLayout(path));
  int dropDowns = 0;
  QObject::connect(&bar, &ToolBandBar::MenuDropDown, [&](int) { ++dropDowns; });
  Q_EMIT bar.Menu("MST")->aboutToShow();
  EXPECT_EQ(dropDowns, 1);

  // A band the bar lacks is made; a file of another program's tools is refused whole.
  QMainWindow other;
  ToolBandBar empty(&other);
  ASSERT_TRUE(empty.LoadLayout(path));
  EXPECT_EQ(Snapshot(empty, bands), saved);
  for (const QByteArray& damaged :
       {QByteArray("ToolBandLayout\t1\r\ntool\tMST\t87\t0\t0\t1\t0\t1\tx\t\t\t\r\nend\r\n"),
        QByteArray("ToolBandLayout\t1\r\nband\tMST\t1\tScripts\r\n"), QByteArray("something else\r\nend\r\n"),
        QByteArray("ToolBandLayout\t1\r\nband\tMST\t9\tScripts\r\nend\r\n")}) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();
    EXPECT_FALSE(bar.LoadLayout(path)) << damaged.constData();
    EXPECT_EQ(Snapshot(bar, bands), saved);
  }
  EXPECT_FALSE(bar.LoadLayout((dir.path() + "/missing.tb").toStdString()));
}

namespace {

struct FileListBarFixture {
  TestMessageService boxes;
  ScopedMessageService scopedBoxes{boxes};
  QTemporaryDir dir;
  QTemporaryDir settings;
  CMainFrameDlg frame;
  FileListBarFixture()
  {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path() + "/user");
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settings.path() + "/machine");
    quorra_test::WriteProgramFolder(dir.path());
    InitBufferRecords();
    ResetShellState();
    g_viewOnly = 0;
    theApp.m_startupComplete = 1;
    // The main window's services, as start-up registers them with the window.
    InstallShellServices();
  }
  ~FileListBarFixture() { RegisterShellServices(nullptr); }
};

}  // namespace

TEST(MainBarLayout, TheSetFileKeepsTheBarAndEveryModeStaysReachable)
{
  quorra_test::EnsureWidgetsApp();
  FileListBarFixture f;
  ToolBandBar& bar = *f.frame.m_activeBar;
  f.frame.SaveMasterToolbarLayout();
  EXPECT_TRUE(QFile::exists(f.dir.path() + "/MainMaster.tb"));

  // The shell services of the main window write and read the set's file.
  InstallShellServices();
  bar.SetCaption("HELP", 130, "Our homepage");
  bar.SetVisible("VIEW", 31, false);
  bar.RemoveTool("MOD", 128);
  bar.RemoveTool("MOD", 127);
  bar.RemoveTool("VIEW", 68);
  shell().SaveToolbarLayout("default");
  EXPECT_TRUE(QFile::exists(f.dir.path() + "/Preferences/default/Main53.tb"));
  bar.SetCaption("HELP", 130, "Homepage");
  shell().LoadToolbarLayout("default");
  EXPECT_EQ(bar.Caption("HELP", 130), "Our homepage");
  EXPECT_TRUE(bar.IsVisible("VIEW", 31));
  EXPECT_EQ(bar.Caption("MOD", 128), "AFM");
  EXPECT_EQ(bar.Caption("MOD", 127), "AC AFM");
  EXPECT_EQ(bar.Caption("VIEW", 68), "AC mode control");
  EXPECT_EQ(bar.ToolIds("MOD"), (std::vector<int>{125, 128, 127}));

  // The master file still holds the template's bar.
  EXPECT_TRUE(ReadAll(f.dir.path() + "/MainMaster.tb").contains("\tHomepage\t"));
  RegisterShellServices(nullptr);
}

TEST(MainBarLayout, ListEntriesInTheBarDispatchTheirClicks)
{
  quorra_test::EnsureWidgetsApp();
  FileListBarFixture f;
  ToolBandBar& bar = *f.frame.m_activeBar;
  ASSERT_EQ(SaveDesktopFile("", g_programFolder, "Lab"), 0);
  ASSERT_EQ(SaveDesktopFile("", g_programFolder, "Bench"), 0);
  CopyField(g_settingsFileNames.desktop, "Bench");
  f.frame.BuildFolderMenus();
  EXPECT_EQ(bar.ToolIds("MDE"), (std::vector<int>{126, 37, 20129, 20130}));
  EXPECT_EQ(bar.Caption("MDE", 20130), "Lab");
  EXPECT_EQ(bar.Name("MDE", 20130), "DESK1");
  EXPECT_TRUE(bar.IsChecked("MDE", 20129));
  EXPECT_EQ(bar.Caption("MEV", 20001), "default");

  bar.Action("MDE", 20130)->trigger();
  EXPECT_STREQ(g_settingsFileNames.desktop, "Lab");
  EXPECT_TRUE(bar.IsChecked("MDE", 20130));  // the click rebuilt the lists
  EXPECT_FALSE(bar.IsChecked("MDE", 20129));

  // Before start-up has finished a click does nothing.
  theApp.m_startupComplete = 0;
  bar.Action("MDE", 20129)->trigger();
  EXPECT_STREQ(g_settingsFileNames.desktop, "Lab");
}

// The commands that no menu of the template offers stand in the Customize menu of the menu bar,
// and a set file written without them (by an older program) does not take them away. Each entry
// runs its command: the two live pages and the AC-mode window, the profile editors, the cell and
// the two pulse scripts.
TEST(MainBarLayout, CommandsWithoutAMenuOfTheirOwnAreOnTheCustomizeMenu)
{
  quorra_test::EnsureWidgetsApp();
  FileListBarFixture f;
  ResetAllServices();
  InstallShellServices();
  ToolBandBar& bar = *f.frame.m_activeBar;
  QAction* opener = bar.Action("Menu", kCustomizeMenuTool);
  ASSERT_NE(opener, nullptr);
  EXPECT_EQ(opener->menu(), bar.Menu("SysCustomize"));
  EXPECT_EQ(opener->text(), "Customize");

  QWidget spsPage, ecPage, acMode;
  RegisterWindow(WindowId::PointSpectroscopyPage, &spsPage);
  RegisterWindow(WindowId::EcPage, &ecPage);
  RegisterWindow(WindowId::AcMode, &acMode);
  struct Case {
    int id;
    QWidget* shown;
    const char* member;
    const char* script;
  };
  const Case cases[] = {
      {1, &spsPage, nullptr, nullptr},
      {2, &ecPage, nullptr, nullptr},
      {98, &acMode, nullptr, nullptr},
      {72, nullptr, "EditProfile", nullptr},
      {82, nullptr, "EditProfile", nullptr},
      {61, nullptr, "SwitchEcCell", nullptr},
      {85, nullptr, "RunScript", "pulsescriptSPS.vbs"},
      {84, nullptr, "RunScript", "pulsescriptEC.vbs"},
  };
  std::vector<int> ids;
  for (const Case& c : cases) ids.push_back(c.id);
  std::vector<int> onMenu = bar.ToolIds("SysCustomize");
  std::sort(onMenu.begin(), onMenu.end());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(onMenu, ids);

  // The pulse scripts run from the scripts folder, which holds them.
  for (const char* name : {"pulsescriptSPS.vbs", "pulsescriptEC.vbs"}) {
    const QString path = ScriptPath(QString::fromLatin1(name));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("' pulse\r\n");
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      QAction* entry = bar.Action("SysCustomize", c.id);
      ASSERT_NE(entry, nullptr);
      EXPECT_FALSE(entry->text().isEmpty());
      SpectroscopyServicesStandInObject().ClearCalls();
      ScriptingServicesStandInObject().ClearCalls();
      entry->trigger();
      if (c.shown) {
        EXPECT_TRUE(c.shown->isVisible());
        c.shown->hide();
      }
      if (c.member) {
        const std::vector<std::string> calls =
            c.script ? ScriptingServicesStandInObject().Calls() : SpectroscopyServicesStandInObject().Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.member), calls.end());
      }
      if (c.script) {
        EXPECT_STREQ(g_settingsFileNames.script, c.script);
      }
    }
    // A set file from before: no Customize entry on the menu bar, an empty Customize menu.
    bar.RemoveAllTools("SysCustomize");
    bar.RemoveTool("Menu", kCustomizeMenuTool);
    shell().SaveToolbarLayout("default");
    shell().LoadToolbarLayout("default");
    ASSERT_NE(bar.Action("Menu", kCustomizeMenuTool), nullptr);
  }
  ResetAllServices();
  ResetWindowRegistry();
}

// After a layout file is read, each tool of the main window's tool bars is found by its accessible
// name once: the buttons of the tools the file replaced do not stay behind hidden.
TEST(MainBarLayout, AReadLayoutLeavesOneButtonPerTool)
{
  quorra_test::EnsureWidgetsApp();
  FileListBarFixture f;
  f.frame.SaveToolbarLayout("default");
  f.frame.LoadToolbarLayout("default");
  f.frame.LoadToolbarLayout("default");
  std::map<QString, int> named;
  for (QToolButton* button : f.frame.findChildren<QToolButton*>()) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    ++named[accessible->text(QAccessible::Name)];
  }
  for (const char* name : {"Scan & Approach Control", "Servo Control", "Data Buffers (Images)", "Enable"})
    EXPECT_EQ(named[name], 1) << name;
  for (const auto& [name, count] : named)
    if (!name.isEmpty()) {
      EXPECT_EQ(count, 1) << name.toStdString();
    }
}

// The Data Buffers window's bands are kept per preference set: each set's file brings back the
// bands shown when the program left that set.
TEST(MainBarLayout, EachPreferenceSetKeepsItsDataBuffersBands)
{
  quorra_test::EnsureWidgetsApp();
  FileListBarFixture f;
  InstallDisplayServices();
  std::unique_ptr<QWidget> window(CreateBufferWindow(nullptr));
  auto* zoom = window->findChild<WrappingBand*>(QStringLiteral("BZM"));
  auto* print = window->findChild<WrappingBand*>(QStringLiteral("BPR"));
  ASSERT_TRUE(zoom && print);
  const QString sets = QString::fromLocal8Bit(g_programFolder) + "Preferences/";
  ASSERT_TRUE(QDir().mkpath(sets + "lab"));
  ASSERT_TRUE(QFile::copy(sets + "default/Preferences.env", sets + "lab/Preferences.env"));

  zoom->hide();  // in "default"
  f.frame.OnToolClick(20002, "lab", "ENV");
  ASSERT_STREQ(g_settingsFileNames.preferenceSet, "lab");
  EXPECT_TRUE(QFileInfo::exists(sets + "default/Images53.tb"));
  zoom->show();
  print->hide();  // in "lab"
  f.frame.OnToolClick(20001, "default", "ENV1");
  ASSERT_STREQ(g_settingsFileNames.preferenceSet, "default");
  EXPECT_TRUE(zoom->isHidden());
  EXPECT_FALSE(print->isHidden());
  f.frame.OnToolClick(20002, "lab", "ENV");
  EXPECT_FALSE(zoom->isHidden());
  EXPECT_TRUE(print->isHidden());

  // A damaged file leaves the bands as they are when the set is read again.
  QFile damaged(sets + "lab/Images53.tb");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("DataBuffersBar\t1\r\nband\tBZM\tyes\r\nend\r\n");
  damaged.close();
  f.frame.OnToolClick(62, {}, {});
  EXPECT_FALSE(zoom->isHidden());
  EXPECT_TRUE(print->isHidden());
  window.reset();
  ResetAllServices();
}
