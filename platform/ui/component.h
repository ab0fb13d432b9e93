// TComponent: the root of the headless component model.
//
// A component has a Name, a Tag and an owner. The owner holds its components in creation order
// and frees them when it is freed (in reverse order, each after its BeforeDestruction hook).
// Names are unique among the components of one owner (ASCII case-insensitive), and empty names
// may repeat. A component without owner belongs to whoever created it (a std::unique_ptr).
//
// Creating an owned component:
//   auto* edit = NewComponent<TEdit>(form, "DBEdtNroCont");   // form frees it
// Freeing one early:
//   edit->Free();                                             // owner drops and destroys it
//
// Class tests respect inheritance: `c->InheritsFrom<TWinControl>()` is true for an edit;
// `c->ClassName()` gives the most derived class's own name ("TEdit").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/exceptions.h"

namespace zn {

class TComponent;

// The usual event signature: the component that raised the event.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

// Raised for component misuse: bad or duplicate names, a wrong typecast, a list index out of
// range.
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// Raised for an operation the control cannot do in its state ("Cannot focus a disabled or
// invisible window", "Cannot make a visible window modal").
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

class TComponent {
 public:
  TComponent() = default;
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // The class's own name, as the desktop runtime reports it ("TComponent", "TEdit" ...).
  virtual const char* ClassName() const { return "TComponent"; }
  // True when this object is a T or derives from one.
  template <class T>
  bool InheritsFrom() const {
    return dynamic_cast<const T*>(this) != nullptr;
  }
  // This object as a T; raises EComponentError "Invalid class typecast" when it is none.
  template <class T>
  T* As() {
    T* p = dynamic_cast<T*>(this);
    if (!p) RaiseInvalidCast();
    return p;
  }

  TComponent* Owner() const { return owner_; }

  const std::string& Name() const { return name_; }
  // Raises EComponentError "'<name>' is not a valid component name" for a name that is not an
  // identifier (letters, digits, '_', not starting with a digit), and "A component named <name>
  // already exists" when another component of the same owner carries it.
  void SetName(std::string_view name);

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // Owned components, in creation order.
  int ComponentCount() const { return int(components_.size()); }
  // Raises EComponentError "List index out of bounds (<index>)" for a bad index.
  TComponent* Components(int index) const;
  // Position in the owner's list, -1 without owner.
  int ComponentIndex() const;
  // The owned component of that name (case-insensitive), nullptr when none. Only the direct
  // components are searched, as on the desktop.
  TComponent* FindComponent(std::string_view name) const;
  template <class T>
  T* FindComponentAs(std::string_view name) const {
    return dynamic_cast<T*>(FindComponent(name));
  }
  // Every owned component that is a T, in creation order.
  template <class T>
  std::vector<T*> ComponentsOf() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
  }

  // Takes ownership of `component`, which must have no owner yet. Its name must be unique here.
  void InsertComponent(std::unique_ptr<TComponent> component);
  // Gives an owned component back to the caller; nullptr when `component` is not owned here.
  std::unique_ptr<TComponent> RemoveComponent(TComponent* component);
  // Frees every owned component, last created first.
  void DestroyComponents();
  // Frees this component through its owner (which must exist). Nothing may touch the object
  // afterwards.
  void Free();

  // Runs once before the component is destroyed by its owner, by Free or by FreeComponent: the
  // object is still whole here, so forms run OnDestroy from it.
  virtual void BeforeDestruction() {}

 private:
  [[noreturn]] static void RaiseInvalidCast();

  TComponent* owner_ = nullptr;
  std::string name_;
  int tag_ = 0;
  bool destroying_ = false;
  std::vector<std::unique_ptr<TComponent>> components_;
};

// Creates a T (constructed from `args`), names it and hands it to `owner`, which frees it.
template <class T, class... Args>
T* NewComponent(TComponent* owner, std::string_view name, Args&&... args) {
  auto p = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = p.get();
  owner->InsertComponent(std::move(p));
  try {
    raw->SetName(name);
  } catch (...) {
    owner->RemoveComponent(raw);  // a bad name leaves the owner as it was
    throw;
  }
  return raw;
}

// Frees a component the caller holds (no owner): runs BeforeDestruction, then destroys it.
template <class T>
void FreeComponent(std::unique_ptr<T>& component) {
  if (!component) return;
  component->BeforeDestruction();
  component.reset();
}

// True for a valid component name: an ASCII letter or '_' followed by letters, digits or '_'.
bool IsValidIdent(std::string_view name);

}  // namespace zn
