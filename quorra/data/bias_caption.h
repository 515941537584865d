#pragma once
// The bias label of a buffer, as the scan title of the image window, the data preview and the
// servo page show it.

namespace quorra {

// Writes the bias labels of live buffer `index` into the texts that are given (either may be
// null): the short form of the scan title ("Bias=", at most 7 characters and the terminator) and
// the long form of value fields ("Tip Bias[V]", at most 15 characters and the terminator). With
// the second-generation electronics the label names where the bias is applied (BiasAppliedTo).
void GetBiasCaption(int index, char* shortText, char* longText);

}  // namespace quorra
