/*
 * Declares two components that listen for physical contacts, one through the 3D collision and
 * trigger callbacks and one through their 2D counterparts. Both hold the contact kind, a layer
 * mask, a delay and an event list as public fields, and both have a private contact method that
 * takes a contact kind and the other object. Only the 3D class has the three hit vectors.
 */
#pragma once
// Contact filters: one chosen contact kind with an object on one of the chosen layers fires an
// event list after a delay, at most one firing pending at a time.
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::Physicses {

// The ascending layer indices of a mask, 0 through 31.
std::vector<int32_t> layersOf(uint32_t mask);

class G_AddCollider final : public tesslar::Component {
 public:
  // The value names one kind and is no set of flags: 1 | 2 is 3, which means OnCollisionExit, not
  // enter plus stay. The names repeat those of the callbacks, so they need the ColliderList::
  // prefix.
  TESSLAR_MEMBER_ENUM(ColliderList, Nothing = 0, OnCollisionEnter = 1, OnCollisionStay = 2, OnCollisionExit = 3,
                      OnTriggerEnter = 4, OnTriggerStay = 5, OnTriggerExit = 6)

  tesslar::Ref<tesslar::GameObject> target;
  ColliderList colliderType = ColliderList::Nothing;
  // Bit n stands for layer n, so a mask of 5 (binary 101) selects layers 0 and 2; the starting 0
  // selects none.
  uint32_t selectLayers = 0;
  // Holds layer indices instead of bits. It is a field of its own, so writing selectLayers alone
  // does not change it.
  std::vector<int32_t> selectedLayers;
  Variables::Reference_Vector3 hitPosition;
  Variables::Reference_Vector3 hitRotation;
  Variables::Reference_Vector3 hitScale;
  float delayTime = 0.1f;
  Variables::Reference_Boolean isEnableCollider{false};
  tesslar::EventList triggerEvents;

  void Awake() override;
  void OnTriggerCollisionEvents();
  void OnTriggerEnableCollider() { isEnableCollider.setValue(true); }
  void OnTriggerDisableCollider() { isEnableCollider.setValue(false); }

  void OnCollisionEnter(const tesslar::Collision& c) override;
  void OnCollisionStay(const tesslar::Collision& c) override;
  void OnCollisionExit(const tesslar::Collision& c) override;
  void OnTriggerEnter(tesslar::Collider& other) override;
  void OnTriggerStay(tesslar::Collider& other) override;
  void OnTriggerExit(tesslar::Collider& other) override;

 private:
  void contact(ColliderList kind, tesslar::GameObject* other);
};

class G_AddCollider_2D final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(ColliderList, Nothing = 0, OnCollisionEnter = 1, OnCollisionStay = 2, OnCollisionExit = 3,
                      OnTriggerEnter = 4, OnTriggerStay = 5, OnTriggerExit = 6)

  tesslar::Ref<tesslar::GameObject> target;
  ColliderList colliderType = ColliderList::Nothing;
  uint32_t selectLayers = 0;
  std::vector<int32_t> selectedLayers;
  float delayTime = 0.1f;
  Variables::Reference_Boolean isEnableCollider{false};
  tesslar::EventList triggerEvents;

  void Awake() override;
  void OnTriggerCollisionEvents();
  void OnTriggerEnableCollider() { isEnableCollider.setValue(true); }
  void OnTriggerDisableCollider() { isEnableCollider.setValue(false); }

  void OnCollisionEnter2D(const tesslar::Collision2D& c) override;
  void OnCollisionStay2D(const tesslar::Collision2D& c) override;
  void OnCollisionExit2D(const tesslar::Collision2D& c) override;
  void OnTriggerEnter2D(tesslar::Collider2D& other) override;
  void OnTriggerStay2D(tesslar::Collider2D& other) override;
  void OnTriggerExit2D(tesslar::Collider2D& other) override;

 private:
  void contact(ColliderList kind, tesslar::GameObject* other);
};

}  // namespace Tesslar::Physicses
