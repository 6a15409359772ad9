/*
 * Looks resources up in a table gathered at start-up; the first entry matching type and exact name
 * wins, and its bytes are not copied.
 */
#include "runtime/Resources.h"

#include <vector>

namespace {
std::vector<EmbeddedResource>& Table()
{
    // Built on first use, whichever static constructor registers first.
    static std::vector<EmbeddedResource> table;
    return table;
}
} // namespace

EmbeddedResourceTable::EmbeddedResourceTable(const EmbeddedResource* first, std::size_t count)
{
    Table().insert(Table().end(), first, first + count);
}

std::optional<std::span<const std::byte>> FindResourceData(std::string_view name, ResourceType type)
{
    for (const auto& resource : Table())
        if (resource.type == type && name == resource.name)
            return std::as_bytes(std::span(resource.data, resource.size));
    return std::nullopt;
}
