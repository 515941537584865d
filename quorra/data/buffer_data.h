#pragma once
// Whether image data would be lost by reloading or reconfiguring the live buffers.
namespace quorra {

// 1 when any live buffer below the buffer count has valid samples, else 0.
int AnyBufferHasData();

}  // namespace quorra
