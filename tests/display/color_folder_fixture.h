#pragma once
// A program folder of its own with an empty "Colors" folder, the default settings names and the
// default colour table, for the tests of colour files and colour editing.
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "data/settings_io.h"
#include "data/settings_names.h"

namespace quorra::test {

class ColorFolderTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(folder_.isValid());
    root_ = folder_.path().toStdString() + "/";
    QDir().mkpath(QString::fromStdString(root_ + "Colors"));
    CopyField(g_programFolder, root_.c_str());
    SetDefaultSettingsFileNames();
  }

  QTemporaryDir folder_;
  std::string root_;
};

}  // namespace quorra::test
