/*
 * Maps class names to component classes, looks properties up along the parent chain, and checks
 * parsed values before setters use them. A value of the wrong kind or range is reported as
 * EPropertyError.
 */
#include "classes/ClassRegistry.h"

#include <limits>
#include <map>

namespace {
std::map<std::string_view, const ComponentClass*, std::less<>>& Registry()
{
    // Local to the function, so it is ready even when a ClassInfo in another source file is
    // constructed first.
    static std::map<std::string_view, const ComponentClass*, std::less<>> registry;
    return registry;
}
} // namespace

ComponentClass::ComponentClass(std::string_view name, const ComponentClass* parent, Factory factory,
                               std::initializer_list<PropertyInfo> properties)
    : name_(name), parent_(parent), factory_(factory), properties_(properties)
{
    // A class without a factory, such as TControl, stays out of the map and cannot be created from
    // a description by name.
    if (factory_)
        Registry()[name_] = this;
}

const PropertyInfo* ComponentClass::FindProperty(std::string_view name) const
{
    // The search starts at the class itself, so its own property hides a parent's of the same
    // name.
    for (const ComponentClass* cls = this; cls; cls = cls->parent_)
        for (const PropertyInfo& property : cls->properties_)
            if (property.name == name)
                return &property;
    return nullptr;
}

const ComponentClass* FindRegisteredClass(std::string_view name)
{
    auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : found->second;
}

const char* KindName(PropertyValue::Kind kind)
{
    switch (kind) {
    case PropertyValue::Kind::Integer: return "an integer";
    case PropertyValue::Kind::String: return "a string";
    case PropertyValue::Kind::Identifier: return "an identifier";
    case PropertyValue::Kind::Set: return "a set";
    case PropertyValue::Kind::StringList: return "a list of strings";
    }
    return "a value";
}

void RequireKind(const PropertyValue& value, PropertyValue::Kind kind)
{
    if (value.kind != kind)
        throw EPropertyError(AnsiString(std::string("expects ") + KindName(kind) + ", not " + KindName(value.kind)));
}

int RequireInt(const PropertyValue& value)
{
    RequireKind(value, PropertyValue::Kind::Integer);
    // The parser lets 2147483648 through so that its negative can be read; as a positive value it
    // is refused here.
    if (value.integer < std::numeric_limits<int>::min() || value.integer > std::numeric_limits<int>::max())
        throw EPropertyError("integer out of range");
    return static_cast<int>(value.integer);
}

bool RequireBoolean(const PropertyValue& value)
{
    RequireKind(value, PropertyValue::Kind::Identifier);
    // The comparison is exact: "true" in lower case is refused.
    if (value.text == "True")
        return true;
    if (value.text == "False")
        return false;
    throw EPropertyError(AnsiString("unknown identifier '" + value.text + "', expects True or False"));
}
