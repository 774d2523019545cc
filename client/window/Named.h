#pragma once

#include <QObject>

// Gives a new control the name the rest of the system knows it by.
template <class Object>
Object* named(Object* object, const char* name)
{
    static_cast<QObject*>(object)->setObjectName(QString::fromLatin1(name));
    return object;
}
