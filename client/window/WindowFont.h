#pragma once

#include <QFont>

// The compact font every client window is laid out for (the windows have
// fixed sizes): Tahoma 8 pt, or the closest sans-serif font the system has.
class WindowFont {
public:
    static QFont font();
};
