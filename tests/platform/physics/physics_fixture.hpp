#pragma once
// Small worlds for physics tests, 3D and 2D: objects with colliders and bodies, one physics step
// per frame, and a behaviour that records every contact it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"

namespace tesslar::testing {

// Records contacts of either world as "CE:other" (collision enter), "CS", "CX", "TE", "TS", "TX".
class ContactLog : public Component {
 public:
  std::vector<std::string> events;
  void OnCollisionEnter(const Collision& c) override { add("CE", c.gameObject.get()); }
  void OnCollisionStay(const Collision& c) override { add("CS", c.gameObject.get()); }
  void OnCollisionExit(const Collision& c) override { add("CX", c.gameObject.get()); }
  void OnTriggerEnter(Collider& o) override { add("TE", &o.gameObject()); }
  void OnTriggerStay(Collider& o) override { add("TS", &o.gameObject()); }
  void OnTriggerExit(Collider& o) override { add("TX", &o.gameObject()); }
  void OnCollisionEnter2D(const Collision2D& c) override { add("CE", c.gameObject.get()); }
  void OnCollisionStay2D(const Collision2D& c) override { add("CS", c.gameObject.get()); }
  void OnCollisionExit2D(const Collision2D& c) override { add("CX", c.gameObject.get()); }
  void OnTriggerEnter2D(Collider2D& o) override { add("TE", &o.gameObject()); }
  void OnTriggerStay2D(Collider2D& o) override { add("TS", &o.gameObject()); }
  void OnTriggerExit2D(Collider2D& o) override { add("TX", &o.gameObject()); }
  // The events since the last call, joined by spaces.
  std::string take() {
    std::string out;
    for (auto& e : events) out += (out.empty() ? "" : " ") + e;
    events.clear();
    return out;
  }

 private:
  void add(const char* kind, GameObject* other) {
    events.push_back(std::string(kind) + ":" + (other ? other->name() : "?"));
  }
};

// What the 3D and 2D fixtures share.
class WorldTest : public ::testing::Test {
 public:
  Engine engine;
  void SetUp() override { engine.time().setFixedDeltaTime(0.02); }
  void step(int frames = 1) { engine.stepFrames(frames, 0.02); }

  GameObject* object(const std::string& name, Vector3 position, int layer = 0) {
    GameObject* o = engine.createObject(name);
    o->transform().setPosition(position);
    o->setLayer(layer);
    return o;
  }
  ContactLog* log(GameObject& o) { return o.addComponent<ContactLog>(); }
  // A step, then the body sent to sleep for the next one.
  template <class Body>
  void putToSleep(Body& rb) {
    step();
    rb.sleep();
    step();
    ASSERT_TRUE(rb.isSleeping());
  }
};

class PhysicsTest : public WorldTest {
 public:
  void SetUp() override {
    WorldTest::SetUp();
    installPhysics(engine);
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
};

class Physics2DTest : public WorldTest {
 public:
  void SetUp() override {
    WorldTest::SetUp();
    installPhysics2D(engine);
  }
  BoxCollider2D* box(const std::string& name, Vector3 position, Vector2 size = {1, 1}, bool trigger = false,
                     int layer = 0) {
    auto* c = object(name, position, layer)->addComponent<BoxCollider2D>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  // A circle body of radius 0.5; gravity off unless asked.
  Rigidbody2D* body(const std::string& name, Vector3 position,
                    RigidbodyType2D type = RigidbodyType2D::Dynamic, float gravity = 0) {
    GameObject* o = object(name, position);
    o->addComponent<CircleCollider2D>()->radius = 0.5f;
    auto* rb = o->addComponent<Rigidbody2D>();
    rb->bodyType = type;
    rb->gravityScale = gravity;
    return rb;
  }
};

}  // namespace tesslar::testing
