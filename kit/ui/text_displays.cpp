/*
 * Writes values as text between a pre-text and a post-text, either at once or by counting toward
 * the new value, and runs a countdown on a label. The number displays share one path: a trigger
 * checks its references, then either shows the formatted value directly or starts a tween whose
 * steps go through the same writer. lastValue carries the counting position from one count to the
 * next, so each new count continues from there. The countdown stands apart: starting it arms a
 * flag, and Update spends frame time until zero, firing one event list on the way and another
 * after a delay. The last block registers the components with their fields and methods.
 */
#include "kit/ui/text_displays.hpp"

#include <charconv>
#include <cmath>
#include <functional>

#include "kit/core/kit_types.hpp"
#include "platform/core/float_chars.hpp"
#include "platform/core/text.hpp"
#include "platform/tween/tween_system.hpp"

namespace Tesslar::UI {

// The two separating spaces are added even around empty texts, so an empty pre and post with "5"
// gives " 5 ". The 2 in the reserve covers them, letting the string be built without growing.
std::string displayText(const std::string& pre, const std::string& value, const std::string& post) {
  std::string out;
  out.reserve(pre.size() + value.size() + post.size() + 2);
  out += pre;
  out += ' ';
  out += value;
  out += ' ';
  out += post;
  return out;
}

// Formats with up to seven significant digits. NaN, the infinities and zero are answered first
// with fixed words, so the code below handles finite, non-zero values only.
std::string generalText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return "0";  // also for -0: a display never shows "-0"
  char buf[32];
  auto r = tesslar::floatToChars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  // The string is built from the range ending at r.ptr, so the buffer needs no terminating null.
  std::string out(buf, r.ptr);
  // Only an exponent can contain an 'e' here, because the word results have already returned:
  // 1.234568e+07 becomes 1.234568E+07.
  for (char& c : out)
    if (c == 'e') c = 'E';
  return out;
}

namespace {

// Counts `owner`'s value from lastValue to `to` with a linear value tween on the display's own
// object, so cancelling that object's tweens stops the count where it is.
template <class D>
void count(D& display, float to, std::function<void(D&, const std::string&)> show) {
  // The tween's callback runs on later frames, so it holds a Ref and asks for the display again at
  // each step instead of keeping a raw pointer.
  tesslar::Ref<D> self(&display);
  tesslar::tweens(display.engine())
      .value(display.gameObject(), display.lastValue, to, display.counterUpdateTime.Value(),
             [self, show](float u) {
               // A display that can no longer be reached ends the step here, before anything is
               // written through it.
               D* d = self.get();
               if (!d) return;
               // The unrounded position is stored, not the rounded one shown. A count stopped at
               // 2.1 shows 3, yet the next count starts from 2.1.
               d->lastValue = u;
               show(*d, generalText(std::ceil(u)));
             });
}

// The one writer for Linear and Counter output. Pre and post texts are read on every call, so a
// change to either during a count appears at its next step. Without a label it does nothing.
template <class D>
void showOn(D& d, const std::string& value) {
  if (auto* label = d.targetText.get()) label->text = displayText(d.preText.Value(), value, d.postText.Value());
}

// Shared by the UI text and the 3D mesh version; D must supply the same member names and a
// DisplayType with Linear and Counter. Linear leaves lastValue untouched, so a later count starts
// where the previous count stood, not from the number written last.
template <class D>
void displayInteger(D& d) {
  if (!d.targetText || !d.targetIntegerValue.isSet()) return;
  // Kept as an integer so that Linear formats it without passing through float; only Counter
  // converts it, because the tween runs on floats.
  const int32_t v = d.targetIntegerValue.Value();
  if (d.selectDisplayType == D::DisplayType::Linear)
    showOn(d, tesslar::formatInt(v));
  else if (d.selectDisplayType == D::DisplayType::Counter)
    count<D>(d, static_cast<float>(v), &showOn<D>);
}

}  // namespace

// Nothing is written while the display is disabled, has no label or has no value set. The value is
// copied into v first, so the limits below act on the copy.
void UI_AddDisplayFloatText::OnTriggerDisplayText() {
  if (!isEnableDisplayText || !targetText || !targetFloatValue.isSet()) return;
  float v = targetFloatValue.Value();
  if (Speed_Only) {
    // The hint object is switched on at each such trigger, whether or not the value reaches a cap;
    // nothing in this method switches it off again.
    if (Time_Travel)
      if (tesslar::GameObject* hint = Time_Travel_Hint_text.get()) hint->setActive(true);
    // The caps change what is shown, never the value behind it.
    if (v >= 98 && !Time_Travel)
      v = 98;
    else if (v >= 100 && Time_Travel)
      v = 100;
  }
  // The capped v is used by both branches, so a count also heads for the cap: with Speed_Only on,
  // 120 ends at 98, or at 100 when Time_Travel is on. A value of 99 becomes 98 without Time_Travel
  // and stays 99 with it.
  if (selectDisplayType == DisplayType::Linear)
    showOn(*this, generalText(v));
  else if (selectDisplayType == DisplayType::Counter)
    count<UI_AddDisplayFloatText>(*this, v, &showOn<UI_AddDisplayFloatText>);
}

void UI_AddDisplayIntegerText::OnTriggerDisplayText() { displayInteger(*this); }

void UI_AddDisplayIntegerTextMesh::Awake() {
  // The first count starts from what the mesh shows when the scene comes up.
  lastValue = 0;
  tesslar::TextMesh* mesh = targetText.get();
  if (!mesh) return;
  // A view into the mesh's own text, so trimming copies nothing and leaves the mesh unchanged. The
  // trimming matters because displayText puts spaces around the value: " 42 " must be read as 42.
  std::string_view s = mesh->text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  float parsed = 0;
  // Text that is not a number keeps the 0 set above. Infinity and NaN are refused too, since a
  // count starting from either could not pass through ordinary numbers.
  if (tesslar::parseFloat(s, parsed) && std::isfinite(parsed)) lastValue = parsed;
}

void UI_AddDisplayIntegerTextMesh::OnTriggerDisplayText() { displayInteger(*this); }

// Strings have no counting mode; the text is replaced at once, or left as it was when the label or
// the value is missing.
void UI_AddDisplayStringText::OnTriggerDisplayText() {
  tesslar::Text* label = targetTextReference.get();
  if (!label || !targetStringValue.isSet()) return;
  label->text = displayText(preText.Value(), targetStringValue.Value(), postText.Value());
}

// Only arms the countdown; Update does the work from its next run. Calling it during a countdown
// starts again from the full target time, and a target of zero or less goes straight to the
// finishing steps.
void UI_AddDisplayTimer::OnTriggerStartTimer() {
  isEnableTimer = true;
  timer = targetTime.Value();
}

void UI_AddDisplayTimer::Update() {
  if (!isEnableTimer) return;
  tesslar::Text* label = targetTextReference.get();
  if (timer > 0) {
    // Without a label the countdown stands still: no time is taken off and no event fires until a
    // label is there.
    if (!label) return;
    timer -= engine().time().dt();
    label->text = tesslar::formatFixed(timer, 1);
    // The test is "at or below" because frame steps rarely land on the exact time. With
    // currentTime 3, a step from 3.01 to 2.99 fires the events, and the flag keeps the following
    // frames from firing them again.
    if (timer <= currentTime.Value() && !isClosedCurrentEvents) {
      isClosedCurrentEvents = true;
      targetCurrentEvents.invoke();
    }
    return;
  }
  // Zero is noticed the frame after the count passed it.
  isEnableTimer = false;
  // The last step usually overshoots, for example to -0.01, so the stored time is brought back to
  // exactly zero before the label shows it.
  timer = 0;
  if (label) label->text = tesslar::formatFixed(0, 1);
  // The pending check keeps a timer that is restarted and runs out again during the delay from
  // queuing a second completion. It works by name, so both strings must stay identical. With
  // delayTime not set, no completion is scheduled.
  if (delayTime.isSet() && !isInvoking("TriggerTimerCompleteEvents"))
    invoke("TriggerTimerCompleteEvents", delayTime.Value(), &UI_AddDisplayTimer::TriggerTimerCompleteEvents);
}

void UI_AddDisplayTimer::TriggerTimerCompleteEvents() { targetCompleteEvents.invoke(); }

}  // namespace Tesslar::UI

// Each enum is registered next to the component whose field uses it. Calls such as header(),
// reads() and runtime() qualify the field named just before them, so they must move together with
// it.
TESSLAR_TYPES(kit_ui_text_displays) {
  using namespace Tesslar;
  using namespace Tesslar::UI;
  constexpr const char* kType = "HINT: Select display type!";
  constexpr const char* kCounter = "HINT: Input counter update time!";

  using F = UI_AddDisplayFloatText;
  registerEnum<F::DisplayType>(reg, "UI_AddDisplayFloatText.DisplayType");
  registerComponent<F>(reg, "UI_AddDisplayFloatText", "Tesslar::UI", "_Tesslar/UI/UI_AddDisplayFloatText")
      .summary("Writes a float between a pre- and a post-text, at once or counting to it.")
      .field("targetText", &F::targetText).header("HINT: Input UI Text reference!")
      .field("selectDisplayType", &F::selectDisplayType).header(kType)
      .field("counterUpdateTime", &F::counterUpdateTime).header(kCounter).reads()
      .field("preText", &F::preText).header("HINT: Input pre text!").reads()
      .field("targetFloatValue", &F::targetFloatValue).header("HINT: Input Text float value!").reads()
      .field("postText", &F::postText).header("HINT: Input post text!").reads()
      .field("isEnableDisplayText", &F::isEnableDisplayText).runtime()
      .field("lastValue", &F::lastValue).runtime()
      .field("Speed_Only", &F::Speed_Only)
      .field("Time_Travel", &F::Time_Travel)
      .field("Time_Travel_Hint_text", &F::Time_Travel_Hint_text)
      .method("OnTriggerDisplayText", &F::OnTriggerDisplayText)
      .method("OnTriggerIsEnableDisplayText", &F::OnTriggerIsEnableDisplayText);

  using I = UI_AddDisplayIntegerText;
  registerEnum<I::DisplayType>(reg, "UI_AddDisplayIntegerText.DisplayType");
  registerComponent<I>(reg, "UI_AddDisplayIntegerText", "Tesslar::UI", "_Tesslar/UI/UI_AddDisplayIntegerText")
      .summary("Writes an integer between a pre- and a post-text, at once or counting to it.")
      .field("targetText", &I::targetText).header("HINT: Input UI Text reference!")
      .field("selectDisplayType", &I::selectDisplayType).header(kType)
      .field("counterUpdateTime", &I::counterUpdateTime).header(kCounter).reads()
      .field("preText", &I::preText).header("HINT: Input pre text!").reads()
      .field("targetIntegerValue", &I::targetIntegerValue).header("HINT: Input Text target value!").reads()
      .field("postText", &I::postText).header("HINT: Input post text!").reads()
      .field("lastValue", &I::lastValue).runtime()
      .method("OnTriggerDisplayText", &I::OnTriggerDisplayText);

  using M = UI_AddDisplayIntegerTextMesh;
  // Unlike the other integer display, this one also registers a method for setting
  // targetIntegerValue.
  registerEnum<M::DisplayType>(reg, "UI_AddDisplayIntegerTextMesh.DisplayType");
  registerComponent<M>(reg, "UI_AddDisplayIntegerTextMesh", "Tesslar::UI", "_Tesslar/UI/UI_AddDisplayIntegerTextMesh")
      .summary("Writes an integer on a 3D text mesh; the first count starts from the number the mesh showed.")
      .field("targetText", &M::targetText).header("HINT: Input target Text!")
      .field("selectDisplayType", &M::selectDisplayType).header(kType)
      .field("counterUpdateTime", &M::counterUpdateTime).header(kCounter).reads()
      .field("preText", &M::preText).header("HINT: Input pre text!").reads()
      .field("targetIntegerValue", &M::targetIntegerValue).header("HINT: Input Text target value!")
      .field("postText", &M::postText).header("HINT: Input post text!").reads()
      .field("lastValue", &M::lastValue).runtime()
      .method("OnTriggerDisplayText", &M::OnTriggerDisplayText)
      .method("OnTriggerSetTargetIntegerValue", &M::OnTriggerSetTargetIntegerValue);

  using S = UI_AddDisplayStringText;
  registerComponent<S>(reg, "UI_AddDisplayStringText", "Tesslar::UI", "_Tesslar/UI/UI_AddDisplayStringText")
      .summary("Writes a string between a pre- and a post-text.")
      .field("targetTextReference", &S::targetTextReference).header("HINT: Input UI Text reference!")
      .field("preText", &S::preText).header("HINT: Input pre text!").reads()
      .field("targetStringValue", &S::targetStringValue).header("HINT: Input Text target value!").reads()
      .field("postText", &S::postText).header("HINT: Input post text!").reads()
      .method("OnTriggerDisplayText", &S::OnTriggerDisplayText);

  using T = UI_AddDisplayTimer;
  registerComponent<T>(reg, "UI_AddDisplayTimer", "Tesslar::UI", "_Tesslar/UI/UI_AddDisplayTimer")
      .summary("Counts a time down with one decimal; fires once at a chosen remaining time and after zero.")
      .field("targetTime", &T::targetTime).header("HINT: Input timer target time!").reads()
      .field("targetTextReference", &T::targetTextReference).header("HINT: Input UI Text reference!")
      .field("currentTime", &T::currentTime).header("HINT: Input target current time!").reads()
      .field("targetCurrentEvents", &T::targetCurrentEvents).header("HINT: Input target current events!")
      .field("delayTime", &T::delayTime).header("HINT: Input delay time!").reads()
      .field("targetCompleteEvents", &T::targetCompleteEvents).header("HINT: Input target complete events!")
      .field("isEnableTimer", &T::isEnableTimer).runtime()
      .field("isClosedCurrentEvents", &T::isClosedCurrentEvents).runtime()
      .field("timer", &T::timer).runtime()
      .method("OnTriggerStartTimer", &T::OnTriggerStartTimer);
}
