/*
 * Ties a component's lifetime to its owner: construction enters it in the owner's list, and
 * destruction flags the whole subtree, frees the children newest first, then leaves that list.
 */
#include "framework/Classes.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->Insert(this);
}

TComponent::~TComponent() {
    MarkDestroying();
    DestroyComponents();
    if (owner_) owner_->Remove(this);
}

void TComponent::MarkDestroying() {
    destroying_ = true;
    for (TComponent* c : components_) c->MarkDestroying();
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // Without an owner, the child's destructor skips Remove.
        last->owner_ = nullptr;
        delete last;
    }
}

void TComponent::Remove(TComponent* child) {
    auto it = std::find(components_.begin(), components_.end(), child);
    if (it != components_.end()) components_.erase(it);
}

}  // namespace vcl
