#pragma once
// Event lists: an ordered list of calls on other components, objects or assets, fired in order.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/registry.hpp"

namespace tesslar {

class Engine;

class EventList {
 public:
  struct Call {
    Ref<Object> target;       // a component or a scene object
    Asset* asset = nullptr;   // or an asset, which lives for the run
    const MethodInfo* method = nullptr;
    CallArg arg;
  };

  EventList() = default;
  EventList(const EventList& o) : calls_(o.calls_), listeners_(o.listeners_) {}
  EventList(EventList&& o) noexcept : calls_(std::move(o.calls_)), listeners_(std::move(o.listeners_)) {
    o.changed();
  }
  EventList& operator=(const EventList& o);
  EventList& operator=(EventList&& o) noexcept;
  ~EventList();

  // Calls whose target is gone are skipped; code listeners run after the designer's calls.
  void invoke() const;
  void addCall(Call call) {
    changed();
    calls_.push_back(std::move(call));
  }
  void addListener(std::function<void()> listener) {
    listeners_.push_back(std::make_shared<std::function<void()>>(std::move(listener)));
  }
  void removeAllListeners() { listeners_.clear(); }
  const std::vector<Call>& calls() const { return calls_; }
  // For changing calls in place (a copy's references remapped): the list prepares itself again.
  std::vector<Call>& calls() {
    changed();
    return calls_;
  }
  size_t listenerCount() const { return listeners_.size(); }
  bool empty() const { return calls_.empty() && listeners_.empty(); }

 private:
  // A call made ready when the list last changed or an object died: a live target and a plain
  // function, so that firing is one indirect call each.
  struct Prepared {
    void (*fn)(Reflected&, const CallArg&, const MethodInfo&);
    Reflected* target;
    const CallArg* arg;
    const MethodInfo* method;
    size_t index;  // in calls_
  };
  static constexpr uint64_t kStale = ~uint64_t{0};

  void changed();
  bool prepare() const;
  Engine* storeOwner() const;
  void invokeSlow() const;
  void invokeCalls(bool prepared) const;
  // The calls from `from` on, each checked; false when a call destroyed the list itself.
  bool invokeChecked(size_t from, size_t count, const ReleaseWatch& firing) const;
  bool invokeListeners(const ReleaseWatch& firing) const;

  std::vector<Call> calls_;
  // Shared, so that a listener that adds listeners is not moved while it runs.
  std::vector<std::shared_ptr<std::function<void()>>> listeners_;
  mutable std::vector<Prepared> prepared_;
  mutable uint64_t preparedAt_ = kStale;  // ObjectTable::releases() when prepared_ was made
  mutable uint64_t fastAt_ = kStale;      // the same, unless a call needs the store's transaction
  mutable size_t preparedCount_ = 0;        // calls_.size() then
  mutable bool usesStore_ = false;
};

}  // namespace tesslar
