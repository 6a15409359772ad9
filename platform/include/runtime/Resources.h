#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

enum class ResourceType { RcData, GroupIcon };

// The bytes of a named resource of the running executable, or nothing.
std::optional<std::span<const std::byte>> FindResourceData(std::string_view name, ResourceType type);

// Where the executable's resources are not kept by the system, the build
// links a table of them into the program, which registers it at start-up.
struct EmbeddedResource {
    const char* name;
    ResourceType type;
    const unsigned char* data;
    std::size_t size;
};

struct EmbeddedResourceTable {
    EmbeddedResourceTable(const EmbeddedResource* first, std::size_t count);
};
