#pragma once
// The setup sheet's Microscope page choices that switch the live microscope mode at once: the
// microscope file and the motor-device buttons.

namespace quorra {

enum class MicroscopeChoice { Unchanged, Loaded, LoadFailed, DeviceNotSupported };
// The file choice: loads the file into the live records at once (not undone by Cancel).
MicroscopeChoice ChooseMicroscopeFile(const char* name);
// Device buttons 121, 122, 123 (codes 6, 3, 2): the live device changes at once.
void ChooseMotorDevice(int code);

}  // namespace quorra
