#pragma once

#include <QString>

// Values of the windows kept in the application's settings document, under a section named
// after the window's class. A settings document that cannot be read or written is logged and
// the default is used.
class TMinStatSettings
{
public:
    static QString
    Read(const QString &section, const QString &key, const QString &defaultValue = {});
    static void Write(const QString &section, const QString &key, const QString &value);
};
