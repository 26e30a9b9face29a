#include "twips.h"

namespace forms {

QFont layoutFont(const QString &family, double pointSize, bool bold)
{
    // "System" and "MS Sans Serif" are proportional sans faces; Liberation Sans shares Arial's
    // metrics, which sit closest to them among the free families.
    Q_UNUSED(family);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(false);
    f.setUnderline(false);
    return f;
}

QFont defaultFont()
{
    return layoutFont(QStringLiteral("MS Sans Serif"), 8.25, false);
}

} // namespace forms
