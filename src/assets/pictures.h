#pragma once
// The built-in pictures, compiled in from src/assets.
//
// Each picture has a twin at twice the resolution, name@2x.png. QIcon picks such a twin by
// itself, QPixmap does not, so picture() chooses: on a screen with more than one device pixel
// per logical pixel it takes the twin, marked with a device pixel ratio of 2 so that it keeps
// the 1x picture's logical size and the layout does not move.

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace velmora::pictures {

inline QPixmap picture(const QString &name)
{
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        QPixmap twin(QStringLiteral(":/%1@2x.png").arg(name));
        if (!twin.isNull()) {
            twin.setDevicePixelRatio(2.0);
            return twin;
        }
    }
    return QPixmap(QStringLiteral(":/%1.png").arg(name));
}

inline QPixmap intro() { return picture(QStringLiteral("intro")); }
inline QPixmap cardPile() { return picture(QStringLiteral("cardpile")); }
inline QPixmap cardFace() { return picture(QStringLiteral("cardface")); }
inline QPixmap suggestionPile() { return picture(QStringLiteral("sugpile")); }
inline QPixmap heartWingsRaised() { return picture(QStringLiteral("heart_up")); }
inline QPixmap heartWingsLowered() { return picture(QStringLiteral("heart_down")); }
inline QIcon heartIcon() { return QIcon(QStringLiteral(":/heart_icon.png")); }

} // namespace velmora::pictures
