/*
 * Supplies the definitions behind the service table that services.h declares.
 */
#include "analysis/services.h"

namespace quorra {

QUORRA_DEFINE_SERVICES(AnalysisServices, QUORRA_ANALYSIS_SERVICES, analysis)

}  // namespace quorra
