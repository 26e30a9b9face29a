#pragma once
// The built-in pictures, compiled in from src/assets.

#include <QIcon>
#include <QPixmap>

namespace velmora::pictures {

inline QPixmap intro() { return QPixmap(QStringLiteral(":/intro.png")); }
inline QPixmap cardPile() { return QPixmap(QStringLiteral(":/cardpile.png")); }
inline QPixmap cardFace() { return QPixmap(QStringLiteral(":/cardface.png")); }
inline QPixmap suggestionPile() { return QPixmap(QStringLiteral(":/sugpile.png")); }
inline QPixmap heartWingsRaised() { return QPixmap(QStringLiteral(":/heart_up.png")); }
inline QPixmap heartWingsLowered() { return QPixmap(QStringLiteral(":/heart_down.png")); }
inline QIcon heartIcon() { return QIcon(QStringLiteral(":/heart_icon.png")); }

} // namespace velmora::pictures
