#pragma once

#include "runtime/AnsiString.h"

#include <cstdint>
#include <functional>

// An RGB colour (0x00BBGGRR) or, with the top bit set, one of the system's
// named colours, resolved by the backend when it paints.
using TColor = std::int32_t;

inline constexpr TColor kSystemColorFlag = static_cast<TColor>(0x80000000u);
inline constexpr TColor clWindowText = kSystemColorFlag | 8;
inline constexpr TColor clBtnFace = kSystemColorFlag | 15;
inline constexpr TColor clWindow = kSystemColorFlag | 5;
inline constexpr TColor clBtnText = kSystemColorFlag | 18;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

enum class TFontCharset : std::uint8_t { Ansi = 0, Default = 1 };

struct TFontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

// A font as the form describes it. Height is in pixels; a negative height
// is the character height without internal leading.
class TFont {
public:
    AnsiString Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;
    TFontCharset Charset = TFontCharset::Default;
    TFontStyles Style;
};
