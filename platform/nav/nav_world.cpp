/*
 * Keeps agents on the baked mesh and moves them with a Detour crowd. WorldImpl holds the shared
 * state: the mesh, the query and crowd built on it, and the list of enabled agents, each tied to
 * its crowd place by slot_.index. A bake replaces mesh, query and crowd together and puts the
 * agents back with their goals. In a frame, update first carries changed transforms and settings
 * into the crowd, then steps it, then writes positions, corners and arrival back to the
 * components. Before a successful bake the pointers are null, so callers have to allow for that.
 */
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "platform/nav/nav_internal.hpp"

namespace tesslar {

namespace nav_detail {

namespace {
// This close to its path's end (a quarter of its radius, at least 5 cm) an agent has arrived: the
// crowd's avoidance creeps the last few centimetres beside a wall.
float arriveWithin(const NavMeshAgent& a) { return std::max(0.05f, a.radius * 0.25f); }
constexpr float kMoved = 1e-4f;        // a transform moved further than this was moved by someone else
constexpr int kMaxCorners = 256;
constexpr int kFirstCapacity = 64;

void put(float* out, Vector3 v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
Vector3 get(const float* v) { return {v[0], v[1], v[2]}; }
}  // namespace

BakeSettings settingsFor(const NavMeshSurface& s) {
  BakeSettings b{};
  b.agentRadius = std::max(s.agentRadius, 0.0f);
  b.agentHeight = std::max(s.agentHeight, 0.1f);
  b.stepHeight = std::max(s.stepHeight, 0.0f);
  b.maxSlope = std::clamp(s.maxSlope, 0.0f, 89.0f);
  b.cellSize = std::max(b.agentRadius / 3.0f, 0.05f);
  b.cellHeight = b.cellSize / 2.0f;
  return b;
}

struct WorldImpl {
  explicit WorldImpl(Engine& e) : engine(e) {}
  ~WorldImpl() { freeMesh(); }
  WorldImpl(const WorldImpl&) = delete;
  WorldImpl& operator=(const WorldImpl&) = delete;

  Engine& engine;
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  int capacity = kFirstCapacity;
  float maxRadius = 2;
  float bmin[3] = {}, bmax[3] = {};
  // The surface whose bake is in use; destroying another one leaves the mesh alone.
  Ref<NavMeshSurface> owner;
  std::vector<Ref<NavMeshAgent>> agents;  // enabled agents, in the order they were enabled
  std::vector<Ref<NavMeshAgent>> byIndex;  // crowd index → agent
  std::vector<float> straight = std::vector<float>(kMaxCorners * 3);

  const dtQueryFilter* filter() const { return crowd->getFilter(0); }

  // The query and crowd point into the mesh, so they go before it. Agents lose their crowd index
  // but keep hasPath and destination, from which setMesh can renew their goals.
  void freeMesh() {
    for (auto& a : agents)
      if (a) a->slot_.index = -1;
    byIndex.clear();
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    mesh = nullptr;
  }

  // byIndex gets the crowd's own capacity, so an index the crowd hands out fits it. On false a
  // half-made crowd may remain, which the caller must free.
  bool makeCrowd() {
    crowd = dtAllocCrowd();
    if (!crowd || !crowd->init(capacity, maxRadius, mesh)) return false;
    byIndex.assign(static_cast<size_t>(capacity), Ref<NavMeshAgent>());
    return true;
  }

  void setMesh(BakeResult& r, NavMeshSurface& surface) {
    freeMesh();
    mesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the tile data to the mesh. When init fails the mesh has not taken
    // it, so it is freed here; after success r.data must not be.
    if (!mesh || dtStatusFailed(mesh->init(r.data, r.size, DT_TILE_FREE_DATA))) {
      dtFree(r.data);
      dtFreeNavMesh(mesh);
      mesh = nullptr;
      return;
    }
    r.data = nullptr;
    query = dtAllocNavMeshQuery();
    maxRadius = std::max(2.0f, surface.agentRadius * 2);
    if (!query || dtStatusFailed(query->init(mesh, 4096)) || !makeCrowd()) {
      freeMesh();
      return;
    }
    std::copy(r.bmin, r.bmin + 3, bmin);
    std::copy(r.bmax, r.bmax + 3, bmax);
    owner = Ref<NavMeshSurface>(&surface);
    for (auto& a : agents)
      if (a) place(*a, a->transform().position(), true);
  }

  void dropMesh() {
    freeMesh();
    owner = Ref<NavMeshSurface>();
    for (auto& a : agents)
      if (a) clearPath(*a, false);
  }

  bool nearest(Vector3 p, Vector3 halfExtents, dtPolyRef& ref, Vector3& out) const {
    if (!query) return false;
    float c[3], e[3], pt[3];
    put(c, p);
    put(e, halfExtents);
    ref = 0;
    if (dtStatusFailed(query->findNearestPoly(c, e, filter(), &ref, pt)) || !ref) return false;
    out = get(pt);
    return true;
  }

  static Vector3 placementExtents(const NavMeshAgent& a) {
    float h = std::max(2 * a.radius, 1.0f);
    return {h, std::max(a.height, 2.0f), h};
  }

  dtCrowdAgentParams paramsFor(const NavMeshAgent& a) const {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    // A speed of zero halts the agent while its target and path stay in the crowd, so it goes on
    // when isStopped is cleared.
    p.maxSpeed = (a.isStopped || a.holding_) ? 0.0f : std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
  }

  // Changes the component alone; a target the agent has in the crowd must be reset separately.
  // `destination` stays, and with `arrived` true SetDestination recognises the same goal and does
  // not start again.
  static void clearPath(NavMeshAgent& a, bool arrived) {
    a.hasPath = false;
    a.holding_ = false;
    a.arrived_ = arrived;
    a.corners.clear();
    a.remainingDistance = 0;
  }

  // Leaves hasPath untouched, because place reads it after this call to decide whether to renew
  // the goal. An agent without a crowd place may be passed too.
  void unplace(NavMeshAgent& a) {
    if (a.slot_.index >= 0 && crowd) {
      crowd->removeAgent(a.slot_.index);
      byIndex[static_cast<size_t>(a.slot_.index)] = Ref<NavMeshAgent>();
    }
    a.slot_.index = -1;
    a.isOnNavMesh = false;
    a.velocity = {};
  }

  // Puts the agent on the mesh near `at`; keeps its goal when it had one.
  bool place(NavMeshAgent& a, Vector3 at, bool keepGoal) {
    unplace(a);
    // Recorded even if no mesh is found below, so update tries a stranded agent again only when it
    // is moved, not every frame.
    a.placedAt_ = a.transform().position();
    dtPolyRef ref;
    Vector3 onMesh;
    if (!crowd || !nearest(at, placementExtents(a), ref, onMesh)) {
      clearPath(a, false);
      return false;
    }
    // getAgentCount gives the crowd's capacity, not the number in use, so the loop looks for an
    // inactive place. The agent was unplaced above, which keeps grow from adding it as well.
    if (crowd->getAgentCount() > 0) {
      bool full = true;
      for (int i = 0; i < crowd->getAgentCount() && full; ++i) full = crowd->getAgent(i)->active;
      if (full) grow();
    }
    float p[3];
    put(p, onMesh);
    dtCrowdAgentParams params = paramsFor(a);
    int idx = crowd->addAgent(p, &params);
    if (idx < 0) {
      clearPath(a, false);
      return false;
    }
    a.slot_.index = idx;
    byIndex[static_cast<size_t>(idx)] = Ref<NavMeshAgent>(&a);
    a.isOnNavMesh = true;
    bool had = a.hasPath;
    clearPath(a, false);
    if (keepGoal && had) request(a, a.destination);
    return true;
  }

  // A full crowd is rebuilt twice as large, every agent where it stands and with its goal.
  void grow() {
    std::vector<Ref<NavMeshAgent>> placed;
    for (auto& r : byIndex)
      if (r) placed.push_back(r);
    std::vector<bool> had;
    for (auto& r : placed) had.push_back(r->hasPath);
    dtFreeCrowd(crowd);
    crowd = nullptr;
    for (auto& r : placed) r->slot_.index = -1;
    capacity *= 2;
    if (!makeCrowd()) {
      dtFreeCrowd(crowd);
      crowd = nullptr;
      return;
    }
    for (size_t i = 0; i < placed.size(); ++i) {
      NavMeshAgent& a = *placed[i];
      float p[3];
      put(p, a.transform().position());
      dtCrowdAgentParams params = paramsFor(a);
      int idx = crowd->addAgent(p, &params);
      a.slot_.index = idx;
      if (idx >= 0) byIndex[static_cast<size_t>(idx)] = placed[i];
      a.hasPath = false;
      if (idx >= 0 && had[i]) request(a, a.destination);
    }
  }

  bool request(NavMeshAgent& a, Vector3 target) {
    if (a.slot_.index < 0 || !crowd) return false;
    dtPolyRef ref;
    Vector3 end;
    // Near the goal first; else the nearest point of the whole mesh, so that an unreachable goal
    // still gives a partial path toward it.
    if (!nearest(target, {2, 4, 2}, ref, end)) {
      // The box is centred on the target and must reach the farther bound on each axis. With
      // bounds from −10 to 10 and a target at 30, the half extent is max(40, 20) + 1 = 41.
      Vector3 half;
      for (int i = 0; i < 3; ++i) half[i] = std::max(std::fabs(target[i] - bmin[i]), std::fabs(target[i] - bmax[i])) + 1;
      if (!nearest(target, half, ref, end)) return false;
    }
    float p[3];
    put(p, end);
    if (!crowd->requestMoveTarget(a.slot_.index, ref, p)) return false;
    // The goal is kept as asked, not as moved onto the mesh, because SetDestination compares the
    // next request with it.
    a.destination = target;
    // No corridor has a count of −1, so the next updateCorners pulls the corners afresh.
    a.slot_.pathCount = -1;
    a.hasPath = true;
    a.holding_ = false;
    a.arrived_ = false;
    // A straight line serves until the crowd has found its path; corners and remainingDistance are
    // provisional until then.
    a.corners = {a.transform().position(), end};
    a.remainingDistance = Vector3::distance(a.corners[0], end);
    return true;
  }

  // The agent is listed even when it cannot be placed, so one enabled before the bake joins the
  // crowd in setMesh.
  void add(NavMeshAgent& a) {
    agents.push_back(Ref<NavMeshAgent>(&a));
    place(a, a.transform().position(), false);
  }

  void remove(NavMeshAgent& a) {
    unplace(a);
    clearPath(a, false);
    std::erase_if(agents, [&](const Ref<NavMeshAgent>& r) { return !r || r.get() == &a; });
  }

  void updateCorners(NavMeshAgent& a, const dtCrowdAgent& ag) {
    float start[3], end[3];
    dtVcopy(start, ag.npos);
    dtVcopy(end, ag.corridor.getTarget());
    nav_detail::Slot& slot = a.slot_;
    const int count = ag.corridor.getPathCount();
    const uint64_t first = count > 0 ? ag.corridor.getPath()[0] : 0, last = count > 0 ? ag.corridor.getPath()[count - 1] : 0;
    // The same length, end polygons and target are taken as the same corridor. Fewer than two
    // corners leave nothing ahead of the start to keep, so they are pulled again.
    if (count == slot.pathCount && first == slot.firstPoly && last == slot.lastPoly && get(end) == slot.target &&
        a.corners.size() >= 2) {
      // Pulling the string again costs more than the crowd's own step; within one polygon the
      // turns ahead stay, only the start moves.
      a.corners[0] = get(start);
    } else {
      pull(a, start, end);
      slot.pathCount = count;
      slot.firstPoly = first;
      slot.lastPoly = last;
      slot.target = get(end);
    }
    float len = 0;
    for (size_t i = 1; i < a.corners.size(); ++i) len += Vector3::distance(a.corners[i - 1], a.corners[i]);
    a.remainingDistance = len;
  }

  void pull(NavMeshAgent& a, const float* start, const float* end) {
    const dtCrowdAgent& ag = *crowd->getAgent(a.slot_.index);
    int n = 0;
    if (dtStatusFailed(query->findStraightPath(start, end, ag.corridor.getPath(), ag.corridor.getPathCount(),
                                               straight.data(), nullptr, nullptr, &n, kMaxCorners)) ||
        n == 0) {
      a.corners = {get(start), get(end)};
    } else {
      a.corners.resize(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) a.corners[static_cast<size_t>(i)] = get(&straight[static_cast<size_t>(i) * 3]);
    }
  }

  void update(float dt) {
    std::erase_if(agents, [](const Ref<NavMeshAgent>& r) { return !r; });
    if (!crowd) return;
    for (size_t i = 0; i < agents.size(); ++i) {
      NavMeshAgent& a = *agents[i];
      Vector3 at = a.transform().position();
      if (Vector3::distance(at, a.placedAt_) > kMoved) {
        // Moved by something else (a spawn, a tween): it stands where it was put.
        place(a, at, true);
        continue;
      }
      if (a.slot_.index < 0) continue;
      dtCrowdAgentParams want = paramsFor(a);
      const dtCrowdAgentParams& have = crowd->getAgent(a.slot_.index)->params;
      if (want.radius != have.radius || want.height != have.height || want.maxSpeed != have.maxSpeed ||
          want.maxAcceleration != have.maxAcceleration)
        crowd->updateAgentParameters(a.slot_.index, &want);
    }
    // While scaled time stands still the crowd is not stepped, yet the placing above and the
    // writing back below still happen.
    if (dt > 0) crowd->update(dt, nullptr);
    for (size_t i = 0; i < agents.size(); ++i) {
      NavMeshAgent& a = *agents[i];
      if (a.slot_.index < 0) continue;
      const dtCrowdAgent& ag = *crowd->getAgent(a.slot_.index);
      Transform& t = a.transform();
      t.setPosition(get(ag.npos));
      // Read back instead of copied from the crowd, so rounding in the transform is not mistaken
      // next frame for a move by someone else.
      a.placedAt_ = t.position();
      a.velocity = get(ag.vel);
      // Height is left out so the agent stays upright on slopes. Below 0.1 m/s (0.01 squared) it
      // keeps its facing; above, 120 degrees per second allow 2 degrees in 1/60 s.
      Vector3 flat{a.velocity.x, 0, a.velocity.z};
      if (flat.sqrMagnitude() > 0.01f && dt > 0)
        t.setRotation(Quaternion::rotateTowards(t.rotation(), Quaternion::lookRotation(flat), a.angularSpeed * dt));
      if (!a.hasPath) continue;
      if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
        clearPath(a, false);
        continue;
      }
      if (ag.targetState != DT_CROWDAGENT_TARGET_VALID) continue;
      updateCorners(a, ag);
      // Arrival is tested first, as it ends the path while holding only pauses it. With a stopping
      // distance of 2, having 1.8 left sets holding_, and paramsFor sends a speed of 0 next frame.
      if (a.remainingDistance <= arriveWithin(a)) {
        crowd->resetMoveTarget(a.slot_.index);
        clearPath(a, true);
      } else if (a.remainingDistance <= a.stoppingDistance) {
        a.holding_ = true;
      }
    }
  }
};

}  // namespace nav_detail

using nav_detail::WorldImpl;

NavWorld::NavWorld(Engine& engine) : impl_(std::make_unique<WorldImpl>(engine)) {}
NavWorld::~NavWorld() = default;

void NavWorld::tweens() { update(impl_->engine.time().dt()); }
void NavWorld::update(float dt) { impl_->update(dt); }

NavWorld* findNavigation(const Engine& engine) { return engine.service<NavWorld>(); }

NavWorld& installNavigation(Engine& engine) {
  if (NavWorld* w = findNavigation(engine)) return *w;
  auto& w = static_cast<NavWorld&>(engine.addSystem(std::make_unique<NavWorld>(engine)));
  // The engine owns the system; the service entry only finds it.
  engine.setService(std::shared_ptr<NavWorld>(&w, [](NavWorld*) {}));
  return w;
}

void* navCrowd(Engine& engine) {
  NavWorld* w = findNavigation(engine);
  return w ? w->impl().crowd : nullptr;
}
void* navMeshQuery(Engine& engine) {
  NavWorld* w = findNavigation(engine);
  return w ? w->impl().query : nullptr;
}

// ---- components ------------------------------------------------------------------------------

void NavMeshSurface::Bake() {
  NavWorld& w = installNavigation(engine());
  nav_detail::BakeResult r = nav_detail::bakeMesh(nav_detail::gatherGeometry(engine(), layers), nav_detail::settingsFor(*this));
  if (!r.error.empty()) {
    engine().log().error("NavMeshSurface on " + gameObject().name() + ": " + r.error);
    polygonCount = 0;
    return;
  }
  polygonCount = r.polygons;
  w.impl().setMesh(r, *this);
  if (!w.impl().mesh) polygonCount = 0;
}

void NavMeshSurface::OnSceneBuilt() {
  // A surface that is off here leaves baked_ false and so bakes in its first OnEnable. baked_ is
  // set whether or not the bake succeeds, so later enabling does not bake again.
  if (!enabled() || !gameObject().activeInHierarchy()) return;
  baked_ = true;
  Bake();
}

void NavMeshSurface::OnEnable() {
  // Added at run time: it bakes when first enabled, over the scene as it then stands.
  if (baked_) return;
  baked_ = true;
  Bake();
}

void NavMeshSurface::OnDestroy() {
  NavWorld* w = findNavigation(engine());
  if (w && w->impl().owner.get() == this) w->impl().dropMesh();
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  NavWorld* w = findNavigation(engine());
  if (!w || slot_.index < 0 || !isActiveAndEnabled()) return false;
  // The same goal again (a controller sends it every frame) keeps the path it has.
  if ((hasPath || arrived_) && Vector3::distance(target, destination) < 1e-3f) return true;
  return w->impl().request(*this, target);
}

void NavMeshAgent::ResetPath() {
  NavWorld* w = findNavigation(engine());
  // Both sides must forget the goal: without the crowd call the agent would be steered on although
  // the component shows no path.
  if (w && w->impl().crowd && slot_.index >= 0) w->impl().crowd->resetMoveTarget(slot_.index);
  WorldImpl::clearPath(*this, false);
}

bool NavMeshAgent::Warp(Vector3 position) {
  NavWorld* w = findNavigation(engine());
  if (!w || !isActiveAndEnabled()) return false;
  dtPolyRef ref;
  Vector3 onMesh;
  if (!w->impl().nearest(position, WorldImpl::placementExtents(*this), ref, onMesh)) return false;
  // Set before place, which records the transform's position; otherwise the next update would see
  // a foreign move and place the agent again.
  transform().setPosition(onMesh);
  WorldImpl::clearPath(*this, false);
  return w->impl().place(*this, onMesh, false);
}

void NavMeshAgent::OnEnable() { installNavigation(engine()).impl().add(*this); }

void NavMeshAgent::OnDisable() {
  if (NavWorld* w = findNavigation(engine())) w->impl().remove(*this);
}

bool NavMesh::SamplePosition(Engine& engine, Vector3 source, NavMeshHit& hit, float maxDistance, int32_t areaMask) {
  hit = NavMeshHit{};
  NavWorld* w = findNavigation(engine);
  // The negated comparison refuses NaN along with negative distances.
  if (!w || !(areaMask & 1) || !(maxDistance >= 0)) return false;
  dtPolyRef ref;
  Vector3 p;
  float e = std::min(maxDistance, 1e6f);
  if (!w->impl().nearest(source, {e, e, e}, ref, p)) return false;
  // Detour searches a box, which reaches past the sphere at its corners. With maxDistance 1, a
  // point 0.9 away on both x and z is in the box but 1.27 away, so it is refused.
  float d = Vector3::distance(source, p);
  if (d > maxDistance) return false;
  hit.position = p;
  hit.distance = d;
  hit.hit = true;
  return true;
}

bool NavMesh::hasMesh(const Engine& engine) {
  NavWorld* w = findNavigation(engine);
  return w && w->impl().mesh;
}

}  // namespace tesslar
