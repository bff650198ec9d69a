#include "platform/window/window.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/draw/gl.hpp"
#include "platform/draw/renderer.hpp"
#include "platform/draw/text_layout.hpp"
#include "platform/window/inspector.hpp"

namespace tesslar {

namespace {

gl::Proc sdlResolve(const char* name) {
  void* p = SDL_GL_GetProcAddress(name);
  gl::Proc f = nullptr;
  // The copy below moves raw bits, so both pointer types must have the same size; a platform where
  // they differ stops at compile time.
  static_assert(sizeof f == sizeof p);
  std::memcpy(&f, &p, sizeof f);  // an object pointer that holds a function, as SDL hands it out
  return f;
}

// Draws the window in the engine's draw phase, after the GUI pass and the UI layout.
class WindowSystem final : public EngineSystem {
 public:
  explicit WindowSystem(GameWindow* w) : window(w) {}
  void draw() override {
    if (window) window->present();
  }
  // Not owned. The window's destructor sets it to null, because the engine keeps this system and
  // may still run draw phases afterwards.
  GameWindow* window;
};

}  // namespace

struct GameWindow::Impl {
  Engine* engine = nullptr;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<FrameRenderer> renderer;
  std::unique_ptr<Inspector> inspector;
  // Owned by the engine after addSystem; kept here only so that the destructor can detach the
  // window from it.
  WindowSystem* system = nullptr;
  bool imgui = false;
  std::string problems;
  bool captureNext = false;
  std::vector<uint8_t> capture;
  int captureW = 0, captureH = 0;
  bool quit = false;
  // The mouse as the window's events told it, for the overlay (SDL's own state misses events
  // that did not come from the display server, and a window without focus gets none).
  float mouseX = -1, mouseY = -1;
  // mouseHeld follows the button itself; mousePressed stays set from a press until present() has
  // shown it to ImGui once.
  bool mouseHeld = false, mousePressed = false;
  std::map<SDL_FingerID, int> fingers;  // SDL's finger ids to small touch ids, lowest free first

  // The window's part for the game, in drawable pixels from the bottom left: all of it, or with
  // the inspector the space its panels leave (their widths follow the game's shape, which follows
  // this area: the two agree from the first frame on).
  PixelRect gameArea(int dw, int dh) const {
    if (!inspector) return {0, 0, dw, dh};
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    const Vector2 screen = engine->screenSize();
    const PanelRect g = Inspector::layout(static_cast<float>(ww), static_cast<float>(wh),
                                          screen.y > 0 ? screen.x / screen.y : 0).game;
    const float sx = static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
    const float sy = static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
    const int x = static_cast<int>(std::lround(g.x * sx)), w = static_cast<int>(std::lround(g.width * sx));
    const int h = static_cast<int>(std::lround(g.height * sy));
    return {x, dh - static_cast<int>(std::lround(g.y * sy)) - h, std::max(w, 1), std::max(h, 1)};
  }
  // The game fills its area: the logical screen is the area, so nothing is letterboxed.
  PixelRect gameViewport(int dw, int dh) const { return gameArea(dw, dh); }

  // The logical screen is the game's area of the drawable, as `run --screen` sizes it: the scene
  // frames itself for the window's shape.
  void followDrawable() {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (dw <= 0 || dh <= 0) return;
    const PixelRect area = gameArea(dw, dh);
    engine->setScreenSize({static_cast<float>(area.width), static_cast<float>(area.height)});
  }

  // Gives a finger its id for as long as it stays down. With ids 0 and 1 in use, lifting the first
  // frees 0, and the next finger gets 0 while the other keeps 1. A finger that was not seen to go
  // down gets -1, which the caller drops.
  int touchId(SDL_FingerID finger, bool began) {
    auto it = fingers.find(finger);
    if (it != fingers.end()) return it->second;
    if (!began) return -1;
    int id = 0;
    while (std::any_of(fingers.begin(), fingers.end(), [&](const auto& f) { return f.second == id; })) ++id;
    fingers[finger] = id;
    return id;
  }
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}

// Also runs when open() gives up halfway, so each part is checked before it is released. The order
// is the reverse of the building: whatever uses GL goes first, then the context, then the window.
GameWindow::~GameWindow() {
  Impl& s = *impl_;
  if (s.system) s.system->window = nullptr;
  // The ImGui backend and the renderer are torn down with GL calls, which act on the current
  // context, so this one is made current first.
  if (s.context) SDL_GL_MakeCurrent(s.window, s.context);
  if (s.imgui) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  s.inspector.reset();
  s.renderer.reset();
  if (s.context) SDL_GL_DeleteContext(s.context);
  if (s.window) SDL_DestroyWindow(s.window);
  // SDL's video stays up until the process ends: quitting it unloads Mesa's GL driver, which
  // loses memory it never frees.
}

std::unique_ptr<GameWindow> GameWindow::open(Engine& engine, const WindowOptions& options, std::string& why) {
  std::unique_ptr<GameWindow> w(new GameWindow());
  Impl& s = *w->impl_;
  s.engine = &engine;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const auto set = [](const char* v) { return v && *v; };
  if (!set(std::getenv("DISPLAY")) && !set(std::getenv("WAYLAND_DISPLAY")) && !set(asked)) {
    why = "no X11 or Wayland display";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // a touch is a touch; touch 0 moves the pointer itself
  // Only the kind of display the environment names is tried: a failed X11 connection would
  // otherwise go on to Wayland, whose library writes its own complaint to standard error.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!set(asked) && set(x11) != set(wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, set(x11) ? "x11" : "wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (!set(asked) && set(x11) && !set(wayland))
      why = std::string("the X11 display \"") + x11 + "\" (DISPLAY) cannot be reached";
    else if (!set(asked) && set(wayland) && !set(x11))
      why = std::string("the Wayland display \"") + wayland + "\" (WAYLAND_DISPLAY) cannot be reached";
    else
      why = SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing to anyone; asked for by name
  // (SDL_VIDEODRIVER) they are fine.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
    why = "no X11 or Wayland display";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  // Portrait, as tall as most of the display allows; wider with the overlay beside the game.
  const Vector2 screen = engine.screenSize();
  int width = options.width, height = options.height;
  if (width <= 0 || height <= 0) {
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    height = std::min(static_cast<int>(static_cast<float>(usable.h) * 0.9f), 1280);
    width =
        static_cast<int>(static_cast<float>(height) * (screen.y > 0 ? screen.x / screen.y : 9.0f / 16.0f));
    if (options.inspector) width = std::min(width + 800, usable.w);  // the panels beside the game
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  for (int samples : {4, 0}) {  // multisampling when the display offers it
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, flags);
    if (s.window) s.context = SDL_GL_CreateContext(s.window);
    if (s.context) break;
    if (s.window) SDL_DestroyWindow(s.window);
    s.window = nullptr;
  }
  if (!s.context) {
    why = std::string("cannot open an OpenGL 3.3 window (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_GL_MakeCurrent(s.window, s.context);
  SDL_GL_SetSwapInterval(0);  // the play loop paces frames to the target frame rate itself
  s.followDrawable();
  if (!gl::load(sdlResolve, why)) return nullptr;
  s.renderer = FrameRenderer::create(why);
  if (!s.renderer) return nullptr;

  if (options.inspector || options.problems) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is the same every time
    std::filesystem::path font = dejaVuFontPath();
    if (!font.empty()) io.Fonts->AddFontFromFileTTF(font.c_str(), 16.0f);
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(s.window, s.context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    s.imgui = true;
    if (options.inspector) s.inspector = std::make_unique<Inspector>(engine);
  }
  auto sys = std::make_unique<WindowSystem>(w.get());
  s.system = sys.get();
  engine.addSystem(std::move(sys));
  return w;
}

Vector2 GameWindow::toScreen(float x, float y) const {
  const Impl& s = *impl_;
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(s.window, &ww, &wh);
  SDL_GL_GetDrawableSize(s.window, &dw, &dh);
  const Vector2 screen = s.engine->screenSize();
  const PixelRect vp = s.gameViewport(dw, dh);
  const float px = x * static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
  const float py = static_cast<float>(dh) - y * static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
  const float lx = (px - static_cast<float>(vp.x)) * screen.x / static_cast<float>(std::max(vp.width, 1));
  const float ly = (py - static_cast<float>(vp.y)) * screen.y / static_cast<float>(std::max(vp.height, 1));
  return {mathf::clamp(lx, 0.0f, screen.x), mathf::clamp(ly, 0.0f, screen.y)};
}

Vector2 GameWindow::toWindow(Vector2 screenPoint) const {
  const Impl& s = *impl_;
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(s.window, &ww, &wh);
  SDL_GL_GetDrawableSize(s.window, &dw, &dh);
  const Vector2 screen = s.engine->screenSize();
  const PixelRect vp = s.gameViewport(dw, dh);
  const float px =
      static_cast<float>(vp.x) + screenPoint.x * static_cast<float>(vp.width) / std::max(screen.x, 1.0f);
  const float py =
      static_cast<float>(vp.y) + screenPoint.y * static_cast<float>(vp.height) / std::max(screen.y, 1.0f);
  return {px * static_cast<float>(ww) / static_cast<float>(std::max(dw, 1)),
          (static_cast<float>(dh) - py) * static_cast<float>(wh) / static_cast<float>(std::max(dh, 1))};
}

uint32_t GameWindow::windowId() const {
  return SDL_GetWindowID(impl_->window);
}

bool GameWindow::pollEvents() {
  Impl& s = *impl_;
  InputFeed* feed = s.engine->service<InputFeed>();
  auto send = [&](const FedInput& in) {
    if (!feed) return;
    switch (in.kind) {
      case FedInput::PointerDown:
        feed->pointerDown(in.screen);
        break;
      case FedInput::PointerMove:
        feed->pointerMove(in.screen);
        break;
      case FedInput::PointerUp:
        feed->pointerUp(in.screen);
        break;
      case FedInput::Touch:
        feed->touch(in.touchId, in.phase, in.screen);
        break;
    }
    if (onInput) onInput(in);
  };
  s.followDrawable();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    bool overlayWantsMouse = false;
    if (s.imgui) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      overlayWantsMouse = ImGui::GetIO().WantCaptureMouse;
      if (e.type == SDL_MOUSEMOTION)
        s.mouseX = static_cast<float>(e.motion.x), s.mouseY = static_cast<float>(e.motion.y);
      if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
          e.button.button == SDL_BUTTON_LEFT) {
        s.mouseX = static_cast<float>(e.button.x);
        s.mouseY = static_cast<float>(e.button.y);
        s.mouseHeld = e.type == SDL_MOUSEBUTTONDOWN;
        s.mousePressed = s.mousePressed || s.mouseHeld;
      }
    }
    switch (e.type) {
      case SDL_QUIT:
        s.quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.quit = true;
        // Before the events behind it, which are in the new size's pixels.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) s.followDrawable();
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE && !(s.imgui && ImGui::GetIO().WantCaptureKeyboard))
          s.quit = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || overlayWantsMouse)
          break;
        send({FedInput::PointerDown,
              toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID ||
            (overlayWantsMouse && !(e.motion.state & SDL_BUTTON_LMASK)))
          break;
        send({FedInput::PointerMove,
              toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        send({FedInput::PointerUp, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const bool began = e.type == SDL_FINGERDOWN;
        int id = s.touchId(e.tfinger.fingerId, began);
        if (id < 0) break;
        int ww = 1, wh = 1;
        SDL_GetWindowSize(s.window, &ww, &wh);
        FedInput in{FedInput::Touch,
                    toScreen(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)), id,
                    began                    ? TouchPhase::Began
                    : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                             : TouchPhase::Moved};
        if (e.type == SDL_FINGERUP) s.fingers.erase(e.tfinger.fingerId);
        send(in);
        break;
      }
      default:
        break;
    }
  }
  return !s.quit;
}

void GameWindow::present() {
  Impl& s = *impl_;
  int dw = 1, dh = 1;
  SDL_GL_GetDrawableSize(s.window, &dw, &dh);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (s.inspector) {  // the panels' background; the game draws into its own part
    gl::Disable(GL_SCISSOR_TEST);
    gl::Viewport(0, 0, dw, dh);
    gl::ClearColor(0.06f, 0.06f, 0.07f, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  s.renderer->drawFrame(*s.engine, s.gameArea(dw, dh));
  if (s.imgui) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (s.mouseX >= 0) io.MousePos = {s.mouseX, s.mouseY};
    io.MouseDown[0] = s.mouseHeld || s.mousePressed;  // a click within one frame still counts
    s.mousePressed = false;
    ImGui::NewFrame();
    // The problems of a watched file go over the game, beside the inspector's panels when it shows.
    PanelRect over{0, 0, io.DisplaySize.x, io.DisplaySize.y};
    if (s.inspector) {
      const Vector2 screen = s.engine->screenSize();
      const InspectorLayout layout =
          Inspector::layout(io.DisplaySize.x, io.DisplaySize.y, screen.y > 0 ? screen.x / screen.y : 0);
      s.inspector->draw(layout);
      over = layout.game;
    }
    if (!s.problems.empty()) {
      ImGui::SetNextWindowPos({over.x + 10, over.y + 10}, ImGuiCond_Always);
      ImGui::SetNextWindowSize({std::max(over.width - 20, 1.0f), 0}, ImGuiCond_Always);
      ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.45f, 0.05f, 0.05f, 0.92f));
      ImGui::Begin("Problems", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoResize);
      ImGui::TextUnformatted("The last good scene keeps running until the file loads again:");
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(s.problems.c_str());
      ImGui::PopTextWrapPos();
      ImGui::End();
      ImGui::PopStyleColor();
    }
    ImGui::Render();
    gl::Viewport(0, 0, dw, dh);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }
  if (s.captureNext) {
    s.captureNext = false;
    s.capture.assign(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4, 0);
    gl::ReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, s.capture.data());
    s.captureW = dw;
    s.captureH = dh;
  }
  SDL_GL_SwapWindow(s.window);
}

Inspector* GameWindow::inspector() const { return impl_->inspector.get(); }

void GameWindow::setProblems(std::string text) { impl_->problems = std::move(text); }

const std::string& GameWindow::problems() const { return impl_->problems; }

void GameWindow::captureNextFrame() { impl_->captureNext = true; }

// Copies the latest capture and keeps it, so it can be read again. False means that no pixels have
// been captured yet.
bool GameWindow::captured(std::vector<uint8_t>& rgba, int& width, int& height) const {
  if (impl_->capture.empty()) return false;
  rgba = impl_->capture;
  width = impl_->captureW;
  height = impl_->captureH;
  return true;
}

}  // namespace tesslar
