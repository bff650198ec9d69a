/*
 * Keeps preferences in a sorted map from key to variant, so a key holds one value of one kind.
 * Getters go through find, which yields null both for a missing key and for another kind; setters
 * go through put, which replaces the old value together with its kind. A transaction lets its body
 * write straight into the live map and relies on a copy taken beforehand to undo the changes.
 */
#include <map>
#include <variant>

#include "platform/core/prefs.hpp"

namespace tesslar {
namespace {

class MemoryStore final : public PreferenceStore {
 public:
  int32_t getInt(std::string_view key, int32_t fallback) const override {
    const auto* v = find<int32_t>(key);
    return v != nullptr ? *v : fallback;
  }
  float getFloat(std::string_view key, float fallback) const override {
    const auto* v = find<float>(key);
    return v != nullptr ? *v : fallback;
  }
  std::string getString(std::string_view key, std::string_view fallback) const override {
    const auto* v = find<std::string>(key);
    return v != nullptr ? *v : std::string(fallback);
  }
  bool hasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }

  bool setInt(std::string_view key, int32_t value) override { return put(key, value); }
  bool setFloat(std::string_view key, float value) override { return put(key, value); }
  bool setString(std::string_view key, std::string_view value) override {
    return put(key, std::string(value));
  }
  bool deleteKey(std::string_view key) override {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    return true;
  }
  bool deleteAll() override {
    values_.clear();
    return true;
  }

  std::vector<PrefEntry> entries() const override {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) {
      PrefEntry& e = out.emplace_back();
      e.key = key;
      if (const auto* i = std::get_if<int32_t>(&value)) {
        e.kind = PrefKind::Int;
        e.intValue = *i;
      } else if (const auto* f = std::get_if<float>(&value)) {
        e.kind = PrefKind::Float;
        e.floatValue = *f;
      } else {
        e.kind = PrefKind::String;
        e.stringValue = std::get<std::string>(value);
      }
    }
    return out;
  }

  bool transaction(const std::function<bool()>& body) override {
    // A nested call is refused before its Restore exists, so it neither runs its body nor clears
    // the flag of the outer transaction.
    if (inTransaction_) {
      reportError("memory preference store: transactions do not nest");
      return false;
    }
    // The destructor does the undoing so that it also happens when body throws, as keep is still
    // false then. If a key holds 1 and body sets it to 2 and returns false, the saved map is moved
    // back and the key reads 1 again.
    struct Restore {
      MemoryStore& store;
      Values saved;
      bool keep = false;
      ~Restore() {
        if (!keep) store.values_ = std::move(saved);
        store.inTransaction_ = false;
      }
    } restore{*this, values_};
    inTransaction_ = true;
    restore.keep = body();
    return restore.keep;
  }

 private:
  using Value = std::variant<int32_t, float, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;

  template <typename T>
  const T* find(std::string_view key) const {
    const auto it = values_.find(key);
    // std::get_if gives null when the variant holds another kind, so a key set to the int 3 makes
    // getFloat return its fallback.
    return it != values_.end() ? std::get_if<T>(&it->second) : nullptr;
  }

  bool put(std::string_view key, Value value) {
    if (auto it = values_.find(key); it != values_.end()) {
      it->second = std::move(value);
    } else {
      values_.emplace(std::string(key), std::move(value));
    }
    return true;
  }

  Values values_;
  bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<PreferenceStore> makeMemoryStore() {
  return std::make_unique<MemoryStore>();
}

}  // namespace tesslar
