#pragma once
// The preference store: small typed values that survive restarts (level reached, chosen theme, ...).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tesslar {

enum class PrefKind { Int, Float, String };

struct PrefEntry {
  std::string key;
  PrefKind kind = PrefKind::Int;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

// A store file that cannot be used; the message names the file.
class StoreError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// One value of one kind per key. Reading a missing key, or a key that holds another kind, gives the
// fallback. Writes are durable when they return true. Used from one thread.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual int32_t getInt(std::string_view key, int32_t fallback = 0) const = 0;
  virtual float getFloat(std::string_view key, float fallback = 0.0f) const = 0;
  virtual std::string getString(std::string_view key, std::string_view fallback = {}) const = 0;
  virtual bool hasKey(std::string_view key) const = 0;

  // Each returns false when the write failed; the earlier value then stays.
  virtual bool setInt(std::string_view key, int32_t value) = 0;
  virtual bool setFloat(std::string_view key, float value) = 0;
  virtual bool setString(std::string_view key, std::string_view value) = 0;
  // Removing a key that is not there succeeds.
  virtual bool deleteKey(std::string_view key) = 0;
  virtual bool deleteAll() = 0;

  // Sorted by key (byte order), for the state dump.
  virtual std::vector<PrefEntry> entries() const = 0;

  // Runs body with the store to itself: no other process writes between its reads and its writes,
  // and its writes land together or not at all. They are kept when body returns true; returning
  // false, throwing (the exception passes on) or a failed write inside undoes them all. Returns
  // whether they were kept. Does not nest.
  virtual bool transaction(const std::function<bool()>& body) = 0;

  // Called with one clear message (naming the file) when a read or write fails; the owner logs it.
  // Without a handler the message goes to stderr.
  void setErrorHandler(std::function<void(const std::string&)> handler);

 protected:
  PreferenceStore() = default;
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  void reportError(const std::string& message) const;

 private:
  std::function<void(const std::string&)> errorHandler_;
};

// Empty, lives as long as the object; writes never fail.
std::unique_ptr<PreferenceStore> makeMemoryStore();

// Long enough for another instance to finish a write (and its fsync) on a slow phone.
inline constexpr std::chrono::milliseconds kStoreBusyTimeout{5000};

// Opens the store file, creating it and its folders when missing. Throws StoreError when the file
// cannot be opened or written, is not a store, or is known by more than one name (a link to it, or
// a hard link); such a file is left as it is. A transaction that cannot begin within busyTimeout
// (another process holds the store) fails without running its body.
std::unique_ptr<PreferenceStore> openSqliteStore(const std::filesystem::path& file,
                                                 std::chrono::milliseconds busyTimeout = kStoreBusyTimeout);

// The entries of a store file, read without writing to it or beside it (no journal change, no
// -wal or -shm made), so a read-only file serves. Throws StoreError as openSqliteStore does, and
// when the file's write-ahead log holds changes not yet in the file (another program has it open).
std::vector<PrefEntry> readStoreFile(const std::filesystem::path& file);

// Every entry of `from` written into `to`, each with its own kind.
void copyEntries(const PreferenceStore& from, PreferenceStore& to);
void putEntries(const std::vector<PrefEntry>& entries, PreferenceStore& to);

// $XDG_DATA_HOME/tesslar/prefs.sqlite, else ~/.local/share/tesslar/prefs.sqlite.
std::filesystem::path defaultStorePath();

}  // namespace tesslar
