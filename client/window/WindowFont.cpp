/*
 * Builds the window font from the first available listed family, else any sans-serif.
 */
#include "client/window/WindowFont.h"

#include <QStringList>

QFont WindowFont::font()
{
    QFont font;
    font.setFamilies({"Tahoma", "Verdana", "DejaVu Sans", "Liberation Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}
