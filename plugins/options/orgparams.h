#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The organisation parameters page without its widgets: the seven rows of PARAMETERS.
// Save writes only the values edited since Load, so another administrator's change to a field
// left alone survives; an edited code must be complete and no value may exceed 100 characters.
class TOrgParams
{
public:
    // The seven names in the page's order.
    static const QStringList &Names();
    // The translated label of a name.
    static QString Label(const QString &name);

    // Reads the rows; raises LxError "Параметр %s не найден" for a missing one.
    void Load();
    QString Value(const QString &name) const { return m_values.value(name); }
    void SetValue(const QString &name, const QString &value);
    // The codes can be typed only while the stored value is empty.
    bool Editable(const QString &name) const;
    bool Edited() const;
    // Writes the edited values with their journal rows in one commit; nothing when none was
    // edited. Raises LxError naming the field for a bad value and writes nothing then.
    void Save();

private:
    QHash<QString, QString> m_stored;
    QHash<QString, QString> m_values;
};
