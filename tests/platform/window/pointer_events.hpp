// Pointer input for window tests, pushed as real SDL events so the window's own translation runs.
#pragma once

#include <SDL.h>

#include <cmath>

#include "platform/core/math.hpp"
#include "platform/window/window.hpp"

namespace tesslar {

enum class Press { Down, Move, Up };

// A press, a move or a release at a window point, as the mouse or as one finger of a touch screen.
inline void pushPointer(GameWindow& w, Press what, Vector2 windowPoint, bool touch, SDL_FingerID finger) {
  SDL_Event e{};
  const Sint32 x = static_cast<Sint32>(std::lround(windowPoint.x));
  const Sint32 y = static_cast<Sint32>(std::lround(windowPoint.y));
  if (touch) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(SDL_GetWindowFromID(w.windowId()), &ww, &wh);
    e.type = what == Press::Down ? SDL_FINGERDOWN : what == Press::Move ? SDL_FINGERMOTION : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = windowPoint.x / static_cast<float>(ww);
    e.tfinger.y = windowPoint.y / static_cast<float>(wh);
    e.tfinger.pressure = 1;
    e.tfinger.windowID = w.windowId();
  } else if (what == Press::Move) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = w.windowId();
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.type = what == Press::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = w.windowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = what == Press::Down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

}  // namespace tesslar
