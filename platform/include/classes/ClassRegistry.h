#pragma once

#include "classes/Component.h"
#include "runtime/Exception.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TNotifyEvent = std::function<void(TObject* sender)>;

// One value as a form description writes it.
struct PropertyValue {
    enum class Kind { Integer, String, Identifier, Set, StringList };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    std::string text;               // String and Identifier
    std::vector<std::string> items; // Set (identifiers) and StringList (strings)
};

const char* KindName(PropertyValue::Kind kind);

// What a property setter may ask of the reader: the form's published methods.
class FormBinding {
public:
    virtual TNotifyEvent BindMethod(std::string_view name) const = 0;

protected:
    ~FormBinding() = default;
};

// A property setter reports a bad value with this; the reader adds where.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

struct PropertyInfo {
    std::string_view name;
    std::function<void(TComponent&, const PropertyValue&, const FormBinding&)> set;
};

// A class that form descriptions may name: its factory and the properties
// it registers beside its own code. Lookups walk up to the parent class.
class ComponentClass {
public:
    using Factory = TComponent* (*)(TComponent* owner);

    ComponentClass(std::string_view name, const ComponentClass* parent, Factory factory,
                   std::initializer_list<PropertyInfo> properties);
    ComponentClass(const ComponentClass&) = delete;
    ComponentClass& operator=(const ComponentClass&) = delete;
    virtual ~ComponentClass() = default;

    std::string_view Name() const noexcept { return name_; }
    const ComponentClass* Parent() const noexcept { return parent_; }
    bool Creatable() const noexcept { return factory_ != nullptr; }
    TComponent* Create(TComponent* owner) const { return factory_(owner); }
    const PropertyInfo* FindProperty(std::string_view name) const;

private:
    std::string_view name_;
    const ComponentClass* parent_;
    Factory factory_;
    std::vector<PropertyInfo> properties_;
};

// The class of that name which a description may create, or nullptr.
const ComponentClass* FindRegisteredClass(std::string_view name);

template <class T>
TComponent* ConstructComponent(TComponent* owner)
{
    return new T(owner);
}

// ---- Property helpers: each checks the value's kind and converts it. ----

void RequireKind(const PropertyValue& value, PropertyValue::Kind kind);
int RequireInt(const PropertyValue& value);
bool RequireBoolean(const PropertyValue& value);

template <class C>
PropertyInfo IntegerProperty(std::string_view name, void (C::*setter)(int))
{
    return {name, [setter](TComponent& c, const PropertyValue& v, const FormBinding&) {
                (static_cast<C&>(c).*setter)(RequireInt(v));
            }};
}

template <class C>
PropertyInfo StringProperty(std::string_view name, void (C::*setter)(const AnsiString&))
{
    return {name, [setter](TComponent& c, const PropertyValue& v, const FormBinding&) {
                RequireKind(v, PropertyValue::Kind::String);
                (static_cast<C&>(c).*setter)(AnsiString(v.text));
            }};
}

template <class C>
PropertyInfo BooleanProperty(std::string_view name, void (C::*setter)(bool))
{
    return {name, [setter](TComponent& c, const PropertyValue& v, const FormBinding&) {
                (static_cast<C&>(c).*setter)(RequireBoolean(v));
            }};
}

// An identifier out of a fixed table, such as a colour or character set.
template <class C, class E>
PropertyInfo IdentifierProperty(std::string_view name, std::vector<std::pair<std::string_view, E>> names,
                                void (C::*setter)(E))
{
    return {name, [setter, names = std::move(names)](TComponent& c, const PropertyValue& v, const FormBinding&) {
                RequireKind(v, PropertyValue::Kind::Identifier);
                for (const auto& [identifier, meaning] : names)
                    if (identifier == v.text) {
                        (static_cast<C&>(c).*setter)(meaning);
                        return;
                    }
                throw EPropertyError(AnsiString("unknown identifier '" + v.text + "'"));
            }};
}

template <class C>
PropertyInfo StringListProperty(std::string_view name, void (C::*setter)(const std::vector<std::string>&))
{
    return {name, [setter](TComponent& c, const PropertyValue& v, const FormBinding&) {
                RequireKind(v, PropertyValue::Kind::StringList);
                (static_cast<C&>(c).*setter)(v.items);
            }};
}

template <class C>
PropertyInfo EventProperty(std::string_view name, void (C::*setter)(TNotifyEvent))
{
    return {name, [setter](TComponent& c, const PropertyValue& v, const FormBinding& form) {
                RequireKind(v, PropertyValue::Kind::Identifier);
                (static_cast<C&>(c).*setter)(form.BindMethod(v.text));
            }};
}
