#pragma once
// Event lists: an ordered list of calls on other components, objects or assets, fired in order.
#include <functional>
#include <memory>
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
  void addListener(std::function<void()> listener) {
    listeners_.push_back(std::make_shared<std::function<void()>>(std::move(listener)));
  }
  void removeAllListeners() { listeners_.clear(); }
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call>& calls() { return calls_; }
  size_t listenerCount() const { return listeners_.size(); }
  bool empty() const { return calls_.empty() && listeners_.empty(); }

 private:
  void invokeCalls() const;
  std::vector<Call> calls_;
  // Shared, so that a listener that adds listeners is not moved while it runs.
  std::vector<std::shared_ptr<std::function<void()>>> listeners_;
};

}  // namespace tesslar
