// Implements: counting characters in UTF-8 and the per-node conversion of
// offsets between bytes and characters.
// Does not: emit anything on the bus; the ATK side does, with these offsets.

#include "Utf8Offsets.h"

#include <algorithm>

namespace fltk_backend::accessibility {

bool ContinuesCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int CharacterCount(std::string_view text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return !ContinuesCharacter(c); }));
}

int ByteOf(std::string_view text, int index)
{
    if (index <= 0)
        return 0;
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!ContinuesCharacter(text[i]) && seen++ == index)
            return static_cast<int>(i);
    return static_cast<int>(text.size());
}

Utf8Offsets::Measure& Utf8Offsets::MeasureOf(const Node& node)
{
    Measure& measure = measures_[&node];
    const int length = node.TextLength();
    if (measure.bytes != length) {
        measure.bytes = length;
        measure.characters = CharacterCount(node.Text());
    }
    return measure;
}

int Utf8Offsets::ToCharacter(const Node& node, int byte)
{
    const Measure& measure = MeasureOf(node);
    byte = std::clamp(byte, 0, measure.bytes);
    if (measure.bytes == measure.characters)
        return byte;
    if (byte == measure.bytes)
        return measure.characters;
    return CharacterCount(node.Text(0, byte));
}

int Utf8Offsets::ToByte(const Node& node, int character)
{
    const Measure& measure = MeasureOf(node);
    character = std::clamp(character, 0, measure.characters);
    if (measure.bytes == measure.characters)
        return character;
    if (character == measure.characters)
        return measure.bytes;
    return ByteOf(node.Text(), character);
}

// A text not measured yet is measured whole when it is next asked about.
int Utf8Offsets::Changed(const Node& node, std::string_view text, int sign)
{
    const int characters = CharacterCount(text);
    if (Measure& measure = measures_[&node]; measure.bytes >= 0) {
        measure.bytes += sign * static_cast<int>(text.size());
        measure.characters += sign * characters;
    }
    return characters;
}

int Utf8Offsets::Inserted(const Node& node, std::string_view text)
{
    return Changed(node, text, +1);
}

int Utf8Offsets::Erased(const Node& node, std::string_view erased)
{
    return Changed(node, erased, -1);
}

} // namespace fltk_backend::accessibility
