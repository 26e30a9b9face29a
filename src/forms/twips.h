#pragma once
// Units and colours of the window layouts: positions in twips (1440 to the inch, drawn at
// 15 twips per logical pixel) and colours as 0x00BBGGRR values.

#include <QColor>
#include <QFont>
#include <QString>
#include <cmath>

namespace forms {

inline constexpr double kTwipsPerPixel = 15.0;

inline int twipsToPixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }
inline double pixelsToTwips(int px) { return px * kTwipsPerPixel; }

inline QColor bgrColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline quint32 toBgr(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

namespace colors {
inline constexpr quint32 Black = 0x00000000;
inline constexpr quint32 LightGrey = 0x00C0C0C0;
inline constexpr quint32 Red = 0x000000FF;
inline constexpr quint32 Blue = 0x00FF0000;
inline constexpr quint32 White = 0x00FFFFFF;
} // namespace colors

// The layouts name Windows font families; this maps them to families installed here with
// similar metrics. Sizes stay in points.
QFont layoutFont(const QString &family, double pointSize, bool bold);
// The toolkit's default font for buttons, frame captions and labels without a font of their own.
QFont defaultFont();

} // namespace forms
