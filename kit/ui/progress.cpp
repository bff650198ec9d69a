/*
 * Drives three kinds of fill bar, a stored on-off button and a switch for a button's interactable
 * flag. The bars share one frame: OnEnable finds the camera, and Update runs while isEnableTimer
 * is set, moves the image's fill, turns the bar to the camera if chosen and schedules the events
 * when the fill is exactly 1. They differ in how the fill moves: in steady steps, by elapsed time,
 * or by easing. The button keeps its state in isButtonOff and copies it to the icon, a variable
 * and the preferences.
 */
#include "kit/ui/progress.hpp"

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"
#include "platform/core/prefs.hpp"

namespace Tesslar::UI {

namespace {

// One action name serves all three bars and the on-off button.
constexpr const char* kFullAction = "TriggerEvents";
// The on-off button restores from this key, whatever key it writes.
constexpr const char* kModeKey = "AudioMode";

// A bar counts as full only at exactly 1.
bool full(const tesslar::Image& image) { return image.fillAmount == 1.0f; }

// A template because each bar class has its own LookingType; it needs only the members
// selectLookAt and mainCamera and a transform.
template <class Bar>
void faceIfChosen(Bar& bar) {
  // The camera found in OnEnable may be missing, in which case the bar keeps its rotation.
  if (bar.selectLookAt != Bar::LookingType::LookAtCamera) return;
  if (Camera* cam = bar.mainCamera.get()) Inputs::faceCamera(bar.transform(), *cam);
}


}  // namespace

// ---- UI_AddProgressOnTrigger -------------------------------------------------------------------

void UI_AddProgressOnTrigger::OnEnable() { mainCamera = Inputs::findMainCamera(engine()); }

// A negative value counts down. The sum is done unsigned because signed overflow is undefined in
// C++: 2147483647 plus 1 comes out as -2147483648.
void UI_AddProgressOnTrigger::OnTriggerSetCurrentProgressValueIncrement(int32_t value) {
  // Wraps as the integer counters do.
  curentProgressValue.setValue(static_cast<int32_t>(static_cast<uint32_t>(curentProgressValue.Value()) +
                                                    static_cast<uint32_t>(value)));
}

// Adds a fixed step per second until the ratio is passed. With 3 of 4 the target is 0.75; at
// updateSmooth 0.5 and frames of 0.02, each frame adds 0.01.
void UI_AddProgressOnTrigger::Update() {
  tesslar::Image* image = progressImage.get();
  if (!isEnableTimer || !image) return;
  // A maximum of 0 has no ratio: the bar holds where it is.
  if (const int32_t max = maxProgressValue.Value(); max != 0) {
    // Both sides are cast first, as integer division would turn 3 / 4 into 0.
    const float target = static_cast<float>(curentProgressValue.Value()) / static_cast<float>(max);
    // Only grows, and stops one step past the target.
    if (currentProgress <= target) {
      // The sum is kept in the component and not read back from the image, so a fill set by other
      // code is overwritten at the next step.
      currentProgress += updateSmooth * engine().time().dt();
      image->setFillAmount(currentProgress);
    }
  }
  faceIfChosen(*this);
  // Stands outside the ratio test, so a bar that is already full finishes even if its maximum is
  // 0. The equality relies on setFillAmount holding the fill at 1 when a step goes past it.
  if (full(*image)) {
    // Cleared so that the events are scheduled once per run and not in each later frame.
    isEnableTimer = false;
    // An unset delay means no events at all, not events without delay.
    if (delayTime.isSet()) scheduleAction(*this, kFullAction, delayTime.Value(), &UI_AddProgressOnTrigger::TriggerEvents);
  }
}

void UI_AddProgressOnTrigger::TriggerEvents() { triggerEvents.invoke(); }

// ---- UI_AddProgressbarTimer --------------------------------------------------------------------

void UI_AddProgressbarTimer::OnEnable() { mainCamera = Inputs::findMainCamera(engine()); }

// Starts from zero even when the bar is already running, so a second call restarts the fill.
void UI_AddProgressbarTimer::OnTriggerEnableProgressbarTimer() {
  ActiveTime = 0;
  isEnableTimer = true;
}

// Sets the fill from the elapsed time directly: after 0.5 seconds of a 2 second run it is 0.25.
// The time is read each frame, so a change during the run moves the fill at once.
void UI_AddProgressbarTimer::Update() {
  tesslar::Image* image = progressImage.get();
  if (!isEnableTimer || !image) return;
  // Time is counted only past the test above, so it stands still while the bar is off or has no
  // image.
  ActiveTime += engine().time().dt();
  const float time = progressTime.Value();
  // No time to fill over: full at once.
  image->setFillAmount(time > 0 ? ActiveTime / time : 1.0f);
  faceIfChosen(*this);
  // As in the trigger bar, the run ends here and the events follow only if a delay is set.
  if (full(*image)) {
    isEnableTimer = false;
    if (delayTime.isSet()) scheduleAction(*this, kFullAction, delayTime.Value(), &UI_AddProgressbarTimer::TriggerEvents);
  }
}

void UI_AddProgressbarTimer::TriggerEvents() { triggerEvents.invoke(); }

// ---- UI_AddProgressbarValue --------------------------------------------------------------------

void UI_AddProgressbarValue::OnEnable() {
  mainCamera = Inputs::findMainCamera(engine());
  // Each enable sets the variable to 0, whatever other code had stored there before.
  curentProgressValue.setValue(0);
}

// Covers a share of the remaining gap each frame, so the bar can fall as well as rise, unlike the
// trigger bar. With fill 0.2, target 0.7 and t = 0.1 the next fill is 0.25.
void UI_AddProgressbarValue::Update() {
  tesslar::Image* image = progressImage.get();
  if (!isEnableTimer || !image) return;
  // A maximum of 0 would mean dividing by zero, so the fill is left alone.
  if (const float max = maxProgressValue.Value(); max != 0) {
    const float target = curentProgressValue.Value() / max;
    // Clamped so that a long frame lands on the target instead of swinging past it.
    const float t = tesslar::mathf::clamp01(progressSmooth.Value() * engine().time().dt());
    const float next = image->fillAmount + (target - image->fillAmount) * t;
    if (next == next) image->setFillAmount(next);  // a NaN target leaves the bar as it is
  }
  faceIfChosen(*this);
  // Never stops by itself: while full it fires again about every delay.
  if (full(*image) && delayTime.isSet()) scheduleAction(*this, kFullAction, delayTime.Value(), &UI_AddProgressbarValue::TriggerEvents);
}

void UI_AddProgressbarValue::TriggerEvents() { triggerEvents.invoke(); }

// ---- UI_AddOnOffButton -------------------------------------------------------------------------

void UI_AddOnOffButton::OnEnable() {
  // Restores the state before it is applied below. In the reverse order the icon and the stored
  // value would show the state from before the read.
  buttonMode = engine().prefs().getInt(kModeKey);
  // 0 means off and 1 means on, matching what the switch stores. Another number leaves isButtonOff
  // as it was.
  if (buttonMode == 0)
    isButtonOff = true;
  else if (buttonMode == 1)
    isButtonOff = false;
  OnTriggerSwitchValues();
}

// The new state is shown and stored at once; only the events wait for the delay.
void UI_AddOnOffButton::OnTriggerSwitchButtonMode() {
  isButtonOff = !isButtonOff;
  OnTriggerSwitchValues();
  scheduleAction(*this, kFullAction, delayTime, &UI_AddOnOffButton::TriggerEvents);
}

// Copies isButtonOff outward and does not change it, so both the restore and the switch can call
// it.
void UI_AddOnOffButton::OnTriggerSwitchValues() {
  // Set ahead of the icon test, so the variable follows the state even without an icon. True means
  // off.
  if (buttonState.isSet()) buttonState.setValue(isButtonOff);
  tesslar::Sprite* icon = isButtonOff ? offIcon : onIcon;
  // Without the icon of the state nothing is shown and nothing stored.
  if (!icon) return;
  // A missing button or image skips the icon only; the state is still stored below.
  if (tesslar::Button* button = targetButton.get())
    if (tesslar::Image* image = button->image()) image->sprite = icon;
  const std::string& key = DB_Key.Value();
  // The same numbers that OnEnable reads. With an empty key the state is not stored.
  if (!key.empty()) engine().prefs().setInt(key, isButtonOff ? 0 : 1);
}

void UI_AddOnOffButton::TriggerEvents() { targetEvents.invoke(); }

// ---- UI_AddButtonActiveInactive ----------------------------------------------------------------

void UI_AddButtonActiveInactive::OnTriggerActivateButton() {
  // Changes the flag only and leaves the button's look and events alone. Without a button the call
  // does nothing.
  if (tesslar::Button* b = targetButton.get()) b->interactable = true;
}

void UI_AddButtonActiveInactive::OnTriggerInactivateButton() {
  // The counterpart of the method above, with the same test for a missing button.
  if (tesslar::Button* b = targetButton.get()) b->interactable = false;
}

}  // namespace Tesslar::UI

// Lists the names for these components. Fields marked runtime are the ones the components change
// themselves, such as the running flag and the camera.
TESSLAR_TYPES(kit_ui_progress) {
  using namespace Tesslar;
  using namespace Tesslar::UI;
  constexpr const char* kImage = "HINT: Input ui progress image!";
  constexpr const char* kLook = "HINT: Select look at camera!";
  constexpr const char* kFull = "HINT: Input trigger events when Progerss = 0!";

  using P = UI_AddProgressOnTrigger;
  // Each bar registers its own LookingType under its own name, as the three are separate types.
  registerEnum<P::LookingType>(reg, "UI_AddProgressOnTrigger.LookingType");
  registerComponent<P>(reg, "UI_AddProgressOnTrigger", "Tesslar::UI", "_Tesslar/UI/UI_AddProgressOnTrigger")
      .summary("Fills a bar at a steady speed up to the ratio of two integers; fires once when full.")
      .field("progressImage", &P::progressImage).header(kImage)
      .field("updateSmooth", &P::updateSmooth).header("HINT: Input update smooth!")
      .field("maxProgressValue", &P::maxProgressValue).header("HINT: Input max progress value!")
      .field("minProgressValue", &P::minProgressValue).header("HINT: Input min progress value!")
      .field("curentProgressValue", &P::curentProgressValue).header("HINT: Input current progress time!")
      .field("selectLookAt", &P::selectLookAt).header(kLook)
      .field("delayTime", &P::delayTime).header(kDelayHint).reads()
      .field("triggerEvents", &P::triggerEvents).header(kFull)
      .field("isEnableTimer", &P::isEnableTimer).runtime()
      .field("mainCamera", &P::mainCamera).runtime()
      .field("currentProgress", &P::currentProgress).runtime()
      .method("OnTriggerEnableProgressbar", &P::OnTriggerEnableProgressbar)
      .method("OnTriggerSetCurrentProgressValue", &P::OnTriggerSetCurrentProgressValue)
      .method("OnTriggerSetCurrentProgressValueIncrement", &P::OnTriggerSetCurrentProgressValueIncrement)
      .method("OnTriggerSetMinProgressValue", &P::OnTriggerSetMinProgressValue)
      .method("OnTriggerSetMaxProgressValue", &P::OnTriggerSetMaxProgressValue);

  using T = UI_AddProgressbarTimer;
  // ActiveTime is runtime state: the trigger method resets it and Update adds to it.
  registerEnum<T::LookingType>(reg, "UI_AddProgressbarTimer.LookingType");
  registerComponent<T>(reg, "UI_AddProgressbarTimer", "Tesslar::UI", "_Tesslar/UI/UI_AddProgressbarTimer")
      .summary("Fills a bar from empty to full over a time; fires once when full.")
      .field("progressImage", &T::progressImage).header(kImage)
      .field("progressTime", &T::progressTime).header("HINT: Input progress time!").reads()
      .field("selectLookAt", &T::selectLookAt).header(kLook)
      .field("delayTime", &T::delayTime).header(kDelayHint).reads()
      .field("triggerEvents", &T::triggerEvents).header(kFull)
      .field("ActiveTime", &T::ActiveTime).runtime()
      .field("isEnableTimer", &T::isEnableTimer).runtime()
      .field("mainCamera", &T::mainCamera).runtime()
      .method("OnTriggerEnableProgressbarTimer", &T::OnTriggerEnableProgressbarTimer);

  using V = UI_AddProgressbarValue;
  // The current value is not marked reads like its neighbours; OnEnable also writes to it.
  registerEnum<V::LookingType>(reg, "UI_AddProgressbarValue.LookingType");
  registerComponent<V>(reg, "UI_AddProgressbarValue", "Tesslar::UI", "_Tesslar/UI/UI_AddProgressbarValue")
      .summary("Eases a bar toward the ratio of two floats; fires again about every delay while full.")
      .field("progressImage", &V::progressImage).header(kImage)
      .field("progressSmooth", &V::progressSmooth).header("HINT: Input progress smooth!").reads()
      .field("maxProgressValue", &V::maxProgressValue).header("HINT: Input max progress value!").reads()
      .field("minProgressValue", &V::minProgressValue).header("HINT: Input min progress value!").reads()
      .field("curentProgressValue", &V::curentProgressValue).header("HINT: Input current progress time!")
      .field("selectLookAt", &V::selectLookAt).header(kLook)
      .field("delayTime", &V::delayTime).header(kDelayHint).reads()
      .field("triggerEvents", &V::triggerEvents).header(kFull)
      .field("isEnableTimer", &V::isEnableTimer).runtime()
      .field("mainCamera", &V::mainCamera).runtime()
      .method("OnTriggerEnableProgressbar", &V::OnTriggerEnableProgressbar);

  using B = UI_AddOnOffButton;
  // buttonState is marked writes because the button only sets it; its own state comes from the
  // preferences.
  registerComponent<B>(reg, "UI_AddOnOffButton", "Tesslar::UI", "_Tesslar/UI/UI_AddOnOffButton")
      .summary("A two-state button: swaps its icon, mirrors its state into a flag and the store, fires after a switch.")
      .field("targetButton", &B::targetButton).header("HINT: Input Target Button!")
      .field("onIcon", &B::onIcon).header("HINT: Input button on icon!")
      .field("offIcon", &B::offIcon).header("HINT: Input button off icon!")
      .field("buttonState", &B::buttonState).header("HINT: Input on off sate variable!").writes()
      .field("DB_Key", &B::DB_Key).header("HINT: Input DB key!").reads()
      .field("delayTime", &B::delayTime).header("HINT: Input delay time!")
      .field("targetEvents", &B::targetEvents).header("HINT: Input trigger events!")
      .field("isButtonOff", &B::isButtonOff).runtime()
      .field("buttonMode", &B::buttonMode).runtime()
      .method("OnTriggerSwitchButtonMode", &B::OnTriggerSwitchButtonMode);

  using A = UI_AddButtonActiveInactive;
  // Has no runtime fields, as the state lives in the button itself.
  registerComponent<A>(reg, "UI_AddButtonActiveInactive", "Tesslar::UI", "_Tesslar/UI/UI_AddButtonActiveInactive")
      .summary("Makes a button interactable or not.")
      .field("targetButton", &A::targetButton).header("HINT: Input target button!")
      .method("OnTriggerActivateButton", &A::OnTriggerActivateButton)
      .method("OnTriggerInactivateButton", &A::OnTriggerInactivateButton);
}
