#pragma once
// The scan-control pages' short number format (the property sheet's FormatValue).

namespace quorra {

// Mode 0: "%0.1f" from a magnitude of 2.0, "%0.2f" from 1.0, else "%0.3f". Mode 1: "0.0" below
// a magnitude of 0.1, else the general value format. Other modes: the general value format.
// `text` holds at least 16 bytes. Returns the text's length.
int ScanCntrlFormatValue(const float* value, char* text, int mode);

}  // namespace quorra
