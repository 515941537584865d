/*
 * Checks the title's interface suffix for several type numbers, and the whole title joined from
 * prefix, version and suffix.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/app_info.h"

TEST(AppInfo, TitleNamesVersionAndInterface)
{
  struct Case {
    int type;
    const char* suffix;
  };
  // Types 0, 5 and 99 fall back to type 3's suffix.
  const Case cases[] = {{1, "  FIREWIRE"}, {2, "  PCLINK"}, {3, "  USB"}, {4, "  SIMULATION"},
                        {0, "  USB"},      {5, "  USB"},    {99, "  USB"}};
  for (const auto& c : cases) EXPECT_STREQ(quorra::InterfaceTitleSuffix(c.type), c.suffix) << c.type;
  EXPECT_EQ(std::string(quorra::kTitlePrefix) + quorra::kProgramVersion + quorra::InterfaceTitleSuffix(4),
            "Veltrane Corporation: Tarvix 5.3  SIMULATION");
}
