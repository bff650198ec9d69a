#pragma once
// The firing log: event lists and event assets report to the trace installed on this thread, so the
// inspector and the runner's dump can show what fired, when, and who answered. Without a trace the
// cost is one pointer test per firing.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"

namespace tesslar {

class Engine;

// "asset E_Ping.TriggerEvent", "Door G_AddSetActive.OnTriggerActive", "(gone).M".
std::string describeCall(const EventList::Call& call);

class EventTrace {
 public:
  struct Entry {
    int64_t frame = 0;
    double time = 0;
    bool isEvent = false;  // an event asset was raised; otherwise an event list fired
    std::string source;    // the event's name, or "Object/Path Component.field"
    std::vector<std::string> targets;  // a list's calls, or the event's answering listeners
  };
  struct Last {
    int64_t frame = 0;
    double time = 0;
    int64_t count = 0;
    std::vector<std::string> targets;
  };

  explicit EventTrace(Engine& engine);
  // Installs this trace for the current thread until destroyed (the previous one comes back).
  ~EventTrace();
  EventTrace(const EventTrace&) = delete;
  EventTrace& operator=(const EventTrace&) = delete;

  static EventTrace* current();

  void listFired(const EventList& list);
  void eventRaised(const Asset& event, std::vector<std::string> answeredBy);

  const std::vector<Entry>& entries() const { return entries_; }
  // Per source: when it last fired and what it reached then.
  const std::map<std::string, Last>& lastFired() const { return last_; }
  // The log's oldest entries are dropped past this, so a long play cannot grow without bound.
  void setLimit(size_t limit) { limit_ = limit; }

 private:
  struct Owner {
    Ref<Component> component;
    std::string field;
  };
  void record(Entry e);
  bool findOwner(const EventList& list, Owner& out);
  void rescan();

  Engine& engine_;
  EventTrace* previous_;
  std::vector<Entry> entries_;
  std::map<std::string, Last> last_;
  std::map<const EventList*, Owner> owners_;
  int64_t rescannedAt_ = -1;
  size_t limit_ = SIZE_MAX;
};

}  // namespace tesslar
