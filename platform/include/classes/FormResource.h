#pragma once

#include "classes/Form.h"

// Reads into `form` the form description that the program's resources keep
// under the name of `formClass` in capitals (TFORM1 for TForm1), as
// ReadFormDescription does; the window is not made yet. A description that
// is missing or wrong throws an Exception that says so.
void ReadFormResource(TForm& form, const FormClass& formClass);
