#pragma once
// Event lists: an ordered list of calls on other components, objects or assets, fired in order.
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/registry.hpp"

namespace tesslar {

class EventList {
 public:
  struct Call {
    Ref<Object> target;       // a component or a scene object
    Asset* asset = nullptr;   // or an asset, which lives for the run
    const MethodInfo* method = nullptr;
    CallArg arg;
  };

  // Calls whose target is gone are skipped; code listeners run after the designer's calls.
  void invoke() const;
  void addCall(Call call) { calls_.push_back(std::move(call)); }
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  const std::deque<Call>& calls() const { return calls_; }
  std::deque<Call>& calls() { return calls_; }
  size_t listenerCount() const { return listeners_.size(); }
  bool empty() const { return calls_.empty() && listeners_.empty(); }

 private:
  // Deques: a call may add to the list it is fired from without moving the entry being run.
  std::deque<Call> calls_;
  std::deque<std::function<void()>> listeners_;
};

}  // namespace tesslar
