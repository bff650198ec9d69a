/*
 * Turns play and stop requests into delayed activation and deactivation of sound objects. The
 * enable, disable and OnTrigger methods only compare the selected event and schedule a call; the
 * private Trigger methods do the switching when the delay ends. The mode flag is read at that
 * later moment, so a request made while it is off still takes effect if it is on by then. One
 * component drives a single object, the other walks a list with a counter that advances when a
 * sound is started. The block at the end registers both with their enums, fields and callable
 * methods.
 */
#include "kit/audio/players.hpp"

#include "kit/core/kit_types.hpp"
#include "platform/core/engine.hpp"

namespace Tesslar::Audio {

using namespace tesslar;

namespace {
// Both components schedule under these same two names.
constexpr const char* kPlay = "TriggerPlayAudio";
constexpr const char* kStop = "TriggerStopAudio";
}  // namespace

// ---- G_AddAudioTarget -------------------------------------------------------------------------

void G_AddAudioTarget::Awake() {
  // Sound objects start with the scene otherwise.
  if (target && target->activeInHierarchy()) target->setActive(false);
}

// The life time counts from the request, so both calls are scheduled together.
void G_AddAudioTarget::request() {
  // With a delay of 2 and a life time of 5 the sound is active from second 2 to second 5, so for
  // three seconds and not five. The life time has to exceed the delay: a stop that comes first
  // finds the object inactive and does nothing.
  invoke(kPlay, playDelayTime, &G_AddAudioTarget::TriggerPlayAudio);
  if (selectStopEvent == StopEventType::StopAuto) invoke(kStop, audioLifeTime, &G_AddAudioTarget::TriggerStopAudio);
}

void G_AddAudioTarget::OnEnable() {
  if (selectPlayEvent == PlayEventType::PlayOnEnable) request();
}

// The sound starts from the call scheduled here, after the component has been disabled, so that
// call must outlive the disabling.
void G_AddAudioTarget::OnDisable() {
  if (selectPlayEvent == PlayEventType::PlayOnDisable) request();
}

void G_AddAudioTarget::OnTriggerPlayAudio() {
  if (selectPlayEvent == PlayEventType::PlayOnTrigger) request();
}

// Here the life time is a delay after the stop request: with 3, the sound plays on for three more
// seconds. Under StopAuto this method does nothing, as the stop was scheduled with the play.
void G_AddAudioTarget::OnTriggerStopAudio() {
  if (selectStopEvent == StopEventType::StopOnTrigger) invoke(kStop, audioLifeTime, &G_AddAudioTarget::TriggerStopAudio);
}

// An object that is already active is left alone, so a second request does not restart its sound.
void G_AddAudioTarget::TriggerPlayAudio() {
  if (isEnableAudioPlayMode.Value() && target && !target->activeInHierarchy()) target->setActive(true);
}

// The mode flag gates stops as well as plays: a stop that falls due while it is off leaves the
// sound running.
void G_AddAudioTarget::TriggerStopAudio() {
  if (isEnableAudioPlayMode.Value() && target && target->activeInHierarchy()) target->setActive(false);
}

// ---- G_AddAudioCycle --------------------------------------------------------------------------

void G_AddAudioCycle::Awake() {
  // An entry left active would count as still playing and block its turn in TriggerPlayAudio.
  for (const Ref<GameObject>& entry : targetList)
    if (entry && entry->activeInHierarchy()) entry->setActive(false);
}

// One stop is scheduled per enable, timed from the enable and not from a play. It ends whichever
// entries are active at that moment.
void G_AddAudioCycle::OnEnable() {
  if (selectStopEvent == StopEventType::StopAuto) invoke(kStop, audioLifeTime, &G_AddAudioCycle::TriggerStopAudio);
}

// The entry is picked when the delayed call runs, not here. Two quick requests on a fresh list of
// three therefore start entry 0 and then entry 1.
void G_AddAudioCycle::OnTriggerPlayAudio() {
  if (selectPlayEvent == PlayEventType::PlayOnTrigger) invoke(kPlay, playDelayTime, &G_AddAudioCycle::TriggerPlayAudio);
}

void G_AddAudioCycle::OnTriggerStopAudio() {
  if (selectStopEvent == StopEventType::StopOnTrigger) invoke(kStop, audioLifeTime, &G_AddAudioCycle::TriggerStopAudio);
}

void G_AddAudioCycle::TriggerPlayAudio() {
  // The empty list must leave here, since the code below takes a remainder by its size and indexes
  // into it.
  if (!isEnableAudioPlayMode.Value() || targetList.empty()) return;
  const int32_t size = static_cast<int32_t>(targetList.size());
  // The list can be shorter than when the counter was last set: a counter of 4 with three entries
  // starts over at 0.
  if (counter < 0 || counter >= size) counter = 0;
  // An unset entry would hold the counter for good: step past it to the next sound.
  for (int32_t tries = 0; tries < size && !targetList[static_cast<size_t>(counter)]; ++tries)
    counter = (counter + 1) % size;
  // If no entry is set, the loop has gone once round to where it began, and the null test below
  // ends the call.
  GameObject* entry = targetList[static_cast<size_t>(counter)].get();
  if (!entry || entry->activeInHierarchy()) return;  // still playing: wait for a stop
  entry->setActive(true);
  // The counter moves only after a start, so a request refused above keeps its place in the order.
  // With three entries, 2 wraps to 0.
  counter = (counter + 1) % size;
}

void G_AddAudioCycle::TriggerStopAudio() {
  if (!isEnableAudioPlayMode.Value()) return;
  // Delays can leave several entries active together, so all are stopped. The counter stays, and
  // the next play goes on with the following sound.
  for (const Ref<GameObject>& entry : targetList)
    if (entry && entry->activeInHierarchy()) entry->setActive(false);
}

}  // namespace Tesslar::Audio

TESSLAR_TYPES(kit_audio_players) {
  using namespace Tesslar;
  using namespace Tesslar::Audio;
  using T = G_AddAudioTarget;
  registerEnum<T::PlayEventType>(reg, "G_AddAudioTarget.PlayEventType");
  registerEnum<T::StopEventType>(reg, "G_AddAudioTarget.StopEventType");
  registerComponent<T>(reg, "G_AddAudioTarget", "Tesslar::Audio", "_Tesslar/Audio/G_AddAudioTarget")
      .summary("Plays one sound object by activating it, and stops it after its life time or on request.")
      .field("isEnableAudioPlayMode", &T::isEnableAudioPlayMode).header("HINT: Input game audio mode!")
      .field("selectPlayEvent", &T::selectPlayEvent).header("HINT: Select audio play event!")
      .field("target", &T::target).header("HINT: Input target audio object!")
      .field("playDelayTime", &T::playDelayTime).header("HINT: Input audio play delay time!").range(0, 60)
      .field("selectStopEvent", &T::selectStopEvent).header("HINT: Select deactivate mode!")
      .field("audioLifeTime", &T::audioLifeTime).header("HINT: Input audio life time!").range(0, 60)
      .method("OnTriggerPlayAudio", &T::OnTriggerPlayAudio)
      .method("OnTriggerStopAudio", &T::OnTriggerStopAudio)
      .method("OnTriggerEnableAudioPlayMode", &T::OnTriggerEnableAudioPlayMode)
      .method("OnTriggerDisableAudioPlayMode", &T::OnTriggerDisableAudioPlayMode);

  using C = G_AddAudioCycle;
  // These are types of their own, with different values from the enums above, so they are
  // registered under their own names.
  registerEnum<C::PlayEventType>(reg, "G_AddAudioCycle.PlayEventType");
  registerEnum<C::StopEventType>(reg, "G_AddAudioCycle.StopEventType");
  registerComponent<C>(reg, "G_AddAudioCycle", "Tesslar::Audio", "_Tesslar/Audio/G_AddAudioCycle")
      .summary("Plays the sound objects of a list in turn, one per request, waiting while the next still plays.")
      .field("isEnableAudioPlayMode", &C::isEnableAudioPlayMode).header("HINT: Input game audio mode!")
      .field("selectPlayEvent", &C::selectPlayEvent).header("HINT: Select audio play event!")
      .field("targetList", &C::targetList).header("HINT: Input target audio list!")
      .field("playDelayTime", &C::playDelayTime).header("HINT: Input audio play delay time!").range(0, 60)
      .field("selectStopEvent", &C::selectStopEvent).header("HINT: Select deactivate mode!")
      .field("audioLifeTime", &C::audioLifeTime).header("HINT: Input audio life time!").range(0, 60)
      .field("counter", &C::counter).runtime()
      .method("OnTriggerPlayAudio", &C::OnTriggerPlayAudio)
      .method("OnTriggerStopAudio", &C::OnTriggerStopAudio)
      .method("OnTriggerEnableAudioPlayMode", &C::OnTriggerEnableAudioPlayMode)
      .method("OnTriggerDisableAudioPlayMode", &C::OnTriggerDisableAudioPlayMode);
}
