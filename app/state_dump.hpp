#pragma once
// The runner's state dump: every object with every registered field, variables, prefs, log, records.
// Written as it is made (see json_out.hpp); no tree of the whole dump is built.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/io/json_out.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/project.hpp"

namespace tesslar {

// The state at this moment, as one object: the keys a snapshot carries, after "label" when one is
// given.
void writeState(JsonOut& out, Engine& engine, const AssetDatabase& assets, const std::string* label = nullptr);
// The depth at which the final dump holds its snapshots: write each with JsonOut(kSnapshotDepth).
constexpr int kSnapshotDepth = 2;
// The whole dump at the end of a run, ending in a newline; `events` (the firing log) last, when given.
std::string finalDumpText(Engine& engine, const AssetDatabase& assets, const std::vector<std::string>& snapshots,
                          const nlohmann::ordered_json* events = nullptr);
// writeState's object as a tree, for tests.
nlohmann::ordered_json snapshotState(Engine& engine, const AssetDatabase& assets);
// One component's registered fields (also used by the inspector).
nlohmann::ordered_json componentFields(Component& component);
// Shared variables are the assets with exactly one field, `Value`.
bool isVariable(const Asset& asset);
nlohmann::ordered_json variableValue(Asset& asset);

}  // namespace tesslar
