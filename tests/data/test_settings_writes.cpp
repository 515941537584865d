// Every settings file is written through the one checked write: a file that cannot be written is
// said with its path and the system's reason, the writer answers failure, and what the file held
// before stays.
#include <functional>
#include <string>
#include <vector>

#include <QDir>

#include "data/calibration_file.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "data/preference_file.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "settings_test_support.h"

namespace quorra::test {
namespace {

class SettingsWritesTest : public SettingsTest {};

TEST_F(SettingsWritesTest, AFileThatCannotBeWrittenIsSaidAndStaysUnsaved)
{
  // Tests run as root, whom permissions do not stop: a folder stands where each file would go.
  struct Case {
    const char* file;
    std::function<int()> save;
    int32_t changedBit;  // the shut-down save's mark, kept while the file is not written
  };
  const std::vector<Case> cases = {
      {"Hardware/lab2.mic", [] { return SaveMicroscopeFile(*g_bufferTable[0], "lab2"); }, kApproachChanged},
      {"Hardware/lab2.stm",
       [] {
         g_bufferTable[0]->op_mode = 'S';
         return SaveCalibrationFile(*g_bufferTable[0], g_scanSettings, "lab2");
       },
       kCalibrationChanged},
      {"Hardware/lab2.def", [] { return SaveControllerDefinition(*g_bufferTable[0], g_scanSettings, "lab2"); },
       kControllerChanged},
      {"startup.sta",
       [] { return SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder); }, 0},
      {"Preferences/lab2/Preferences.env",
       [] { return SaveEnvironmentFile(g_bufferTable, g_scanSettings, "lab2", "env", 0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QDir().mkpath(QString::fromStdString(Path(c.file)));
    g_settingsChanged = kApproachChanged | kCalibrationChanged | kControllerChanged;
    boxes_.Clear();
    EXPECT_EQ(c.save(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to write " + Path(c.file) + ": Is a directory"});
    EXPECT_TRUE(QDir(QString::fromStdString(Path(c.file))).exists());
    if (c.changedBit) {
      EXPECT_EQ(g_settingsChanged & c.changedBit, c.changedBit);
    }
  }
}

}  // namespace
}  // namespace quorra::test
