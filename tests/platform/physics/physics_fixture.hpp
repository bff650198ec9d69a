#pragma once
// A small world for physics tests: objects with colliders and bodies, one physics step per frame,
// and a behaviour that records every contact it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

namespace tesslar::testing {

// Records contacts as "CE:other" (collision enter), "CS", "CX", "TE", "TS", "TX".
class ContactLog : public Component {
 public:
  std::vector<std::string> events;
  void OnCollisionEnter(const Collision& c) override { add("CE", c.gameObject.get()); }
  void OnCollisionStay(const Collision& c) override { add("CS", c.gameObject.get()); }
  void OnCollisionExit(const Collision& c) override { add("CX", c.gameObject.get()); }
  void OnTriggerEnter(Collider& o) override { add("TE", &o.gameObject()); }
  void OnTriggerStay(Collider& o) override { add("TS", &o.gameObject()); }
  void OnTriggerExit(Collider& o) override { add("TX", &o.gameObject()); }
  // The events since the last call, joined by spaces.
  std::string take() {
    std::string out;
    for (auto& e : events) out += (out.empty() ? "" : " ") + e;
    events.clear();
    return out;
  }

 private:
  void add(const char* kind, GameObject* other) { events.push_back(std::string(kind) + ":" + (other ? other->name() : "?")); }
};

class PhysicsTest : public ::testing::Test {
 public:
  Engine engine;
  void SetUp() override {
    engine.time().setFixedDeltaTime(0.02);
    installPhysics(engine);
  }
  void step(int frames = 1) { engine.stepFrames(frames, 0.02); }

  GameObject* object(const std::string& name, Vector3 position, int layer = 0) {
    GameObject* o = engine.createObject(name);
    o->transform().setPosition(position);
    o->setLayer(layer);
    return o;
  }
  BoxCollider* box(const std::string& name, Vector3 position, Vector3 size = {1, 1, 1}, bool trigger = false,
                   int layer = 0) {
    auto* c = object(name, position, layer)->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  // A dynamic box body; gravity off unless asked.
  Rigidbody* body(const std::string& name, Vector3 position, bool gravity = false, Vector3 size = {1, 1, 1}) {
    BoxCollider* c = box(name, position, size);
    auto* rb = c->gameObject().addComponent<Rigidbody>();
    rb->useGravity = gravity;
    return rb;
  }
  ContactLog* log(GameObject& o) { return o.addComponent<ContactLog>(); }
};

}  // namespace tesslar::testing
