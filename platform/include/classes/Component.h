#pragma once

#include "runtime/AnsiString.h"

#include <vector>

class ComponentClass;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// A component belongs to its owner, which frees it; freeing a component
// first frees everything it owns, newest first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return owner_; }
    const AnsiString& Name() const noexcept { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }

    TComponent* FindComponent(const AnsiString& name) const;

    static const ComponentClass ClassInfo;

protected:
    // Called when an owned component leaves, from its destructor: only the
    // address may be compared, the rest of it is gone.
    virtual void ComponentRemoved(const TComponent* /*component*/) noexcept {}

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component) noexcept;

    TComponent* owner_;
    AnsiString name_;
    std::vector<TComponent*> components_;
};
