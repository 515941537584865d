#pragma once
// Values the data and controller start-up gives before any file is read.
namespace quorra {

struct WindowComposition;

// All ten compositions framed (0, 0, 800, 600); each window with its frame and image measures at
// 100 (the image height 300) and the caption offsets 46, -54, -74, -74; everything else 0.
void SetDefaultCompositions(WindowComposition& table);

}  // namespace quorra
