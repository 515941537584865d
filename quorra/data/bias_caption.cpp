/*
 * Picks the label from BiasAppliedTo: 2 keeps the tip wording, 1 gives the probe and other values
 * the sample. Without g_corvan2Electronics, or with an index outside the live bank, the tip
 * wording stands.
 */
#include "data/bias_caption.h"

#include <cstring>

#include "data/buffer_banks.h"
#include "data/microscope_file.h"

namespace quorra {

void GetBiasCaption(int index, char* shortText, char* longText)
{
  const char* shortForm = "Bias=";
  const char* longForm = "Tip Bias[V]";
  if (g_corvan2Electronics && index >= 0 && index < MaxBuffers) {
    switch (g_bufferTable[index]->BiasAppliedTo) {
      case 2:
        break;
      case 1:
        shortForm = "Probe@";
        longForm = "Probe Bias[V]";
        break;
      default:
        shortForm = "Sample@";
        longForm = "Sample Bias[V]";
        break;
    }
  }
  if (shortText) std::strcpy(shortText, shortForm);
  if (longText) std::strcpy(longText, longForm);
}

}  // namespace quorra
