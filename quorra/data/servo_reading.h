#pragma once
// The latest Z servo reading the controller reported; written by the reply processing.
namespace quorra {

extern float g_servoReading;

}  // namespace quorra
