/*
 * Fills an existing form from a description: the text is parsed into a tree, then Loader checks
 * the root's class, sets the form's properties and creates a component for each child object in
 * the order written. Errors in syntax, names and values come out as an Exception with the source
 * name and line. A failure part way does not undo earlier steps; components already created stay
 * owned by the form.
 */
#include "classes/FormReader.h"

#include "FormParser.h"

#include <string>

namespace {

// Serves a single load. line_ follows the object or property being handled, and Fail reports it,
// so it must be updated before any step that can fail.
class Loader final : public FormBinding {
public:
    Loader(TForm& form, const FormClass& formClass, std::string_view sourceName)
        : form_(form), class_(formClass), sourceName_(sourceName)
    {
    }

    void Load(const ParsedObject& root)
    {
        line_ = root.line;
        if (root.className != class_.Name())
            Fail("the form is of class '" + root.className + "', expected " + std::string(class_.Name()));
        form_.SetName(AnsiString(root.name));
        ApplyProperties(form_, class_, root);
        for (const auto& child : root.children)
            LoadChild(*child);
        // The counterpart of LoadChild, which refuses an object without a field: here a field
        // without an object is refused. After a successful load each published field has therefore
        // been assigned.
        for (const auto& field : class_.Fields())
            if (!form_.FindComponent(AnsiString(std::string(field.name)))) {
                // The children have moved line_ on; a missing object has no line, so the root's is
                // used.
                line_ = root.line;
                Fail("field '" + std::string(field.name) + "' of " + std::string(class_.Name()) +
                     " has no object in the description");
            }
    }

    TNotifyEvent BindMethod(std::string_view name) const override
    {
        // The error carries no line here; ApplyProperties catches it and adds the line and the
        // property's name.
        const PublishedMethod* method = class_.FindMethod(name);
        if (!method)
            throw EPropertyError(AnsiString("method '" + std::string(name) + "' is not published by " +
                                            std::string(class_.Name())));
        return method->bind(form_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw Exception(AnsiString("Error reading " + std::string(sourceName_) + ", line " + std::to_string(line_) +
                                   ": " + what));
    }

    void LoadChild(const ParsedObject& object)
    {
        line_ = object.line;
        const ComponentClass* cls = FindRegisteredClass(object.className);
        if (!cls)
            Fail("unknown class '" + object.className + "'");
        // Has to come before SetName below, or the search would find the new component itself. The
        // checks before Create leave nothing behind from this object when they fail.
        if (form_.FindComponent(AnsiString(object.name)))
            Fail("a component named '" + object.name + "' already exists");
        const PublishedField* field = class_.FindField(object.name);
        if (!field)
            Fail("field '" + object.name + "' is not published by " + std::string(class_.Name()));

        TComponent* component = cls->Create(&form_); // owned by the form from here on
        component->SetName(AnsiString(object.name));
        auto* control = dynamic_cast<TControl*>(component);
        if (!control)
            Fail("'" + object.className + "' is not a control");
        if (!field->assign(form_, *component))
            Fail("field '" + object.name + "' of " + std::string(class_.Name()) + " cannot hold a " +
                 object.className);
        // Placed before its properties are applied, so a TabOrder in the description re-sorts the
        // form's list at once.
        control->SetParent(&form_);
        ApplyProperties(*component, *cls, object);
        // The parser accepts nested objects at this level, but only the form may hold any; the
        // error points at the first one.
        if (!object.children.empty()) {
            line_ = object.children.front()->line;
            Fail("'" + object.name + "' (" + object.className + ") cannot contain other objects");
        }
    }

    void ApplyProperties(TComponent& component, const ComponentClass& cls, const ParsedObject& object)
    {
        for (const auto& property : object.properties) {
            line_ = property.line;
            const PropertyInfo* info = cls.FindProperty(property.name);
            if (!info)
                Fail("unknown property '" + property.name + "' of " + std::string(cls.Name()));
            // Only EPropertyError gains the line and property name; any other exception passes
            // through unchanged.
            try {
                info->set(component, property.value, *this);
            } catch (const EPropertyError& error) {
                Fail("property '" + property.name + "': " + error.Message.str());
            }
        }
    }

    TForm& form_;
    const FormClass& class_;
    std::string_view sourceName_;
    int line_ = 1;
};

} // namespace

void ReadFormDescription(TForm& form, const FormClass& formClass, std::string_view text, std::string_view sourceName)
{
    RaisingOutOfMemory([&] {
        ParsedObject root;
        // Parsing finishes before the form is touched, so a syntax error leaves it as it was.
        try {
            root = ParseFormDescription(text);
        } catch (const EFormSyntax& error) {
            throw Exception(AnsiString("Error reading " + std::string(sourceName) + ", line " +
                                       std::to_string(error.Line) + ": " + error.Message.str()));
        }
        Loader(form, formClass, sourceName).Load(root);
    });
}
