/*
 * Declares components that keep their settings in public fields and act either from engine
 * callbacks such as Awake, OnEnable and Update, or from trigger methods called by others. The
 * choice enums start at Nothing, so a component that was never set up has nothing selected. The
 * device vibration class is different: it holds no state, and its static calls get the engine
 * passed in where they need it.
 */
#pragma once
// Engine-wide and device facilities: haptics and vibration, a log line, the frame-time label, the
// layer, materials, slow motion and the target frame rate.
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/render/render_components.hpp"

namespace Tesslar::GetSet {

class G_AddSetVibration final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(HapticEngine, Nothing = 0, PluginFeedback = 1, LibraryHaptic = 2)
  TESSLAR_MEMBER_ENUM(ImpactType, Nothing = 0, TriggerDefault = 1, TriggerFailure = 2, TriggerSuccess = 3,
                      TriggerVibrate = 4, TriggerWarning = 5, TriggerSelection = 6, TriggerLightImpact = 7,
                      TriggerMediumImpact = 8, TriggerHeavyImpact = 9)

  HapticEngine selectHapticEngine = HapticEngine::Nothing;
  // Enabling leaves this choice alone, unlike the haptic engine above it, so the configured impact
  // survives being switched off and on.
  ImpactType selectImpactType = ImpactType::Nothing;

  // Enabling switches to the library whatever was chosen.
  void OnEnable() override { selectHapticEngine = HapticEngine::LibraryHaptic; }
  void OnTriggerPlayVibration();
};

// The phone's vibrator, reached through the device's vibrator service.
class Class_DeviceVibration {
 public:
  static void Vibrate(tesslar::Engine& engine);
  static void Vibrate(tesslar::Engine& engine, int64_t milliseconds);
  static void Vibrate(tesslar::Engine& engine, const std::vector<int64_t>& pattern, int32_t repeat);
  // A fixed answer that needs no engine, so callers can't use it to tell one device from another.
  static bool HasVibrator() { return true; }
  static void Cancel(tesslar::Engine& engine);

 private:
  static bool isAndroid() { return true; }
};

class G_AddSetDebugLog final : public tesslar::Component {
 public:
  Variables::Reference_String message;
  void OnTriggerPrintLogMessage();
};

class G_AddSetDrawFPS final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(alignmentType, Nothing = 0, UpperLeft = 1, UpperCenter = 2, UpperRight = 3, MiddleLeft = 4,
                      MiddleCenter = 5, MiddleRight = 6, LowerLeft = 7, LowerCenter = 8, LowerRight = 9)

  alignmentType selectAlignment = alignmentType::Nothing;
  tesslar::Color textColor{0, 1, 1, 1};
  int32_t fontSize = 10;
  // One less than the alignmentType value for the same place: MiddleCenter is 5 there and 4 here,
  // so the two can't be copied into each other without the shift.
  int32_t textAnchor = 0;  // upper-left … lower-right as 0 … 8
  float deltaTime = 0;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  // "20.0 ms (50 FPS)"; a frame time of 0 has no rate to show.
  static std::string labelText(float deltaTime);

 private:
  void onGui();
};

class G_AddSetLayaring final : public tesslar::Component {
 public:
  uint32_t selectLayer = 0;
  void Awake() override;
  static int layerOf(uint32_t mask);
};

class G_AddSetMaterial final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;
  // A plain pointer, unlike the Ref fields around it. It is null until set, and the class declares
  // no destructor that would release it.
  tesslar::Material* targetMaterial = nullptr;
  Variables::Reference_Float delayTime;
  tesslar::EventList targetEvents;
  tesslar::Ref<tesslar::Renderer> m_renderer;

  void Awake() override;
  void OnTriggerSetMaterial();

 private:
  void TriggerEvents() { targetEvents.invoke(); }
};

class G_AddSetMaterialColor final : public tesslar::Component {
 public:
  tesslar::Material* target = nullptr;
  tesslar::Color color = tesslar::Color::white();
  void OnTriggerSetColor();
};

class G_AddSetSlowMotion final : public tesslar::Component {
 public:
  float startScale = 1;
  float slowdownSmooth = 0.05f;
  float slowdownLength = 2;
  // With the defaults, the two limits span a standstill at 0 and normal speed at 1.
  float minTimeScale = 0;
  float maxTimeScale = 1;

  void OnTrigerEnableSlowMotion();
  void Update() override;
};

class G_AddSetTargetFPS final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1, OnTrigger = 2)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  Variables::Reference_Float targetFPS;

  void OnEnable() override;
  // Takes no value: the rate is held in targetFPS, so that has to be set before the call.
  void OnTriggerSetTargetFPS();

 private:
  void apply();
};

}  // namespace Tesslar::GetSet
