#pragma once
// The runner's state dump: every object with every registered field, variables, prefs, log, records.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/io/project.hpp"

namespace tesslar {

// The state at this moment (the keys a snapshot carries; the final dump adds the run's history).
nlohmann::ordered_json snapshotState(Engine& engine, const AssetDatabase& assets);
// The whole dump at the end of a run.
nlohmann::ordered_json finalDump(Engine& engine, const AssetDatabase& assets, const nlohmann::ordered_json& snapshots);
// One component's registered fields (also used by the inspector).
nlohmann::ordered_json componentFields(Component& component);
// Shared variables are the assets with exactly one field, `Value`.
bool isVariable(const Asset& asset);
nlohmann::ordered_json variableValue(Asset& asset);

}  // namespace tesslar
