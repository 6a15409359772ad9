/*
 * Finds resources through the system's own calls on the running executable, returning a view of
 * the loaded bytes rather than a copy.
 */
#include "runtime/Resources.h"

#include <windows.h>

#include <string>

std::optional<std::span<const std::byte>> FindResourceData(std::string_view name, ResourceType type)
{
    // A string_view need not end in a NUL, which FindResourceA relies on.
    const std::string key(name);
    // The numbers of RT_RCDATA and RT_GROUP_ICON.
    const LPCSTR kind = type == ResourceType::RcData ? MAKEINTRESOURCEA(10) : MAKEINTRESOURCEA(14);
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(program, key.c_str(), kind);
    if (!found)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(program, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return std::nullopt;
    return std::span(static_cast<const std::byte*>(data), SizeofResource(program, found));
}

// Windows keeps the resources itself; nothing registers a table here.
EmbeddedResourceTable::EmbeddedResourceTable(const EmbeddedResource*, std::size_t) {}
