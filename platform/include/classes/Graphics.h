#pragma once

#include "runtime/AnsiString.h"

#include <cstdint>
#include <functional>

// The colours the desktop's theme paints with, by what they are for. Each
// backend says what they are on its system.
enum class TSystemColor : std::uint8_t { BtnFace, BtnText, Window, WindowText };

// A fixed RGB colour or one of the system's named colours.
class TColor {
public:
    constexpr TColor(TSystemColor named) noexcept : system_(true), named_(named) {}
    static constexpr TColor Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
    {
        return TColor(red, green, blue);
    }

    constexpr bool IsSystem() const noexcept { return system_; }
    // Only for a system colour.
    constexpr TSystemColor Named() const noexcept { return named_; }
    // Only for a fixed colour.
    constexpr std::uint8_t Red() const noexcept { return red_; }
    constexpr std::uint8_t Green() const noexcept { return green_; }
    constexpr std::uint8_t Blue() const noexcept { return blue_; }

    friend constexpr bool operator==(const TColor&, const TColor&) = default;

private:
    constexpr TColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
        : red_(red), green_(green), blue_(blue)
    {
    }

    bool system_ = false;
    TSystemColor named_ = TSystemColor::BtnFace;
    std::uint8_t red_ = 0;
    std::uint8_t green_ = 0;
    std::uint8_t blue_ = 0;
};

inline constexpr TColor clBtnFace = TSystemColor::BtnFace;
inline constexpr TColor clBtnText = TSystemColor::BtnText;
inline constexpr TColor clWindow = TSystemColor::Window;
inline constexpr TColor clWindowText = TSystemColor::WindowText;
inline constexpr TColor clBlack = TColor::Rgb(0x00, 0x00, 0x00);
inline constexpr TColor clWhite = TColor::Rgb(0xFF, 0xFF, 0xFF);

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
