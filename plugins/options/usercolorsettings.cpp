/*
 * Edits the user's colour document against the colour definitions. Grid kinds are the root
 * children of XmlColorSettings, each with a ColorSettings list of elements and a Pattern. Indices
 * are resolved by position through childAt, and the definitions' tag names become the keys of the
 * user's document, so a user setting lives at root/GridTag/ColorSettings/ElementTag. Shown reads
 * the user node and falls back to the definition, and Apply writes it, creating missing levels.
 * Apply, Defaults and Undo each end with ColorSettingsChanged, and Accept saves through the host
 * and makes the current text the new undo point.
 */
#include "usercolorsettings.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/colorgridutils.h>
#include <velmtypelib/ivelmapplication.h>

#include <QDomDocument>

namespace {

// Counts only element children, skipping text and comments, and returns the index-th one. A
// negative index or one past the end gives a null element: with three children, index 2 is the
// last and index 3 is null.
QDomElement childAt(const QDomElement &parent, int index)
{
    int i = 0;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement(), ++i)
        if (i == index)
            return child;
    return {};
}

// Appends an empty child to the same document only when none of that name exists, so repeated
// calls never duplicate a level.
QDomElement ensureChild(QDomElement parent, const QString &name)
{
    QDomElement child = parent.firstChildElement(name);
    if (child.isNull())
        child = parent.appendChild(parent.ownerDocument().createElement(name)).toElement();
    return child;
}

} // namespace

TUserColorSettings::TUserColorSettings()
{
    // An unloaded user document gets the empty template first, so the later lookups and
    // ensureChild calls have a document element to start from.
    if (XmlUserColorSettings.documentElement().isNull())
        XmlUserColorSettings.setContent(QByteArray(EmptyUserColorSettings));
    // Undo restores this text until Accept replaces it.
    m_undo = XmlUserColorSettings.toString();
}

QStringList TUserColorSettings::GridKinds() const
{
    QStringList captions;
    for (QDomElement grid = XmlColorSettings.documentElement().firstChildElement(); !grid.isNull();
         grid = grid.nextSiblingElement())
        captions << LxTr(grid.attribute(QStringLiteral("Caption")));
    return captions;
}

QDomElement TUserColorSettings::gridKind(int grid) const
{
    // A negative or too large index both end here as LxError.
    const QDomElement found = childAt(XmlColorSettings.documentElement(), grid);
    if (found.isNull())
        throw LxError(FormatText(LxTr("Нода не найдена: %s"), {QString::number(grid)}));
    return found;
}

QDomElement TUserColorSettings::element(int grid, int element) const
{
    const QDomElement found
            = childAt(gridKind(grid).firstChildElement(QStringLiteral("ColorSettings")), element);
    if (found.isNull())
        throw LxError(FormatText(LxTr("Нода не найдена:  Grid:%s Element:%s"),
                                 {QString::number(grid), QString::number(element)}));
    return found;
}

QString TUserColorSettings::GridKey(int grid) const
{
    return gridKind(grid).tagName();
}

QStringList TUserColorSettings::Elements(int grid) const
{
    QStringList captions;
    const QDomElement settings = gridKind(grid).firstChildElement(QStringLiteral("ColorSettings"));
    for (QDomElement e = settings.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        captions << LxTr(e.attribute(QStringLiteral("Caption")));
    return captions;
}

QString TUserColorSettings::ElementKey(int grid, int e) const
{
    return element(grid, e).tagName();
}

QDomElement TUserColorSettings::Pattern(int grid) const
{
    // Null when the grid kind has no Pattern or its Pattern has no child element.
    return gridKind(grid).firstChildElement(QStringLiteral("Pattern")).firstChildElement();
}

TUserColorSettings::Setting TUserColorSettings::Shown(int grid, int e) const
{
    const QDomElement definition = element(grid, e);
    // The user's node is found by tag names, not by position, so reordering the definitions does
    // not move the user's settings.
    QDomElement shown = XmlUserColorSettings.documentElement()
                                .firstChildElement(GridKey(grid))
                                .firstChildElement(QStringLiteral("ColorSettings"))
                                .firstChildElement(definition.tagName());
    if (shown.isNull())
        shown = definition;
    Setting setting;
    // A missing Type counts as teDefault, so no font style is allowed.
    setting.fontStyleAllowed
            = definition.attribute(QStringLiteral("Type"), QStringLiteral("teDefault"))
              != QLatin1String("teDefault");
    // A BG or FG that is missing or not a number leaves that colour at DefaultColor.
    bool ok = false;
    const qint64 bg = shown.attribute(QStringLiteral("BG")).toLongLong(&ok);
    if (ok)
        setting.background = bg;
    const qint64 fg = shown.attribute(QStringLiteral("FG")).toLongLong(&ok);
    if (ok)
        setting.foreground = fg;
    const int fs = shown.attribute(QStringLiteral("FS")).toInt(&ok);
    // An FS that is present but not a number counts as no font style, with fontStyle 0.
    setting.hasFontStyle = shown.hasAttribute(QStringLiteral("FS")) && ok;
    setting.fontStyle = setting.hasFontStyle ? fs : 0;
    return setting;
}

void TUserColorSettings::Apply(int grid, int e, const Setting &setting)
{
    const QString key = ElementKey(grid, e);
    QDomElement root = XmlUserColorSettings.documentElement();
    // Each missing level is created, so the first Apply on a grid builds the whole
    // GridTag/ColorSettings/ElementTag path.
    QDomElement user = ensureChild(
            ensureChild(ensureChild(root, GridKey(grid)), QStringLiteral("ColorSettings")), key);
    // DefaultColor removes the attribute, so Shown falls back to the definition's colour; a
    // background of DefaultColor drops any stored BG.
    const auto setColor = [&user](const char *name, qint64 value) {
        if (value == DefaultColor)
            user.removeAttribute(QLatin1String(name));
        else
            user.setAttribute(QLatin1String(name), QString::number(value));
    };
    setColor("BG", setting.background);
    setColor("FG", setting.foreground);
    // Only the bold, italic and underline bits are stored; every other bit of fontStyle is masked
    // off.
    if (setting.hasFontStyle)
        user.setAttribute(QStringLiteral("FS"),
                          QString::number(setting.fontStyle & (fsBold | fsItalic | fsUnderline)));
    else
        user.removeAttribute(QStringLiteral("FS"));
    ColorSettingsChanged();
}

void TUserColorSettings::Defaults(int grid)
{
    QDomElement settings = XmlUserColorSettings.documentElement()
                                   .firstChildElement(GridKey(grid))
                                   .firstChildElement(QStringLiteral("ColorSettings"));
    // Empties the grid's ColorSettings but keeps the node itself; a grid the user never changed
    // has a null node, and the loop does nothing.
    while (!settings.isNull() && settings.hasChildNodes())
        settings.removeChild(settings.firstChild());
    ColorSettingsChanged();
}

void TUserColorSettings::Undo()
{
    XmlUserColorSettings.setContent(m_undo);
    ColorSettingsChanged();
}

void TUserColorSettings::Accept(IVelmApplication *application)
{
    // The host stores the live document into the user's record (and its file).
    if (application)
        application->SaveUserColorSettings();
    // After a save, the saved text becomes the undo point, so a later Undo goes back only this
    // far.
    m_undo = XmlUserColorSettings.toString();
}
