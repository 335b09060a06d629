#pragma once

#include <QDomElement>
#include <QString>
#include <QStringList>

class IVelmApplication;

// What the colour settings window edits, without its widgets: the user's colour document
// (XmlUserColorSettings, read live by every grid) against the definitions (XmlColorSettings).
// The text of the user's document at creation is kept; Undo puts it back.
class TUserColorSettings
{
public:
    // The picker's "default colour": never stored, it removes the attribute.
    static constexpr qint64 DefaultColor = 0x20000000;

    struct Setting
    {
        qint64 background = DefaultColor;
        qint64 foreground = DefaultColor;
        bool hasFontStyle = false;
        int fontStyle = 0;
        // Any type but "teDefault" may have a font style of its own.
        bool fontStyleAllowed = false;
    };

    TUserColorSettings();

    // Translated captions of the grid kinds, and of the elements of one.
    QStringList GridKinds() const;
    QString GridKey(int grid) const;
    QStringList Elements(int grid) const;
    QString ElementKey(int grid, int element) const;
    // The sample rows of a grid kind: the first child of its "Pattern" (null when none).
    QDomElement Pattern(int grid) const;

    // The user's setting of the element when he has one, the definition's otherwise. Raises
    // LxError "Нода не найдена: ..." for indices out of range.
    Setting Shown(int grid, int element) const;
    // Stores the setting into the user's document and tells the grids (ColorSettingsChanged).
    void Apply(int grid, int element, const Setting &setting);
    // Removes the user's settings of one grid kind.
    void Defaults(int grid);
    // Puts the document back as it was at creation.
    void Undo();
    // Asks the host to store the document into the user's record.
    void Accept(IVelmApplication *application);

private:
    QDomElement gridKind(int grid) const;
    QDomElement element(int grid, int element) const;

    QString m_undo;
};
