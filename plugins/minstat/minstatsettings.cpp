/*
 * Reads and writes single string values through an ini-style wrapper over the application's
 * settings document; an LxError from the wrapper is logged and the default is used instead.
 */
#include "minstatsettings.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/xmlinifile.h>

QString
TMinStatSettings::Read(const QString &section, const QString &key, const QString &defaultValue)
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return defaultValue;
    try {
        TXMLIniFile settings(document);
        return settings.ReadString(section, key, defaultValue);
    } catch (const LxError &error) {
        Log(error.message(), elError);
        return defaultValue;
    }
}

void TMinStatSettings::Write(const QString &section, const QString &key, const QString &value)
{
    QDomDocument document = AppSettings();
    // Without a settings document the write is dropped without a log entry.
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        settings.WriteString(section, key, value);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}
