/*
 * Implements an ownership tree in which each component holds its children through unique_ptr and
 * each child points back to its owner. InsertComponent and RemoveComponent keep both sides in
 * step, and the naming checks rely on that back pointer. Destruction goes through Free or
 * DestroyComponents, which share the destroying_ flag so that BeforeDestruction runs once.
 */
#include "platform/ui/component.h"

#include <algorithm>

#include "rtl/sys_utils.h"

namespace zn {

bool IsValidIdent(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  // A one-character name leaves an empty range, which all_of accepts.
  return std::all_of(name.begin() + 1, name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

TComponent::~TComponent() {
  // The derived part of this owner is already gone when its components die here.
  DestroyComponents();
}

void TComponent::RaiseInvalidCast() {
  throw EComponentError("Invalid class typecast");
}

void TComponent::SetName(std::string_view name) {
  if (name == name_) return;
  if (!name.empty()) {
    if (!IsValidIdent(name))
      throw EComponentError("'" + std::string(name) + "' is not a valid component name");
    // Without an owner there is nothing to compare with; InsertComponent makes the duplicate check
    // later.
    if (owner_) {
      TComponent* other = owner_->FindComponent(name);
      // Finding itself is allowed, so "edit1" can be renamed to "Edit1" although the lookup
      // ignores case.
      if (other && other != this)
        throw EComponentError("A component named " + std::string(name) + " already exists");
    }
  }
  name_ = std::string(name);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[size_t(index)].get();
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  for (size_t i = 0; i < owner_->components_.size(); ++i)
    if (owner_->components_[i].get() == this) return int(i);
  return -1;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Empty names may repeat, so they identify no component.
  if (name.empty()) return nullptr;
  for (const auto& c : components_)
    if (SameText(c->name_, name)) return c.get();
  return nullptr;
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  if (!component || component->owner_) throw EComponentError("Component already has an owner");
  if (!component->name_.empty() && FindComponent(component->name_))
    throw EComponentError("A component named " + component->name_ + " already exists");
  component->owner_ = this;
  components_.push_back(std::move(component));
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& c) { return c.get() == component; });
  if (it == components_.end()) return nullptr;
  std::unique_ptr<TComponent> out = std::move(*it);
  components_.erase(it);
  // Clearing the owner lets the caller insert the component elsewhere, since InsertComponent
  // refuses one that has an owner.
  out->owner_ = nullptr;
  return out;
}

void TComponent::DestroyComponents() {
  // Last created first; each one leaves the list before it dies, so a destructor that looks the
  // owner's components up never finds a half-destroyed one.
  while (!components_.empty()) {
    std::unique_ptr<TComponent> c = std::move(components_.back());
    components_.pop_back();
    c->owner_ = nullptr;
    // Free may have run the hook already; the flag keeps it from running again.
    if (!c->destroying_) {
      c->destroying_ = true;
      c->BeforeDestruction();
    }
  }
}

void TComponent::Free() {
  if (!owner_) throw EComponentError("Free of a component without owner");
  // Set before the hook, so a Free called again from inside it does not start the hook a second
  // time.
  if (!destroying_) {
    destroying_ = true;
    BeforeDestruction();
  }
  std::unique_ptr<TComponent> self = owner_->RemoveComponent(this);
  // `self` destroys this object on return.
}

}  // namespace zn
