/*
 * Simulates wheels by casting rays from a rigid body through Bullet's vehicle model. Enabled wheel
 * components list themselves in SystemImpl, which works in three phases around a physics step.
 * Before it, arrange() groups the wheels by body and keeps one Bullet vehicle per group; inside
 * it, updateAction() feeds in springs, torques and steering; after it, readBack() copies contact,
 * suspension length and spin to the components. All three rely on wheel i of a Vehicle's list
 * being wheel i of its Bullet vehicle, so that list must change only together with a rebuild.
 */
#include "platform/physics/wheels.hpp"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "platform/io/reflect.hpp"
#include "platform/physics/bullet_access.hpp"

namespace tesslar {

namespace wheels_detail {

namespace {

btVector3 bt(Vector3 v) { return {v.x, v.y, v.z}; }

// Wheels rest on every solid collider but their own body's (and never on triggers).
struct Raycaster final : btVehicleRaycaster {
  btDynamicsWorld* world = nullptr;
  const btCollisionObject* self = nullptr;
  // A non-null return tells the vehicle that the wheel found ground, and null that it hangs free.
  // The vehicle takes the contact point, normal and fraction from result, so these are filled only
  // on a hit.
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      using ClosestRayResultCallback::ClosestRayResultCallback;
      const btCollisionObject* self = nullptr;
      // Filtering here, before the shape test, lets the ray go on to the ground behind a rejected
      // object. Dropping the chassis from the result afterwards would lose that ground, since only
      // the closest hit is kept.
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
      }
    };
    Callback cb(from, to);
    cb.self = self;
    world->rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }
};

}  // namespace

// One rigid body's wheels. The Ref turns null when the component is destroyed, while the raw body
// pointer serves to notice that the Bullet body has been replaced.
struct Vehicle {
  Ref<Rigidbody> rb;
  btRigidBody* body = nullptr;
  std::vector<Ref<WheelCollider>> wheels;
  // Declared before vehicle, which keeps a raw pointer to it, so that it is destroyed after it.
  std::unique_ptr<Raycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  bool live = false;  // this step's wheels and body are in place
};

struct SystemImpl final : btActionInterface {
  explicit SystemImpl(Engine& e) : engine(e) {}
  Engine& engine;
  std::vector<Ref<WheelCollider>> wheels;  // enabled, in enabling order
  std::vector<std::unique_ptr<Vehicle>> vehicles;

  Vehicle* find(const Rigidbody* rb) {
    for (auto& v : vehicles)
      if (v->rb.get() == rb) return v.get();
    return nullptr;
  }

  // Groups the wheels by body and rebuilds a vehicle whose body or wheels changed.
  void arrange() {
    // Wheels destroyed since the last step go first, because the loop below dereferences every
    // entry.
    std::erase_if(wheels, [](const Ref<WheelCollider>& w) { return !w; });
    // Vehicles not claimed again below keep false and are erased further down.
    for (auto& v : vehicles) v->live = false;
    std::vector<std::pair<Rigidbody*, std::vector<Ref<WheelCollider>>>> groups;
    for (auto& w : wheels) {
      Rigidbody* rb = w->attachedRigidbody();
      // Only a wheel under an active, non-kinematic body joins a group; a kinematic body would not
      // respond to suspension or drive forces.
      if (!rb || !rb->isActiveAndEnabled() || rb->isKinematic) continue;
      auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == rb; });
      if (it == groups.end()) {
        groups.push_back({rb, {}});
        it = groups.end() - 1;
      }
      it->second.push_back(w);
    }
    btDiscreteDynamicsWorld& world = bulletWorld(engine);
    for (auto& [rb, list] : groups) {
      btRigidBody* body = bulletBody(*rb);
      // With no Bullet body the vehicle is not marked live, so one left from earlier is erased
      // below.
      if (!body) continue;
      Vehicle* v = find(rb);
      if (!v) {
        vehicles.push_back(std::make_unique<Vehicle>());
        v = vehicles.back().get();
        v->rb = Ref<Rigidbody>(rb);
      }
      v->live = true;
      // An unchanged vehicle is kept because it carries the wheels' accumulated rotation. Lists
      // are compared in order: turning off one wheel of four leaves a list of three, and the
      // rebuilt vehicle starts all three from zero rotation.
      if (v->vehicle && v->body == body && v->wheels == list) continue;
      v->body = body;
      v->wheels = list;
      v->raycaster = std::make_unique<Raycaster>();
      v->raycaster->world = &world;
      v->raycaster->self = body;
      btRaycastVehicle::btVehicleTuning tuning;
      v->vehicle = std::make_unique<btRaycastVehicle>(tuning, body, v->raycaster.get());
      // Right, up and forward are the x, y and z axes.
      v->vehicle->setCoordinateSystem(0, 1, 2);
      // The position and axes given here are placeholders, replaced below before the step. List
      // order fixes each wheel's index.
      for (auto& w : list)
        v->vehicle->addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0), btVector3(-1, 0, 0), w->suspensionDistance,
                             w->radius, tuning, false);
    }
    std::erase_if(vehicles, [](const std::unique_ptr<Vehicle>& v) { return !v->live; });
    // Where each wheel hangs, in the body's frame as it stands before the step.
    for (auto& v : vehicles) {
      const btTransform& chassis = v->body->getWorldTransform();
      // The basis is a pure rotation, so its transpose is its inverse.
      btMatrix3x3 toLocal = chassis.getBasis().transpose();
      Quaternion bodyRot = v->rb->transform().rotation();
      for (size_t i = 0; i < v->wheels.size(); ++i) {
        WheelCollider& w = *v->wheels[i];
        btWheelInfo& info = v->vehicle->getWheelInfo(static_cast<int>(i));
        // Refreshed before every step, so a wheel object can move on its body without a rebuild.
        // The direction and axle come from the body's rotation, not the wheel object's: turning
        // that object steers nothing, only steerAngle does.
        info.m_chassisConnectionPointCS = chassis.invXform(bt(w.transform().position()));
        info.m_wheelDirectionCS = toLocal * bt(bodyRot * Vector3::down());
        info.m_wheelAxleCS = toLocal * bt(bodyRot * Vector3::left());
      }
    }
  }

  // Inside Bullet's step, after FixedUpdate has set this step's torques.
  void updateAction(btCollisionWorld*, btScalar dt) override {
    for (auto& v : vehicles) {
      // A body disabled or destroyed since arrange() has left the world.
      if (!v->rb || !v->rb->isActiveAndEnabled()) continue;
      // The floor keeps the divisions by mass below finite.
      float mass = std::max(v->rb->mass, 0.001f);
      bool driven = false;
      for (size_t i = 0; i < v->wheels.size(); ++i) {
        WheelCollider* w = v->wheels[i].get();
        if (!w) continue;
        btWheelInfo& info = v->vehicle->getWheelInfo(static_cast<int>(i));
        // The radius floor does the same for torque divided by radius.
        float r = std::max(w->radius, 0.01f);
        float travel = std::max(w->suspensionDistance, 0.0f);
        info.m_suspensionRestLength1 = travel;
        // Bullet wants this limit in centimetres: 0.3 m becomes 30.
        info.m_maxSuspensionTravelCm = travel * 100;
        info.m_wheelsRadius = r;
        // Bullet's spring and damper act per unit of the body's mass.
        info.m_suspensionStiffness = std::max(w->suspensionSpring, 0.0f) / mass;
        // One damper value serves both directions of travel: 4500 on a 1500 kg body gives 3.
        info.m_wheelsDampingCompression = std::max(w->suspensionDamper, 0.0f) / mass;
        info.m_wheelsDampingRelaxation = info.m_wheelsDampingCompression;
        // One grip per wheel: the lower of the two holds.
        info.m_frictionSlip = std::max(std::min(w->forwardFriction, w->sidewaysFriction), 0.0f);
        // Bullet clips the suspension force at this limit. It lies far above ordinary springs:
        // 35000 N/m compressed by 0.3 m gives 10500 N.
        info.m_maxSuspensionForce = 1e7f;
        info.m_rollInfluence = 0.1f;  // keeps a car upright in hard turns
        // A non-finite input counts as zero, so that it cannot spread into the body's velocity. A
        // torque of 200 on a 0.4 m wheel pushes with 500 N.
        float force = std::isfinite(w->motorTorque) ? w->motorTorque / r : 0.0f;
        // Bullet takes the brake as an impulse per step, not a force, hence the factor dt: 400 on
        // a 0.4 m wheel is 1000 N, or 20 N·s in a 0.02 s step.
        float brake = std::isfinite(w->brakeTorque) ? std::max(w->brakeTorque, 0.0f) / r * dt : 0.0f;
        float steer = std::isfinite(w->steerAngle) ? w->steerAngle * kDeg2Rad : 0.0f;
        v->vehicle->applyEngineForce(force, static_cast<int>(i));
        v->vehicle->setBrake(brake, static_cast<int>(i));
        v->vehicle->setSteeringValue(steer, static_cast<int>(i));
        driven = driven || force != 0 || brake != 0;
      }
      // A sleeping body would ignore the engine force, so drive or brake wakes it. Steering alone
      // does not.
      if (driven) v->body->activate();
      // A parked, sleeping body is left alone; suspension impulses would only disturb its rest.
      if (v->body->isActive()) v->vehicle->updateVehicle(dt);
    }
  }

  // Bullet's interface demands this override; there is nothing to draw.
  void debugDraw(btIDebugDraw*) override {}

  // Runs after the step, when the vehicle's results are final. Wheels destroyed meanwhile are
  // skipped but keep their index, so the others still match.
  void readBack(double dt) {
    for (auto& v : vehicles) {
      for (size_t i = 0; i < v->wheels.size(); ++i) {
        WheelCollider* w = v->wheels[i].get();
        if (!w) continue;
        const btWheelInfo& info = v->vehicle->getWheelInfo(static_cast<int>(i));
        w->isGrounded = info.m_raycastInfo.m_isInContact;
        w->suspensionLength_ = info.m_raycastInfo.m_suspensionLength;
        // Wrapping keeps the angle small on long drives; fmod keeps the sign, so reverse spin
        // stays negative.
        w->spinDegrees_ = std::fmod(info.m_rotation * kRad2Deg, 360.0f);
        // Radians turned in the step become turns per minute: 0.2 rad in 0.02 s is 10 rad/s, about
        // 95.5 rpm.
        w->rpm = dt > 0 ? static_cast<float>(info.m_deltaRotation / dt * 60.0 / (2 * kPi)) : 0.0f;
      }
    }
  }
};

}  // namespace wheels_detail

// The Bullet world keeps a raw pointer to the implementation and calls it within its step. That
// world must exist already, which installWheels() sees to.
WheelSystem::WheelSystem(Engine& engine) : impl_(std::make_unique<wheels_detail::SystemImpl>(engine)) {
  bulletWorld(engine).addAction(impl_.get());
}

// The action is not taken out of the Bullet world: systems go only with the engine, after which no
// step runs, and the world may already be gone.
WheelSystem::~WheelSystem() = default;

void WheelSystem::prePhysicsStep() { impl_->arrange(); }
void WheelSystem::physicsStep(double dt) { impl_->readBack(dt); }

WheelSystem* findWheels(const Engine& engine) { return engine.service<WheelSystem>(); }

WheelSystem& installWheels(Engine& engine) {
  if (WheelSystem* w = findWheels(engine)) return *w;
  installPhysics(engine);  // first, so that the world pushes transforms before the wheels read them
  auto& w = static_cast<WheelSystem&>(engine.addSystem(std::make_unique<WheelSystem>(engine)));
  // The engine's system list owns the object. The service pointer has an empty deleter, so that it
  // is not deleted twice.
  engine.setService(std::shared_ptr<WheelSystem>(&w, [](WheelSystem*) {}));
  return w;
}

Rigidbody* WheelCollider::attachedRigidbody() const { return gameObject().getComponentInParent<Rigidbody>(); }

// The centre is the wheel object's position lowered along the body's down axis: an object at
// height 1 on a level body with a 0.2 suspension length gives 0.8. The rotations apply from right
// to left, so the wheel spins about its own axle first, then steers, then turns with the body.
void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  const Rigidbody* rb = attachedRigidbody();
  Quaternion body = rb ? rb->transform().rotation() : transform().rotation();
  // Before the first step the stored length is -1, and the wheel is shown fully extended.
  float hang = suspensionLength_ >= 0 ? suspensionLength_ : std::max(suspensionDistance, 0.0f);
  position = transform().position() + (body * Vector3::down()) * hang;
  rotation = body * Quaternion::euler(0, steerAngle, 0) * Quaternion::euler(spinDegrees_, 0, 0);
}

void WheelCollider::OnEnable() {
  // Enabling order becomes wheel order within a vehicle.
  installWheels(engine()).impl().wheels.push_back(Ref<WheelCollider>(this));
}

void WheelCollider::OnDisable() {
  // Once off the list the wheel gets no more results, so its last contact would otherwise stay.
  isGrounded = false;
  // Looks the system up rather than installing it, so disabling a wheel never creates one.
  if (WheelSystem* s = findWheels(engine()))
    std::erase_if(s->impl().wheels, [&](const Ref<WheelCollider>& w) { return !w || w.get() == this; });
}

}  // namespace tesslar

TESSLAR_TYPES(platform_physics_wheels) {
  using namespace tesslar;
  // Contact and rpm are results of the step and marked runtime; the other fields are its inputs.
  registerComponent<WheelCollider>(reg, "WheelCollider", "", "Component/Physics/Wheel Collider")
      .summary("A wheel on a raycast suspension; the wheels under one rigid body drive it.")
      .field("radius", &WheelCollider::radius)
      .field("suspensionDistance", &WheelCollider::suspensionDistance)
      .field("suspensionSpring", &WheelCollider::suspensionSpring)
      .field("suspensionDamper", &WheelCollider::suspensionDamper)
      .field("forwardFriction", &WheelCollider::forwardFriction)
      .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
      .field("motorTorque", &WheelCollider::motorTorque)
      .field("brakeTorque", &WheelCollider::brakeTorque)
      .field("steerAngle", &WheelCollider::steerAngle)
      .field("isGrounded", &WheelCollider::isGrounded).runtime()
      .field("rpm", &WheelCollider::rpm).runtime();
}
