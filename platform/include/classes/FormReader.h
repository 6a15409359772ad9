#pragma once

#include "classes/Form.h"

#include <string_view>

// Builds `form` from a form description: the root object must be of
// `formClass`; child objects are created by registered class name, their
// properties set through what each class registers, and the published
// fields and methods of `formClass` filled and bound by name. A bad
// description throws an Exception naming `sourceName`, the line and what
// is wrong; whatever was built by then belongs to the form.
void ReadFormDescription(TForm& form, const FormClass& formClass, std::string_view text, std::string_view sourceName);
