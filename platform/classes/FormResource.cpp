/*
 * Fills a form from the resource named after its class in capitals, TFORM1 for TForm1, or raises
 * an Exception if there is none.
 */
#include "classes/FormResource.h"

#include "classes/FormReader.h"
#include "runtime/Resources.h"

#include <algorithm>
#include <cctype>
#include <string>

void ReadFormResource(TForm& form, const FormClass& formClass)
{
    std::string resourceName(formClass.Name());
    // toupper is undefined for a negative char, hence the unsigned parameter.
    std::transform(resourceName.begin(), resourceName.end(), resourceName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto data = FindResourceData(resourceName, ResourceType::RcData);
    if (!data)
        throw Exception(AnsiString("Resource " + resourceName + " not found"));
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    ReadFormDescription(form, formClass, text, resourceName);
}
