/*
 * The transfers leave their arguments untouched and return 0, so SendCommandToSlave hands back
 * word 1 exactly as its caller filled it.
 */
#include "firmware/comm.h"

namespace firmware {

int32_t WriteDSP(const int32_t*, int32_t)
{
  return 0;
}
int32_t ReadDSP(int32_t*, int32_t)
{
  return 0;
}
int32_t ReadFromSlave(int32_t*)
{
  return 0;
}
int32_t WriteToSlave(int32_t)
{
  return 0;
}

int32_t SendCommandToSlave(SlaveCommand& command)
{
  WriteDSP(command.data(), static_cast<int32_t>(command.size()));
  ReadDSP(&command[1], 1);
  return command[1];
}

}  // namespace firmware
