#pragma once
// Pauses of the UI thread that keep the windows painting: events other than user input are
// served while the time runs. On any other thread the pause is a plain sleep.
namespace quorra {

void WaitKeepingWindowsPainted(int milliseconds);

}  // namespace quorra
