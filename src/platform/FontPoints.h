#pragma once
// The font size a station's INI asks for, kept within what the windows show.
#include <QtGlobal>

namespace platform {

// The windows' controls are laid out for about 9 points: a size far beyond
// it fills a window with one glyph or leaves every label blank.
constexpr double kFontPointsMin = 6;
constexpr double kFontPointsMax = 16;

// The size to use: 0 when none is given (the controls keep theirs), else the
// size within the bounds.
inline double fontPointsShown(double points)
{
    return points > 0 ? qBound(kFontPointsMin, points, kFontPointsMax) : 0;
}

} // namespace platform
