#pragma once
// The flow drives the screens through GameManager's hooks; this fills them in.

namespace game {

void connectScreensToFlow();

}  // namespace game
