#pragma once
// A typed registry of the application's long-lived states. The first registration of a type
// wins; later ones are dropped, so a state is never replaced during a run.
#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace nimbrel::common {

class ManagedStates {
 public:
  // Registers the state unless one of its type is already there; answers whether it was kept.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    return states_.try_emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(found->second);
  }

  template <class T>
  bool has() const {
    return get<T>() != nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::any> states_;
};

}  // namespace nimbrel::common
