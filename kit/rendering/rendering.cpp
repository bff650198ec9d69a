/*
 * Small, mostly independent components that change or show engine-wide settings: haptics, log
 * lines, a frame-time label, layers, materials, the time scale and the frame rate. Most act when a
 * trigger method is called; the layer is set in Awake, and the label and the time scale are also
 * worked on in every Update. Haptic calls go out through the Device functions and do not touch the
 * platform directly. The time scale and frame rate belong to the engine, so several components
 * would share and overwrite them.
 */
#include "kit/rendering/rendering.hpp"

#include <bit>
#include <cmath>

#include "kit/core/kit_types.hpp"
#include "kit/rendering/device_link.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/text.hpp"
#include "platform/render/gui.hpp"

namespace Tesslar::GetSet {

using tesslar::HapticFeedback;
using tesslar::HapticPattern;

// ---- vibration

namespace {
// One impact in its two forms, the library's pattern and the plugin's call, so that both haptic
// engines can be served from the same row.
struct Play {
  HapticPattern pattern;
  HapticFeedback call;
};
// Indexed by ImpactType − 1.
constexpr Play kPlays[] = {
    {HapticPattern::None, HapticFeedback::Default},          {HapticPattern::Failure, HapticFeedback::Failure},
    {HapticPattern::Success, HapticFeedback::Success},       {HapticPattern::SoftImpact, HapticFeedback::Vibrate},
    {HapticPattern::Warning, HapticFeedback::Warning},       {HapticPattern::Selection, HapticFeedback::Selection},
    {HapticPattern::LightImpact, HapticFeedback::Light},     {HapticPattern::MediumImpact, HapticFeedback::Medium},
    {HapticPattern::HeavyImpact, HapticFeedback::Heavy},
};
}  // namespace

// Looks up the row for the selected impact and plays the half that fits the selected engine. An
// engine value other than the two tested plays nothing.
void G_AddSetVibration::OnTriggerPlayVibration() {
  tesslar::Engine& e = engine();
  // Comes before the range check, so the plugin is switched on even when the selection plays
  // nothing.
  Device::setPluginOn(e, true);
  const auto i = static_cast<int32_t>(selectImpactType);
  // Guards the table access: the table has nine rows for ordinals 1 to 9. Ordinal 5 reads row 4,
  // the Warning pair. A new impact type needs a new row and a higher limit here.
  if (i < 1 || i > 9) return;
  const Play& p = kPlays[i - 1];
  if (selectHapticEngine == HapticEngine::LibraryHaptic) Device::playLibraryPattern(e, static_cast<int32_t>(p.pattern));
  else if (selectHapticEngine == HapticEngine::PluginFeedback) Device::playPlugin(e, p.call);
}

// All four calls ask for the platform first. Off Android they do nothing and do not even fetch the
// service, so an installed service hears nothing there.
void Class_DeviceVibration::Vibrate(tesslar::Engine& engine) {
  if (isAndroid()) Device::vibratorService(engine).vibrate();
}
void Class_DeviceVibration::Vibrate(tesslar::Engine& engine, int64_t milliseconds) {
  if (isAndroid()) Device::vibratorService(engine).vibrate(milliseconds);
}
// The pattern and the repeat value are handed on as given; their meaning is left to the service.
void Class_DeviceVibration::Vibrate(tesslar::Engine& engine, const std::vector<int64_t>& pattern, int32_t repeat) {
  if (isAndroid()) Device::vibratorService(engine).vibrate(pattern, repeat);
}
void Class_DeviceVibration::Cancel(tesslar::Engine& engine) {
  if (isAndroid()) Device::vibratorService(engine).cancel();
}

// ---- log line

void G_AddSetDebugLog::OnTriggerPrintLogMessage() {
  // For an object named Door and the message open, the line reads "Door (GameObject) : open".
  engine().log().info(this, gameObject().name() + " (GameObject) : " + message.Value());
}

// ---- frame-time label

void G_AddSetDrawFPS::Awake() {
  const auto a = static_cast<int32_t>(selectAlignment);
  // Shifts ordinals 1 to 9 to anchors 0 to 8. Any other selection leaves textAnchor as it was. The
  // anchor is set only here, so a later change of alignment does not move the label.
  if (a >= 1 && a <= 9) textAnchor = a - 1;
  // The callback holds a bare this pointer, so OnDestroy has to remove it before the component is
  // gone.
  tesslar::ImmediateGui::of(engine()).add(*this, [this](tesslar::ImmediateGui&) { onGui(); });
}

void G_AddSetDrawFPS::OnDestroy() { tesslar::ImmediateGui::of(engine()).remove(*this); }

// Moves a tenth of the way to the newest frame time, which calms the label: from 0.020 s, a frame
// of 0.030 s gives 0.021 s. The step is per frame, so the value settles sooner at a high frame
// rate.
void G_AddSetDrawFPS::Update() { deltaTime += (engine().time().dt() - deltaTime) * 0.1f; }

// For 0.02 s this gives "20.0 ms (50 FPS)". The test is written as not greater than 0 so that NaN
// is caught along with zero and negative times.
std::string G_AddSetDrawFPS::labelText(float dt) {
  // Rounded as doubles, never cast: a tiny frame time gives a huge rate, 0 gives none.
  if (!(dt > 0) || !std::isfinite(dt)) return "0.0 ms (-- FPS)";
  return tesslar::formatFixed(static_cast<double>(dt) * 1000.0, 1) + " ms (" +
         tesslar::formatFixed(1.0 / static_cast<double>(dt), 0) + " FPS)";
}

void G_AddSetDrawFPS::onGui() {
  // Tested at each draw, so switching to Nothing hides the label while the callback stays
  // registered.
  if (selectAlignment == alignmentType::Nothing) return;
  tesslar::ImmediateGui& gui = tesslar::ImmediateGui::of(engine());
  tesslar::GuiStyle style;
  // An anchor outside 0 to 8 falls back to 0, which keeps the cast within the nine alignments.
  style.alignment = static_cast<tesslar::TextAlign>(textAnchor < 0 || textAnchor > 8 ? 0 : textAnchor);
  style.fontSize = fontSize;
  style.textColor = textColor;
  const tesslar::Vector2 s = gui.screenSize();
  // The rectangle covers the whole screen, so the alignment alone decides where the text appears.
  gui.label({0, 0, s.x, s.y}, labelText(deltaTime), style);
}

// ---- layer, materials

int G_AddSetLayaring::layerOf(uint32_t mask) {
  // An empty mask has no highest bit; it lands on the last layer, as bit 31 does.
  if (mask == 0) return 31;
  // Counts down from the top bit: mask 10 has 28 leading zeros, which gives layer 3, and its lower
  // bit 1 is ignored. Without the check above, a mask of 0 would give 32 zeros and layer -1.
  return 31 - std::countl_zero(mask);
}

void G_AddSetLayaring::Awake() { gameObject().setLayer(layerOf(selectLayer)); }

// The renderer is looked up once, so a target assigned after Awake does not bring its own renderer
// with it.
void G_AddSetMaterial::Awake() {
  if (target) m_renderer = target->getComponent<tesslar::Renderer>();
}

void G_AddSetMaterial::OnTriggerSetMaterial() {
  if (!target) return;
  // A target without a renderer keeps its look, yet the delayed events below still run.
  if (m_renderer) m_renderer->material = targetMaterial;
  invoke("TriggerEvents", delayTime.Value(), &G_AddSetMaterial::TriggerEvents);
}

void G_AddSetMaterialColor::OnTriggerSetColor() {
  if (target) target->setColor(color);  // the shared asset: every object drawn with it changes
}

// ---- time

void G_AddSetSlowMotion::OnTrigerEnableSlowMotion() {
  tesslar::Time& t = engine().time();
  // Refuses a start while time already runs slower than startScale. With startScale at 1, a second
  // trigger during the recovery is ignored.
  if (t.timeScale < startScale) return;
  t.setTimeScale(slowdownSmooth);
  // The physics step follows the new scale; the engine keeps it above its floor at a scale of 0.
  t.setFixedDeltaTime(0.02 * t.timeScale);
}

// Runs whether or not slow motion was triggered, so a scale lowered by other code is pulled up as
// well. The step uses unscaled time; scaled time would slow the recovery down and stop it at a
// scale of 0. With a length of 2, a frame of 0.02 s adds 0.01, and the way from 0.05 to 1 takes
// 1.9 s.
void G_AddSetSlowMotion::Update() {
  tesslar::Time& t = engine().time();
  double scale = t.timeScale;
  // A length of 0 recovers at once rather than dividing by it.
  if (slowdownLength > 0) scale += (1.0 / slowdownLength) * t.unscaledDeltaTime;
  else scale = maxTimeScale;
  // NaN compares false with both limits and would slip through the clamp below, so it is replaced
  // first.
  if (!std::isfinite(scale)) scale = maxTimeScale;
  scale = scale < minTimeScale ? minTimeScale : (scale > maxTimeScale ? maxTimeScale : scale);
  t.setTimeScale(scale);
}

// This and the trigger method are two entries to apply, and the selected event lets at most one of
// them through.
void G_AddSetTargetFPS::OnEnable() {
  if (selectTriggerEvent == TimerEvent::OnEnable) apply();
}
void G_AddSetTargetFPS::OnTriggerSetTargetFPS() {
  if (selectTriggerEvent == TimerEvent::OnTrigger) apply();
}
void G_AddSetTargetFPS::apply() {
  // A value of 0 leaves the engine's current target rate untouched.
  if (targetFPS.Value() != 0) engine().time().targetFrameRate = 60;  // whatever rate was asked for
}

}  // namespace Tesslar::GetSet

// Binds names to members. textAnchor, deltaTime and m_renderer are runtime state that their
// components work out themselves. Class_DeviceVibration has no entry, as its calls take the engine
// as an argument.
TESSLAR_TYPES(kit_rendering_rendering) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  using V = G_AddSetVibration;
  registerEnum<V::HapticEngine>(reg, "G_AddSetVibration.HapticEngine");
  registerEnum<V::ImpactType>(reg, "G_AddSetVibration.ImpactType");
  registerComponent<V>(reg, "G_AddSetVibration", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetVibration")
      .summary("Plays a haptic pattern; once enabled it always uses the haptics library.")
      .field("selectHapticEngine", &V::selectHapticEngine).header("HINT: Select haptic engine!")
      .field("selectImpactType", &V::selectImpactType).header("HINT: Select impact type!")
      .method("OnTriggerPlayVibration", &V::OnTriggerPlayVibration);

  using L = G_AddSetDebugLog;
  registerComponent<L>(reg, "G_AddSetDebugLog", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetDebugLog")
      .summary("Writes \"<object> : <message>\" to the debug log.")
      .field("message", &L::message).header("HINT: Input log message!").reads()
      .method("OnTriggerPrintLogMessage", &L::OnTriggerPrintLogMessage);

  using F = G_AddSetDrawFPS;
  registerEnum<F::alignmentType>(reg, "G_AddSetDrawFPS.alignmentType");
  registerComponent<F>(reg, "G_AddSetDrawFPS", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetDrawFPS")
      .summary("Shows the smoothed frame time and frame rate over the screen.")
      .field("selectAlignment", &F::selectAlignment).header("HINT: Select text alignment!")
      .field("textColor", &F::textColor).header("HINT: Input text color!")
      .field("fontSize", &F::fontSize).header("HINT: Input font size!").range(10, 200)
      .field("textAnchor", &F::textAnchor).runtime()
      .field("deltaTime", &F::deltaTime).runtime();

  using Y = G_AddSetLayaring;
  registerComponent<Y>(reg, "G_AddSetLayaring", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetLayaring")
      .summary("At creation puts its object on the highest layer of its mask.")
      .field("selectLayer", &Y::selectLayer).layerMask().header("HINT: Select layer!");

  using M = G_AddSetMaterial;
  registerComponent<M>(reg, "G_AddSetMaterial", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetMaterial")
      .summary("Gives its target's renderer another material, then fires its list after a delay.")
      .field("target", &M::target).header("HINT: Input target object!")
      .field("targetMaterial", &M::targetMaterial).header("HINT: Input target material!")
      .field("delayTime", &M::delayTime).header(kDelayHint).reads()
      .field("targetEvents", &M::targetEvents).header("HINT: Input target events!")
      .field("m_renderer", &M::m_renderer).runtime()
      .method("OnTriggerSetMaterial", &M::OnTriggerSetMaterial);

  using C = G_AddSetMaterialColor;
  registerComponent<C>(reg, "G_AddSetMaterialColor", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetMaterialColor")
      .summary("Sets a shared material's main colour.")
      .field("target", &C::target).header("HINT: Input target material!")
      .field("color", &C::color).header("HINT: Input new color!")
      .method("OnTriggerSetColor", &C::OnTriggerSetColor);

  using S = G_AddSetSlowMotion;
  registerComponent<S>(reg, "G_AddSetSlowMotion", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetSlowMotion")
      .summary("Drops the time scale on trigger and pulls it back toward full speed every frame.")
      .field("startScale", &S::startScale).header("HINT: Input time scale at which slow motion may start!").range(0, 10)
      .field("slowdownSmooth", &S::slowdownSmooth).header("HINT: Input slow motion time scale!").range(0, 1)
      .field("slowdownLength", &S::slowdownLength).header("HINT: Input recovery time!").range(0, 50)
      .field("minTimeScale", &S::minTimeScale).header("HINT: Input minimum time scale!").range(0, 10)
      .field("maxTimeScale", &S::maxTimeScale).header("HINT: Input maximum time scale!").range(0, 10)
      .method("OnTrigerEnableSlowMotion", &S::OnTrigerEnableSlowMotion);

  using T = G_AddSetTargetFPS;
  registerEnum<T::TimerEvent>(reg, "G_AddSetTargetFPS.TimerEvent");
  registerComponent<T>(reg, "G_AddSetTargetFPS", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetTargetFPS")
      .summary("Sets the target frame rate to 60 when its value is not 0.")
      .field("selectTriggerEvent", &T::selectTriggerEvent).header(kTriggerHint)
      .field("targetFPS", &T::targetFPS).header("HINT: Input target frame rate!").reads()
      .method("OnTriggerSetTargetFPS", &T::OnTriggerSetTargetFPS);
}
