// Every example draws what it is about: its screenshot at a chosen frame has the colour of each
// listed thing where the example's main camera projects it (or, for UI, at a point of the screen).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/runner.hpp"
#include "platform/camera/camera.hpp"
#include "platform/draw/image.hpp"

using namespace tesslar;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const fs::path kExamples = fs::path(TESSLAR_SOURCE_DIR) / "examples";

// One colour expected at one place in one frame. The table fills the fields by position, so a new
// or moved field means changing every row.
struct Sight {
  const char* example;
  int frame;
  const char* screen;  // the logical screen; input scripts in screen pixels need the full size
  const char* object;  // an object id whose world position (plus `offset`) is projected; null: `ui`
  // Added to the dumped world position as it is, so the object's rotation and scale don't affect
  // it.
  Vector3 offset;
  // On a 270x480 screen {0.5, 0.05} is 135 pixels from the left and 24 from the bottom, which is
  // row 455 of the image.
  Vector2 ui;        // without an object: the point as fractions of the screen, from the bottom-left
  uint8_t rgb[3];    // the colour drawn there
  // A limit on the worst channel, not on a sum: with 15, an expected red of 68 accepts 83 but not
  // 84.
  int tolerance;     // per channel
  const char* what;  // what a designer sees there
};

// The small sizes are a quarter of the full one on each side, portrait and landscape, which keeps
// its proportions.
constexpr const char* kSmall = "270x480";
constexpr const char* kWide = "480x270";
constexpr const char* kFull = "1080x1920";
// For rows that look at the object's own position.
constexpr Vector3 kAt{0, 0, 0};
// For rows that name an object, whose projected point replaces this one.
constexpr Vector2 kNoUi{0, 0};

// The caption of each example is checked by its own test below; these are the things it shows.
const Sight kSights[] = {
    {"ball_kick", 90, kFull, "ball", kAt, kNoUi, {159, 159, 159}, 40, "the kicked ball in the air"},
    {"ball_kick", 90, kFull, nullptr, kAt, {0.32f, 0.17f}, {242, 140, 38}, 20, "the KICK button"},
    {"bouncing_collectible", 45, kSmall, "coin", kAt, kNoUi, {200, 156, 30}, 40, "the gold coin"},
    {"camera_framing", 120, kWide, "p1", kAt, kNoUi, {182, 67, 57}, 40, "the red player, framed"},
    {"camera_framing", 120, kWide, "p2", kAt, kNoUi, {59, 118, 186}, 40, "the blue player, framed"},
    {"car_track", 300, kWide, "car", kAt, kNoUi, {200, 44, 44}, 40, "the red car on its lap"},
    {"car_track", 300, kWide, nullptr, kAt, {0.8f, 0.06f}, {76, 204, 102}, 20, "the CRUISING sign"},
    {"condition_branch", 30, kSmall, "highLamp", kAt, kNoUi, {58, 165, 78}, 40, "the lit lamp of the branch that holds"},
    {"condition_branch", 30, kSmall, "lowLampOff", kAt, kNoUi, {68, 74, 82}, 15, "the dark lamp of the other branch"},
    {"cutting_toy", 120, kSmall, "table", {-1.2f, 0.5f, -1.5f}, kNoUi, {78, 122, 89}, 40, "the table"},
    {"cutting_toy", 120, kSmall, "blade", kAt, kNoUi, {98, 101, 106}, 40, "the knife's blade, down"},
    {"door_sliding", 180, kSmall, "door", kAt, kNoUi, {145, 87, 39}, 40, "the door, slid open"},
    {"door_sliding", 180, kSmall, "closed", {0, 0, -0.5f}, kNoUi, {41, 51, 69}, 40, "the open doorway"},
    {"drag_sort", 60, kSmall, "bin", {0, 0, 0}, kNoUi, {58, 116, 183}, 40, "the tile, dropped on the bin"},
    {"drag_sort", 60, kSmall, "bin", {0.6f, 0.6f, 0}, kNoUi, {58, 154, 77}, 40, "the bin's rim"},
    {"event_broadcast", 180, kSmall, "a", kAt, kNoUi, {185, 107, 58}, 40, "listener A"},
    {"event_broadcast", 180, kSmall, "b", kAt, kNoUi, {78, 137, 196}, 40, "listener B"},
    {"guards_maze", 600, kSmall, "north", {0, 1, 0}, kNoUi, {234, 129, 47}, 40, "the north guard walking"},
    {"guards_maze", 600, kSmall, "south", {0, 1, 0}, kNoUi, {73, 146, 209}, 40, "the south guard walking"},
    {"guards_maze", 600, kSmall, "wall5", {0, 1, 0}, kNoUi, {167, 160, 144}, 40, "a maze wall"},
    {"health_bar", 120, kSmall, nullptr, kAt, {0.5f, 0.5f}, {51, 204, 76}, 20, "the filled bar"},
    {"joystick_character", 30, kFull, nullptr, kAt, {0.593f, 0.5f}, {255, 153, 51}, 20, "the knob pushed right"},
    {"laser_mirrors", 30, kSmall, "gun", {0, 0, 3}, kNoUi, {255, 0, 0}, 40, "the laser beam"},
    {"laser_mirrors", 30, kSmall, "spot", kAt, kNoUi, {255, 230, 76}, 40, "its hit spot on the wall"},
    {"laser_mirrors", 30, kSmall, "mirror1", {0, 1, 0}, kNoUi, {156, 189, 222}, 40, "a mirror"},
    {"level_controller", 100, kSmall, "title", {-2.45f, 0, 0}, kNoUi, {102, 217, 128}, 40, "the title of level 2"},
    {"parallax_background", 240, kSmall, nullptr, kAt, {0.5f, 0.05f}, {64, 140, 76}, 30, "the near hills"},
    {"parallax_background", 240, kSmall, nullptr, kAt, {0.5f, 0.3f}, {115, 153, 191}, 30, "the far hills"},
    {"platform_path", 121, kSmall, "platform", kAt, kNoUi, {58, 125, 183}, 40, "the platform on the crest"},
    {"score_counter", 180, kSmall, "digits", {1.15f, 0.6f, 0}, kNoUi, {255, 204, 51}, 40, "the score's digit"},
    {"score_label", 180, kSmall, nullptr, kAt, {0.5f, 0.5f}, {255, 255, 255}, 40, "the score label"},
    {"slow_motion", 90, kSmall, "spinner", kAt, kNoUi, {138, 80, 29}, 40, "the spinning cube"},
    {"sound_cycle", 100, kSmall, "step", kAt, kNoUi, {59, 166, 78}, 40, "the ball of the sound playing"},
    {"spawn_pool", 100, kSmall, "spawner", {0, -2.4f, 0}, kNoUi, {200, 156, 30}, 40, "a copy dropping out"},
    {"stored_value", 60, kSmall, "digits", {0.54f, 0, 0}, kNoUi, {102, 217, 128}, 40, "the visit count"},
    {"swipe_ball", 60, kFull, "ball", kAt, kNoUi, {183, 67, 58}, 40, "the ball, one lane over"},
    {"timer_chain", 84, kSmall, "firstLamp", kAt, kNoUi, {195, 156, 39}, 40, "the first timer's lamp, lit"},
    {"timer_chain", 84, kSmall, "secondLampOff", kAt, kNoUi, {68, 74, 82}, 15, "the second still dark"},
    {"title_screen", 150, kSmall, nullptr, kAt, {0.5f, 0.6f}, {255, 204, 51}, 20, "the spun logo"},
    {"trigger_door", 240, kSmall, "door", kAt, kNoUi, {86, 52, 23}, 40, "the risen door"},
    {"trigger_door", 240, kSmall, "ball", kAt, kNoUi, {199, 55, 44}, 40, "the ball past the zone"},
};

std::vector<std::string> exampleNames() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(kExamples))
    if (fs::exists(e.path() / "project.json")) out.push_back(e.path().filename().string());
  // A directory is listed in no particular order; sorting makes the order of the tests' messages
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// The input script the example's expected state is played with, if any.
std::string inputOf(const std::string& example) {
  // A missing or malformed file makes parse throw, which fails the calling test.
  const json expected = json::parse(std::ifstream(kExamples / example / "expected.json"));
  // The script named for the whole example wins here, and otherwise the first run that names one.
  // A run's script doesn't override the shared one, as only one playthrough is drawn.
  std::string input = expected.value("input", "");
  for (const json& run : expected.value("runs", json::array()))
    if (input.empty()) input = run.value("input", "");
  return input.empty() ? "" : (kExamples / example / input).string();
}

// Picture and dump come from the same run, so the dumped positions and camera are those of the
// drawn frame.
struct Shot {
  RgbaImage image;
  json dump;
};

// Plays the example from its start up to the frame, writes the picture and the dump to a temporary
// folder, and reads both back. It returns a value, so it can only use EXPECT: after a failure it
// still returns, and the caller has to check that the image isn't empty.
Shot shoot(const std::string& example, int frame, const std::string& screen) {
  const fs::path dir = fs::temp_directory_path() / ("tesslar-pictures-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  RunOptions o;
  o.projectDir = (kExamples / example).string();
  o.frames = frame;
  o.screen = screen;
  o.inputFile = inputOf(example);
  o.screenshotFile = (dir / (example + ".png")).string();
  o.dumpFile = (dir / (example + ".json")).string();
  std::ostringstream out, err;
  Shot s;
  EXPECT_EQ(runProject(o, out, err), 0) << err.str();
  std::string why;
  EXPECT_TRUE(loadImage(o.screenshotFile, s.image, why)) << why;
  // With exceptions off, a bad dump gives a discarded value, so the folder below is still removed.
  s.dump = json::parse(std::ifstream(o.dumpFile), nullptr, false);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return s;
}

// The result points into the dump and is valid only while that dump lives; it is null when no
// object has the id.
const json* objectById(const json& dump, const std::string& id) {
  for (const json& o : dump["objects"])
    if (o.value("id", "") == id) return &o;
  return nullptr;
}

// Needs an array of at least three numbers.
Vector3 vec3(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }

// The dumped main camera rebuilt in an engine of the screenshot's size, to project with its own
// matrices.
struct Projector {
  Engine engine;
  // Belongs to the engine above, so it is valid only as long as this Projector. It stays null when
  // the dump has no active main camera with an enabled Camera.
  Camera* camera = nullptr;

  Projector(const json& dump, int width, int height) {
    // Must be the picture's own size: the test uses the projected x and y directly as pixels of
    // the image, and the aspect ratio shapes the projection.
    engine.setScreenSize({static_cast<float>(width), static_cast<float>(height)});
    for (const json& o : dump["objects"]) {
      // Inactive cameras are passed over, and the first one that fits ends the search.
      if (o.value("tag", "") != "MainCamera" || !o.value("activeInHierarchy", false)) continue;
      for (const json& c : o["components"]) {
        if (c.value("type", "") != "Camera" || !c.value("enabled", false)) continue;
        GameObject* g = engine.createObject("camera");
        g->transform().setPosition(vec3(o["position"]));
        g->transform().setEulerAngles(vec3(o["rotation"]));
        camera = g->addComponent<Camera>();
        const json& f = c["fields"];
        // The second arguments here and below apply only when the dump leaves a field out.
        camera->orthographic = f.value("orthographic", false);
        camera->orthographicSize = f.value("orthographicSize", 5.0f);
        camera->fieldOfView = f.value("fieldOfView", 60.0f);
        camera->nearClipPlane = f.value("nearClipPlane", 0.3f);
        camera->farClipPlane = f.value("farClipPlane", 1000.0f);
        return;
      }
    }
  }
};

// The largest difference in any of the three channels; alpha isn't looked at. {190, 50, 44}
// against {200, 44, 44} gives 10.
int distance(const uint8_t* p, const uint8_t rgb[3]) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(static_cast<int>(p[i]) - rgb[i]));
  return d;
}

TEST(ExamplePictures, EachShowsWhatItIsAbout) {
  // Runs already drawn, since each one plays a whole example. Both players of camera_framing are
  // looked up under "camera_framing/120/480x270" and share one run.
  std::map<std::string, Shot> shots;
  // Every row is checked, so one run names every example that lost its picture.
  auto check = [&](const Sight& s) {
    const std::string key = std::string(s.example) + "/" + std::to_string(s.frame) + "/" + s.screen;
    if (!shots.count(key)) shots.emplace(key, shoot(s.example, s.frame, s.screen));
    const Shot& shot = shots.at(key);
    ASSERT_FALSE(shot.image.empty());
    const int w = shot.image.width, h = shot.image.height;
    // In pixels from the bottom-left, the same origin as the projected point that may replace it.
    Vector2 at{s.ui.x * w, s.ui.y * h};
    if (s.object) {
      const json* o = objectById(shot.dump, s.object);
      ASSERT_NE(o, nullptr) << "no object " << s.object;
      Projector projector(shot.dump, w, h);
      ASSERT_NE(projector.camera, nullptr) << "no main camera";
      const Vector3 p = projector.camera->worldToScreenPoint(vec3((*o)["position"]) + s.offset);
      // A point behind the camera can still project to an x and y inside the picture, so the depth
      // is checked first.
      ASSERT_GT(p.z, 0) << "behind the camera";
      at = {p.x, p.y};
    }
    // The image's rows start at the top, hence the flip: in a picture 480 high, a height of 24.3
    // becomes row 455. Rounding down before the cast keeps -0.4 at -1, off the screen, where a
    // plain cast would make it 0.
    const int x = static_cast<int>(std::floor(at.x)), y = h - 1 - static_cast<int>(std::floor(at.y));
    ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << "off the screen at " << x << ", " << y;
    // The nearest pixel of the colour within two pixels: lines are thin and edges antialiased.
    int best = 256;
    // Kept for the message, which reports the colour at the exact point and not the nearest match.
    const uint8_t* seen = shot.image.pixel(x, y);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        // At the border the square of 5 by 5 pixels reads edge pixels again instead of leaving the
        // image.
        const int px = std::clamp(x + dx, 0, w - 1), py = std::clamp(y + dy, 0, h - 1);
        best = std::min(best, distance(shot.image.pixel(px, py), s.rgb));
      }
    EXPECT_LE(best, s.tolerance) << "at pixel " << x << ", " << y << " the colour is " << int(seen[0]) << ", "
                                 << int(seen[1]) << ", " << int(seen[2]);
  };
  for (const Sight& s : kSights) {
    SCOPED_TRACE(std::string(s.example) + " at frame " + std::to_string(s.frame) + ": " + s.what);
    // A failed ASSERT inside the lambda returns only from the lambda, so the loop goes on to the
    // next row.
    check(s);
  }
}

// Each says in one line, at the top or the bottom of the screen, what to do or watch.
TEST(ExamplePictures, EachHasACaption) {
  for (const std::string& name : exampleNames()) {
    SCOPED_TRACE(name);
    const json project = json::parse(std::ifstream(kExamples / name / "project.json"));
    // A project that sets no screen counts as portrait.
    const json size = project.value("settings", json::object()).value("screen", json::array({1080, 1920}));
    const Shot shot = shoot(name, 30, size[0] > size[1] ? kWide : kSmall);
    const json* caption = objectById(shot.dump, "caption");
    ASSERT_NE(caption, nullptr) << "no object with the id \"caption\"";
    const json* label = nullptr;
    for (const json& c : (*caption)["components"])
      if (c.value("type", "") == "Label") label = &c["fields"];
    // Both pointers refer into shot.dump, which lives until the end of this pass of the loop.
    ASSERT_NE(label, nullptr) << "the caption is no Label";
    EXPECT_FALSE((*label)["text"].get<std::string>().empty());
    EXPECT_EQ((*label)["text"].get<std::string>().find('\n'), std::string::npos) << "one line";
    uint8_t rgb[3];
    // Turns channels from 0 to 1 into bytes, rounded: 0.2 becomes 51.
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(std::lround((*label)["color"][i].get<double>() * 255));
    // A lower anchor at height 1 means the top edge; any other height sends the search to the
    // bottom band. A rect without the field counts as top.
    const bool top = (*caption)["rect"].value("anchorMin", json::array({0, 1}))[1] == 1;
    // An eighth of the height: 60 rows of 480, so rows 0 to 59 or 420 to 479, and 33 rows of 270.
    const int h = shot.image.height, band = h / 8;
    int inked = 0;
    // Each pixel within 40 of the label's colour adds one, so the blended edges of letters may not
    // count.
    for (int y = top ? 0 : h - band; y < (top ? band : h); ++y)
      for (int x = 0; x < shot.image.width; ++x) inked += distance(shot.image.pixel(x, y), rgb) <= 40;
    EXPECT_GT(inked, 30) << "pixels of the caption's colour in its band";
  }
}

// Each example is in the table above, so none can go blank unnoticed.
TEST(ExamplePictures, EveryExampleHasASight) {
  // A set, because many examples have several rows.
  std::set<std::string> seen;
  for (const Sight& s : kSights) seen.insert(s.example);
  // Checks one direction only. A row for an example that doesn't exist fails in the picture test,
  // where its expected.json can't be parsed.
  for (const std::string& name : exampleNames()) EXPECT_TRUE(seen.count(name)) << name << " has no row in kSights";
}

}  // namespace
