/*
 * Checks how G_AddAudioTarget and G_AddAudioCycle start and stop sounds by switching the sound
 * objects on and off. Each test builds a scene from JSON text, ends early if it failed to load,
 * installs the records, then alternates component calls with simulated time and compares active
 * states with the recorded events. Times passed to until are scene times, not durations, at 60
 * frames a second, so a play due at 0.5 s is recorded at frame 30.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/records.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace tesslar;

namespace {

// The assets file's events section, with a built-in sound beside it.
const char* kSounds = R"([], "sounds": [{"name": "snd_tap", "synth": "Tap"}])";

// The name repeats the id because the tests expect the bare id as the recorded path. The clip
// loops, so it can't run out and be taken for a stop.
std::string sound(const std::string& id) {
  return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "components": [{"type": "AudioSource", "clip": {"asset": "snd_tap"}, "loop": true}]})";
}

// The settings are pasted straight after the target pair, so they must begin with a comma or be
// empty. The scene needs a sound with the id "s".
std::string player(const std::string& settings) {
  return R"({"id": "pl", "components": [{"type": "G_AddAudioTarget", "target": {"ref": "s"})" + settings + "}]}";
}

// The runner's records, which the dump writes as "sounds"; from after the scene's creation.
void record(SceneRun& run) { run.engine().setService(std::make_shared<RunRecords>()); }

// The sounds as "frame path event"; a record within one frame of the expected one matches (a
// delay due on a frame boundary may land on either side of it).
::testing::AssertionResult sounds(SceneRun& run, const std::vector<std::string>& want) {
  std::vector<std::string> got;
  for (const SoundRecord& r : run.engine().service<RunRecords>()->sounds)
    got.push_back(formatInt(r.frame) + " " + r.path + " " + r.event);
  bool ok = got.size() == want.size();
  for (size_t i = 0; ok && i < got.size(); ++i) {
    // Both texts are cut at their first space: path and event must match exactly, while stoi reads
    // the frame number before it. "31 s play" passes for "30 s play", "32 s play" does not.
    const size_t a = got[i].find(' '), b = want[i].find(' ');
    ok = got[i].substr(a) == want[i].substr(b) && std::abs(std::stoi(got[i]) - std::stoi(want[i])) <= 1;
  }
  if (ok) return ::testing::AssertionSuccess();
  std::string text;
  for (const std::string& g : got) text += " [" + g + "]";
  return ::testing::AssertionFailure() << "sounds:" << text;
}

bool active(SceneRun& run, const std::string& id) { return run.object(id)->activeInHierarchy(); }

TEST(AudioTarget, PlaysByActivatingAndTheLifeTimeCountsFromTheRequest) {
  // The stop (0.2 s) comes before the play (0.5 s): it finds nothing playing, the sound stays on.
  SceneRun run("[" + player(R"(, "isEnableAudioPlayMode": true, "selectPlayEvent": "PlayOnEnable", "playDelayTime": 0.5,
                              "selectStopEvent": "StopAuto", "audioLifeTime": 0.2)") + "," + sound("s") + "]",
               "[]", kSounds);
  ASSERT_TRUE(run.loaded()) << run.problems();
  record(run);
  EXPECT_FALSE(active(run, "s"));  // switched off at creation
  run.until(2.0);
  EXPECT_TRUE(active(run, "s"));
  EXPECT_TRUE(sounds(run, {"30 s play"}));
}

TEST(AudioTarget, RequestsAreNeverMergedAndTheSwitchGatesThem) {
  SceneRun run("[" + player(R"(, "isEnableAudioPlayMode": {"asset": "B_Audio"}, "selectPlayEvent": "PlayOnTrigger",
                              "playDelayTime": 0.1, "selectStopEvent": "StopAuto", "audioLifeTime": 0.5)") + "," +
                   sound("s") + "]",
               R"([{"name": "B_Audio", "type": "Var_Boolean", "value": false}])", kSounds);
  ASSERT_TRUE(run.loaded()) << run.problems();
  record(run);
  run.call("pl", "G_AddAudioTarget", "OnTriggerPlayAudio");  // switch off: runs, changes nothing
  run.until(1.0);
  EXPECT_TRUE(sounds(run, {}));
  run.call("pl", "G_AddAudioTarget", "OnTriggerEnableAudioPlayMode");
  run.call("pl", "G_AddAudioTarget", "OnTriggerPlayAudio");
  run.until(1.2);
  run.call("pl", "G_AddAudioTarget", "OnTriggerPlayAudio");  // its play finds the sound on
  // At 1.2 s the first request has played and its stop at 1.5 s is waiting; the second adds a play
  // at 1.3 s and a stop at 1.7 s, making three. Merged requests would give fewer.
  EXPECT_EQ(run.engine().scheduler().pendingFor(*run.component("pl", "G_AddAudioTarget")).size(), 3u);
  run.until(3.0);
  // Plays at 1.1 and 1.3 (nothing), stops at 1.5 and 1.7 (nothing).
  EXPECT_TRUE(sounds(run, {"66 s play", "90 s stop"}));
  EXPECT_FALSE(active(run, "s"));
}

TEST(AudioTarget, CallsScheduledOnDisableStillRunAndStopOnTriggerStops) {
  SceneRun run("[" + player(R"(, "isEnableAudioPlayMode": true, "selectPlayEvent": "PlayOnDisable", "playDelayTime": 0.2,
                              "selectStopEvent": "StopOnTrigger", "audioLifeTime": 0.3)") + "," + sound("s") + "]",
               "[]", kSounds);
  ASSERT_TRUE(run.loaded()) << run.problems();
  record(run);
  run.until(0.5);
  // Disabling is this player's play moment, so the play is due at 0.5 + 0.2 = 0.7 s, frame 42. The
  // later stop, also requested while inactive, is due at 1.0 + 0.3 = 1.3 s, frame 78.
  run.object("pl")->setActive(false);
  run.until(1.0);
  EXPECT_TRUE(active(run, "s"));
  run.call("pl", "G_AddAudioTarget", "OnTriggerPlayAudio");  // not its play moment
  run.call("pl", "G_AddAudioTarget", "OnTriggerStopAudio");
  run.until(2.0);
  EXPECT_FALSE(active(run, "s"));
  EXPECT_TRUE(sounds(run, {"42 s play", "78 s stop"}));
}

std::string cycle(const std::string& list, const std::string& stop) {
  return R"({"id": "c", "components": [{"type": "G_AddAudioCycle", "isEnableAudioPlayMode": true,
      "selectPlayEvent": "PlayOnTrigger", "playDelayTime": 0, "selectStopEvent": ")" + stop +
         R"(", "audioLifeTime": 0, "targetList": )" + list + "}]}";
}

TEST(AudioCycle, PlaysInTurnAndWaitsWhileTheNextSoundStillPlays) {
  SceneRun run("[" + cycle(R"([{"ref": "a"}, {"ref": "b"}, {"ref": "d"}])", "StopOnTrigger") + "," + sound("a") + "," +
                   sound("b") + "," + sound("d") + "]",
               "[]", kSounds);
  ASSERT_TRUE(run.loaded()) << run.problems();
  record(run);
  std::vector<int32_t> counters;
  auto play = [&] {
    run.call("c", "G_AddAudioCycle", "OnTriggerPlayAudio");
    // A play without delay still gets a frame to run before counter is read, which then holds the
    // index of the entry to try next.
    run.frames(1);
    counters.push_back(run.field("c", "G_AddAudioCycle", "counter").get<int32_t>());
  };
  for (int i = 0; i < 5; ++i) play();
  // The counter wraps to 0 after the third entry, and a waiting request leaves it there instead of
  // skipping ahead to b.
  EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 0, 0, 0}));  // a still playing: the fourth and fifth wait
  run.call("c", "G_AddAudioCycle", "OnTriggerStopAudio");
  run.frames(1);
  EXPECT_FALSE(active(run, "a") || active(run, "b") || active(run, "d"));
  play();
  EXPECT_TRUE(active(run, "a"));
  EXPECT_EQ(counters.back(), 1);
  EXPECT_TRUE(sounds(run, {"1 a play", "2 b play", "3 d play", "6 a stop", "6 b stop",
                                                   "6 d stop", "7 a play"}));
}

TEST(AudioCycle, StepsPastUnsetEntriesAndStopAutoStopsOncePerEnable) {
  SceneRun run("[" + cycle(R"([null, {"ref": "a"}, null, {"ref": "b"}])", "StopAuto") + "," + sound("a") + "," +
                   sound("b") + "]",
               "[]", kSounds);
  ASSERT_TRUE(run.loaded()) << run.problems();
  record(run);
  run.frames(1);  // the enable's stop ran: nothing was playing
  // The first play passes index 0 and starts a at 1, leaving the counter at 2; the second passes 2
  // and starts b at 3, which wraps it to 0.
  for (int i = 0; i < 2; ++i) {
    run.call("c", "G_AddAudioCycle", "OnTriggerPlayAudio");
    run.frames(1);
  }
  EXPECT_TRUE(active(run, "a") && active(run, "b"));
  EXPECT_EQ(run.field("c", "G_AddAudioCycle", "counter").get<int32_t>(), 0);
  // Enabling again brings one more automatic stop, which ends both sounds. The stop belongs to the
  // enable and not to a play, so the sound started afterwards stays on.
  run.object("c")->setActive(false);
  run.object("c")->setActive(true);
  run.frames(1);
  EXPECT_FALSE(active(run, "a") || active(run, "b"));
  run.call("c", "G_AddAudioCycle", "OnTriggerPlayAudio");
  run.frames(1);
  EXPECT_TRUE(active(run, "a"));
}

}  // namespace
