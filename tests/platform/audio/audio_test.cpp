// Audio sources: plays and stops follow the object's activation, and are recorded for the dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio/audio.hpp"
#include "platform/core/records.hpp"
#include "platform/io/project.hpp"

namespace tesslar {
namespace {

// Remembers what the sources asked of the output.
class FakeOutput : public AudioOutput {
 public:
  // Logs 1 or 0 for whether the clip has samples, then the volume with six decimals. Voices are
  // numbered from 1, so a later "stop 1" refers to the first play.
  int play(std::shared_ptr<const ClipSamples> s, float volume, bool loop) override {
    log.push_back("play " + std::to_string(s->data.size() > 0) + " " + std::to_string(volume) +
                  (loop ? " loop" : ""));
    return ++next;
  }
  void stop(int voice) override { log.push_back("stop " + std::to_string(voice)); }
  void setVolume(int voice, float volume) override {
    log.push_back("volume " + std::to_string(voice) + " " + std::to_string(volume));
  }
  // Says no even for a voice just started. The copy test still expects its sources to report
  // playing, so they cannot take that state from here.
  bool isPlaying(int) const override { return false; }
  std::vector<std::string> log;
  int next = 0;
};

class Audio : public ::testing::Test {
 protected:
  // The object is made inactive before the source is added, so nothing sounds until a test has set
  // its fields and activates it.
  void SetUp() override {
    engine.setService(records);
    clip.setName("snd_tap");
    clip.synth = AudioClip::Synth::Tap;
    parent = engine.createObject("Sounds");
    object = engine.createObject("Tap", &parent->transform());
    object->setActive(false);
    source = object->addComponent<AudioSource>();
    source->clip = &clip;
  }
  // One line per recorded sound: frame, object path, clip name and event. The path is built from
  // the names Sounds and Tap given in SetUp.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (auto& s : records->sounds)
      out.push_back(std::to_string(s.frame) + " " + s.path + " " + s.clip + " " + s.event);
    return out;
  }
  Engine engine;
  std::shared_ptr<RunRecords> records = std::make_shared<RunRecords>();
  AudioClip clip;
  GameObject* parent = nullptr;
  GameObject* object = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(Audio, PlaysWhenItsObjectBecomesActiveAndStopsWhenItIsDeactivated) {
  // A loop cannot run out during the steps, so each stop seen here comes from a deactivation.
  source->loop = true;
  engine.step(0.01);
  EXPECT_TRUE(events().empty()) << "an inactive object is silent";
  object->setActive(true);
  engine.step(0.01);
  parent->setActive(false);  // deactivating a parent deactivates the sound too
  engine.step(0.01);
  parent->setActive(true);
  // The changes are made between steps, so each event carries the number of steps done so far.
  // Reactivating the parent starts the sound again without a call to Play.
  EXPECT_EQ(events(), (std::vector<std::string>{"1 Sounds/Tap snd_tap play", "2 Sounds/Tap snd_tap stop",
                                                "3 Sounds/Tap snd_tap play"}));
  EXPECT_TRUE(source->isPlaying);
  // Disabling the component stops the sound at once, with no step in between, so the frame is
  // still 3.
  source->setEnabled(false);
  EXPECT_FALSE(source->isPlaying);
  EXPECT_EQ(events().back(), "3 Sounds/Tap snd_tap stop");
}

TEST_F(Audio, WithoutPlayOnAwakeOnlyPlayStartsIt) {
  source->playOnAwake = false;
  object->setActive(true);
  EXPECT_TRUE(events().empty());
  source->Play();
  source->Play();  // again: from the beginning
  // No step has run, so everything is in frame 0. The second Play stops the running sound before
  // it starts anew.
  EXPECT_EQ(events(), (std::vector<std::string>{"0 Sounds/Tap snd_tap play", "0 Sounds/Tap snd_tap stop",
                                                "0 Sounds/Tap snd_tap play"}));
  source->clip = nullptr;
  source->Stop();
  source->Play();
  EXPECT_EQ(events().size(), 4u) << "stopping is recorded; with no clip there is nothing to play";
}

TEST_F(Audio, AOneShotEndsByItselfInRealTimeALoopDoesNot) {
  // The same synthesized clip as the fixture's, so its length tells when the source must end.
  const double length = synthesize(AudioClip::Synth::Tap).seconds();
  ASSERT_GT(length, 0.01);
  engine.time().setTimeScale(0);  // sound runs in real time, paused game or not
  object->setActive(true);
  engine.step(length / 2);
  EXPECT_TRUE(source->isPlaying);
  // One and a half lengths have now passed in unscaled time; with a time scale of 0 the scaled
  // clock has not moved.
  engine.step(length);
  EXPECT_FALSE(source->isPlaying);
  object->setActive(false);
  EXPECT_EQ(events().size(), 1u) << "a clip that ended is not stopped again";

  source->loop = true;
  object->setActive(true);
  // Three lengths would have ended a one-shot; the loop goes on.
  engine.step(length * 3);
  EXPECT_TRUE(source->isPlaying);
}

TEST_F(Audio, ACopyOfAPlayingSourceStartsItsOwnSound) {
  auto out = std::make_shared<FakeOutput>();
  engine.setService<AudioOutput>(out);
  source->loop = true;
  object->setActive(true);
  // The copy is made under an active parent, so it starts right away. It needs a voice of its own:
  // with the original's number, stopping one would silence the other.
  GameObject* copy = engine.instantiate(*object, &parent->transform());
  copy->setName("Copy");
  EXPECT_TRUE(source->isPlaying);
  EXPECT_TRUE(copy->getComponent<AudioSource>()->isPlaying);
  EXPECT_EQ(out->log, (std::vector<std::string>{"play 1 1.000000 loop", "play 1 1.000000 loop"}))
      << "no stop of the original";
}

TEST_F(Audio, TheOutputHearsVolumeAndLoopAndStops) {
  auto out = std::make_shared<FakeOutput>();
  engine.setService<AudioOutput>(out);
  source->volume = 0.5f;
  source->loop = true;
  object->setActive(true);
  source->volume = 2;  // clamped to full
  engine.step(0.01);
  object->setActive(false);
  // The new volume reaches the voice already playing instead of restarting it, and the stop names
  // the number that play returned.
  EXPECT_EQ(out->log, (std::vector<std::string>{"play 1 0.500000 loop", "volume 1 1.000000", "stop 1"}));
}

TEST(AudioClips, WavFilesOfTheProjectDecodeAndBadOnesAreReportedOnce) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tesslar-audio-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sounds");
  ClipSamples win = synthesize(AudioClip::Synth::Win);
  // The temporary stream is closed at the end of the statement, so the whole file is on disk
  // before it is read.
  std::ofstream(dir / "sounds/win.wav", std::ios::binary) << encodeWav(win);
  std::ofstream(dir / "sounds/bad.wav", std::ios::binary) << "RIFF nonsense";
  Engine engine;
  auto project = std::make_shared<Project>();
  // canonical() fails on a path that does not exist, so the directories have to be created first.
  project->root = fs::canonical(dir);
  engine.setService(project);

  AudioClip good, bad, outside;
  good.file = "sounds/win.wav";
  bad.file = "sounds/bad.wav";
  // Climbs out of the project root, so it must be refused and reported like a broken file.
  outside.file = "../elsewhere.wav";
  auto samples = good.samples(engine);
  ASSERT_TRUE(samples);
  EXPECT_NEAR(samples->seconds(), win.seconds(), 0.01);
  // A 16-bit step is about 0.00003 of full scale, well within the tolerance. The middle sample is
  // also off if the decoded data is shifted.
  EXPECT_NEAR(samples->data[win.data.size() / 2], win.data[win.data.size() / 2], 1e-3f)
      << "16-bit round trip";
  EXPECT_FALSE(bad.samples(engine));
  EXPECT_FALSE(bad.samples(engine));
  EXPECT_FALSE(outside.samples(engine));
  // bad was asked for twice and logged once, outside added the second entry; so entry 1 is the one
  // that names the outside path.
  ASSERT_EQ(engine.log().entries().size(), 2u) << "once per clip";
  EXPECT_NE(engine.log().entries()[1].text.find("../elsewhere.wav"), std::string::npos);
  fs::remove_all(dir);
}

TEST(AudioDevice, OpensThroughSdlAndPlaysVoices) {
  // Has to be set before the device is installed, because SDL picks its driver from the
  // environment when audio starts.
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that makes no sound
  Engine engine;
  installAudioDevice(engine);
  AudioOutput* out = engine.service<AudioOutput>();
  ASSERT_TRUE(out);
  auto s = std::make_shared<ClipSamples>(synthesize(AudioClip::Synth::Step));
  // Looped, so the voice cannot end by itself before the check that it is playing.
  int voice = out->play(s, 1, true);
  EXPECT_TRUE(out->isPlaying(voice));
  out->stop(voice);
  EXPECT_FALSE(out->isPlaying(voice));
}

// A machine without a sound card says so in one short line, without the sound library's own
// complaints (a card that is not there makes ALSA write several long lines).
TEST(AudioDevice, NoDeviceIsOneShortLogLine) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CARD", "tesslar-no-such-card", 1);
  Engine engine;
  installAudioDevice(engine);
  // The environment belongs to the whole process, so it is put back before the checks, which may
  // leave the test early.
  unsetenv("ALSA_CARD");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (engine.service<AudioOutput>()) GTEST_SKIP() << "ALSA opened a device after all";
  // Asserted rather than expected, because the next line reads entry 0.
  ASSERT_EQ(engine.log().entries().size(), 1u);
  const std::string& line = engine.log().entries()[0].text;
  EXPECT_LT(line.size(), 200u) << line;
  EXPECT_EQ(line.find("ALSA lib"), std::string::npos) << line;
  EXPECT_NE(line.find("playing silently"), std::string::npos) << line;
}

}  // namespace
}  // namespace tesslar
