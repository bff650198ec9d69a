#include "platform/web/local_storage_store.hpp"

#include <emscripten.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/text.hpp"

// clang-format off
// Every entry under the prefix as "key\nvalue\n" pairs (key without the prefix; neither holds a
// newline: a key or value with one is skipped), written into out when it fits; returns the length.
EM_JS(int, tesslar_ls_read, (const char* prefixPtr, char* out, int size), {
  const prefix = UTF8ToString(prefixPtr);
  let text = "";
  try {
    const s = globalThis.localStorage;
    for (let i = 0; s && i < s.length; ++i) {
      const k = s.key(i);
      if (!k || !k.startsWith(prefix)) continue;
      const v = s.getItem(k);
      if (v === null || k.includes("\n") || v.includes("\n")) continue;
      text += k.slice(prefix.length) + "\n" + v + "\n";
    }
  } catch (e) {}
  const n = lengthBytesUTF8(text);
  if (n < size) stringToUTF8(text, out, size);
  return n;
});

// 1 when written, else 0 with the browser's reason in the console once.
EM_JS(int, tesslar_ls_write, (const char* keyPtr, const char* valuePtr), {
  const key = UTF8ToString(keyPtr);
  try {
    const s = globalThis.localStorage;
    if (!s) throw new Error("this browser has no localStorage");
    if (valuePtr) s.setItem(key, UTF8ToString(valuePtr)); else s.removeItem(key);
    return 1;
  } catch (e) {
    if (!Module.tesslarStorageWarned) {
      Module.tesslarStorageWarned = true;
      console.warn("tesslar: the browser does not keep this game's progress (" + (e && e.name ? e.name + ": " : "") +
                   (e && e.message ? e.message : e) + "); playing on without saving");
    }
    return 0;
  }
});
// clang-format on

namespace tesslar {

namespace {

std::string jsonText(const PrefEntry& e) {
  switch (e.kind) {
    case PrefKind::Int:
      return formatInt(e.intValue);
    case PrefKind::Float: {
      // NaN and the infinities have no JSON text: they are kept by the words formatFloat gives.
      std::string t = formatFloat(e.floatValue);
      if (std::isfinite(e.floatValue) && t.find_first_of(".eE") == std::string::npos) t += ".0";
      return t;
    }
    case PrefKind::String:
      return nlohmann::json(e.stringValue).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return "null";
}

// The entry a stored text holds, or false for a text that is not one of ours.
bool fromText(const std::string& key, const std::string& text, PrefEntry& e) {
  e.key = key;
  if (text == "NaN" || text == "Infinity" || text == "-Infinity") {
    e.kind = PrefKind::Float;
    e.floatValue = text == "NaN" ? NAN : text == "Infinity" ? INFINITY : -INFINITY;
    return true;
  }
  nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
  if (v.is_string()) {
    e.kind = PrefKind::String;
    e.stringValue = v.get<std::string>();
    return true;
  }
  if (!v.is_number()) return false;
  if (text.find_first_of(".eE") == std::string::npos && v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    if (i < INT32_MIN || i > INT32_MAX) return false;
    e.kind = PrefKind::Int;
    e.intValue = static_cast<int32_t>(i);
    return true;
  }
  e.kind = PrefKind::Float;
  e.floatValue = v.get<float>();
  return true;
}

class LocalStorageStore final : public PreferenceStore {
 public:
  explicit LocalStorageStore(std::string prefix) : prefix_(std::move(prefix)), memory_(makeMemoryStore()) {
    memory_->setErrorHandler([this](const std::string& m) { reportError(m); });
    int n = tesslar_ls_read(prefix_.c_str(), nullptr, 0);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    tesslar_ls_read(prefix_.c_str(), text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    for (size_t at = 0; at < text.size();) {
      size_t keyEnd = text.find('\n', at);
      size_t valueEnd = keyEnd == std::string::npos ? keyEnd : text.find('\n', keyEnd + 1);
      if (valueEnd == std::string::npos) break;
      PrefEntry e;
      if (fromText(text.substr(at, keyEnd - at), text.substr(keyEnd + 1, valueEnd - keyEnd - 1), e)) put(e);
      at = valueEnd + 1;
    }
    for (const PrefEntry& e : memory_->entries()) stored_[e.key] = jsonText(e);
  }

  int32_t getInt(std::string_view key, int32_t fallback) const override { return memory_->getInt(key, fallback); }
  float getFloat(std::string_view key, float fallback) const override { return memory_->getFloat(key, fallback); }
  std::string getString(std::string_view key, std::string_view fallback) const override {
    return memory_->getString(key, fallback);
  }
  bool hasKey(std::string_view key) const override { return memory_->hasKey(key); }

  bool setInt(std::string_view key, int32_t value) override { return memory_->setInt(key, value) && sync(); }
  bool setFloat(std::string_view key, float value) override { return memory_->setFloat(key, value) && sync(); }
  bool setString(std::string_view key, std::string_view value) override {
    return memory_->setString(key, value) && sync();
  }
  bool deleteKey(std::string_view key) override { return memory_->deleteKey(key) && sync(); }
  bool deleteAll() override { return memory_->deleteAll() && sync(); }

  std::vector<PrefEntry> entries() const override { return memory_->entries(); }

  bool transaction(const std::function<bool()>& body) override {
    inTransaction_ = true;
    bool kept = false;
    try {
      kept = memory_->transaction(body);
    } catch (...) {
      inTransaction_ = false;
      throw;
    }
    inTransaction_ = false;
    return kept && sync();
  }

 private:
  void put(const PrefEntry& e) {
    if (e.kind == PrefKind::Int) memory_->setInt(e.key, e.intValue);
    else if (e.kind == PrefKind::Float) memory_->setFloat(e.key, e.floatValue);
    else memory_->setString(e.key, e.stringValue);
  }

  // Writes what changed since the last sync to localStorage; false when the storage refused any
  // of it, since the write is then not durable. The page keeps its values all the same (the browser
  // said so in the console), so the game plays on with them.
  bool sync() {
    if (inTransaction_) return true;
    std::map<std::string, std::string, std::less<>> now;
    for (const PrefEntry& e : memory_->entries()) now[e.key] = jsonText(e);
    bool durable = true;
    for (const auto& [key, text] : now) {
      auto it = stored_.find(key);
      if (it != stored_.end() && it->second == text) continue;
      if (tesslar_ls_write((prefix_ + key).c_str(), text.c_str()))
        stored_[key] = text;
      else
        durable = false;
    }
    for (auto it = stored_.begin(); it != stored_.end();) {
      if (now.count(it->first)) {
        ++it;
      } else if (!tesslar_ls_write((prefix_ + it->first).c_str(), nullptr)) {
        durable = false;
        ++it;
      } else {
        it = stored_.erase(it);
      }
    }
    return durable;
  }

  std::string prefix_;
  std::unique_ptr<PreferenceStore> memory_;
  std::map<std::string, std::string, std::less<>> stored_;  // what localStorage holds, as far as known
  bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<PreferenceStore> openLocalStorageStore(const std::string& prefix) {
  return std::make_unique<LocalStorageStore>(prefix);
}

}  // namespace tesslar
