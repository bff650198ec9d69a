#pragma once
// The event map of a project's scenes: who raises and answers each event asset, who reads and
// writes each shared variable, and every event list's calls. `tesslar events` prints it as text,
// JSON or a Graphviz graph; the runner's firing log shares the form of its names.
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/event_trace.hpp"

namespace tesslar {

struct EventMap {
  struct Node {  // one component on one object
    std::string object;     // path
    std::string component;  // type
    int index = 0;          // among the object's components, so two of one type stay apart
  };
  struct Call {
    int from = -1;  // node
    std::string field;
    std::string method;
    std::string targetAsset;  // the raised asset's name, or
    int targetNode = -1;      // a component, or
    std::string targetObject; // an object's path; all empty: the target is gone
    std::string description;  // as the text form writes it
  };
  struct Use {
    int node = -1;
    std::string field;
  };
  struct Event {
    std::string name;
    std::vector<int> raisedBy;  // calls
    std::vector<int> answeredBy;  // nodes
  };
  struct Variable {
    std::string name;
    std::vector<Use> readBy, writtenBy;
  };
  struct Scene {
    size_t index = 0;
    std::string path, name;
    std::vector<Node> nodes;
    std::vector<std::string> objects;  // every object's path, in scene order
    std::vector<Call> calls;
    std::vector<Event> events;        // every event asset, in the assets' order
    std::vector<Variable> variables;  // the variables this scene uses
  };
  std::vector<Scene> scenes;
};

// Loads each scene of the project (or the one named by `scene`: a build index or a scene name)
// and maps it. False with the problems written to err and the exit code in `code`.
bool buildEventMap(const std::string& dir, const std::string& scene, EventMap& map, std::ostream& err, int& code);

std::string eventMapText(const EventMap& map);
nlohmann::ordered_json eventMapJson(const EventMap& map);
// One digraph; each scene is a cluster and each object a cluster of its components.
std::string eventMapDot(const EventMap& map);
// The firing log in the dump's form.
nlohmann::ordered_json eventTraceJson(const EventTrace& trace);

}  // namespace tesslar
