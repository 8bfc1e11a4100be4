#pragma once
// Twips (1/1440 inch) to pixels: 15 twips a pixel at 96 dpi.
#include <QRect>
#include <cmath>

namespace pantalla {
inline int twips(int t)
{
    return int(std::nearbyint(t / 15.0));
}
inline QRect rectTwips(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
} // namespace pantalla
