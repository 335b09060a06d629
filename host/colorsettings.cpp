/*
 * Fills the shared and the user grid colour documents from their files and then announces the
 * change. A file that fails to load is logged and its document gets the EmptyUserColorSettings
 * content, so no error escapes LoadColorSettings.
 */
#include "colorsettings.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxxml.h>
#include <lxlib/windows1251xml.h>

#include <QFileInfo>

namespace {

void loadOrEmpty(QDomDocument &document, const QString &fileName)
{
    try {
        Windows1251Xml::load(document, fileName);
    } catch (const LxError &error) {
        Log(error.message(), elAppException);
        LxXml::setContent(document, QByteArray(EmptyUserColorSettings));
    }
}

} // namespace

void LoadColorSettings(const QString &sharedFile, const QString &userFile)
{
    loadOrEmpty(XmlColorSettings, sharedFile);
    // The user file's absence is checked here, so a user without their own colours gets the empty
    // content with nothing logged.
    if (QFileInfo::exists(userFile))
        loadOrEmpty(XmlUserColorSettings, userFile);
    else
        LxXml::setContent(XmlUserColorSettings, QByteArray(EmptyUserColorSettings));
    ColorSettingsChanged();
}
