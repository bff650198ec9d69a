#pragma once
// Identity of engine objects and the handles that read as empty once their target is destroyed.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tesslar {

struct TypeInfo;

// Anything the registry can describe: components, assets, and the engine's own objects.
class Reflected {
 public:
  virtual ~Reflected() = default;
  const TypeInfo* typeInfo() const { return typeInfo_; }
  void setTypeInfo(const TypeInfo* info) { typeInfo_ = info; }

 protected:
  Reflected() = default;
  Reflected(const Reflected&) = default;
  Reflected& operator=(const Reflected&) = default;

 private:
  const TypeInfo* typeInfo_ = nullptr;
};

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no object
  bool operator==(const ObjectId&) const = default;
  explicit operator bool() const { return generation != 0; }
};

// Set up by a loop that keeps plain pointers to objects across the calls it makes: any object's
// death clears `end`, so that the loop stops at its next step and checks again.
struct ReleaseWatch {
  const void* end = nullptr;
  const void* owner = nullptr;  // what the loop walks, for the owner's own changes
  bool ownerGone = false;       // the owner itself was destroyed by a call
  ReleaseWatch* outer = nullptr;
};

// Process-wide slot table: a slot's generation moves on when its object dies, so stale ids miss.
class ObjectTable {
 public:
  static ObjectId acquire();
  static void release(ObjectId id);
  static bool alive(ObjectId id) {
    return id.generation != 0 && id.index < generations_.size() && generations_[id.index] == id.generation;
  }
  static size_t liveCount();
  // Moves on with every death: pointers checked at one count are all still good at the same count.
  static uint64_t releases() { return releases_; }
  // Watches nest (a call inside a watched loop runs another one); they are removed in reverse order.
  static void watch(ReleaseWatch& w) {
    w.outer = watches_;
    watches_ = &w;
  }
  static void unwatch(ReleaseWatch& w) { watches_ = w.outer; }
  static ReleaseWatch* watches() { return watches_; }

 private:
  static inline std::vector<uint32_t> generations_;
  static inline std::vector<uint32_t> free_;
  static inline uint64_t releases_ = 0;
  static inline thread_local ReleaseWatch* watches_ = nullptr;
};

// Base of scene objects, transforms and components. Copies get a new identity.
class Object : public Reflected {
 public:
  Object() : id_(ObjectTable::acquire()) {}
  Object(const Object& o) : Reflected(o), id_(ObjectTable::acquire()) {}
  Object& operator=(const Object& o) {
    Reflected::operator=(o);
    return *this;
  }
  ~Object() override { ObjectTable::release(id_); }
  ObjectId instanceId() const { return id_; }

 private:
  ObjectId id_;
};

// A handle to an Object that reads as empty once its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: handles are nullable like pointers
  Ref(T* target) : ptr_(target), id_(target ? target->instanceId() : ObjectId{}) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}  // NOLINT

  T* get() const { return ObjectTable::alive(id_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  ObjectId id() const { return id_; }
  void reset() { *this = Ref(); }
  // True when the handle was set to something, even if that has since been destroyed.
  bool wasSet() const { return static_cast<bool>(id_); }

 private:
  T* ptr_ = nullptr;
  ObjectId id_;
};

}  // namespace tesslar
