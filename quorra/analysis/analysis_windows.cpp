/*
 * Defines the one shared set of window handles, both empty at start.
 */
#include "analysis/analysis_windows.h"

namespace quorra {

AnalysisWindows g_analysisWindows;

}  // namespace quorra
