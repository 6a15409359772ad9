/*
 * Implements ownership: a component enters its owner's list on construction and leaves it on
 * destruction, and a dying owner deletes whatever is still listed.
 */
#include "classes/Component.h"

#include "classes/ClassRegistry.h"

#include <algorithm>

const ComponentClass TComponent::ClassInfo("TComponent", nullptr, nullptr, {});

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->InsertComponent(this);
}

TComponent::~TComponent()
{
    // The list shrinks with each deletion, so it is read afresh every time instead of iterated.
    while (!components_.empty()) {
        TComponent* newest = components_.back();
        delete newest; // removes itself from components_
    }
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const AnsiString& name) const
{
    for (TComponent* component : components_)
        if (component->Name() == name)
            return component;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    components_.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) noexcept
{
    components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
    // Runs from the component's destructor, so the pointer is good for comparing only.
    ComponentRemoved(component);
}
