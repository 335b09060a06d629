/*
 * Loads the levels of a database tree from an XML file and reads the rows of one level. Load reads
 * Level0, Level1 and so on in order, up to the first missing number. Rows returns one fixed row
 * for a level with a Caption. For any other level it runs the level's SQL with the keys collected
 * from the levels above as parameters, turning each result row into captions and a key value.
 */
#include "dbtreelevels.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QFile>

namespace {

// Dates and timestamps are shown as dd.MM.yyyy, dropping any time; everything else is shown as
// trimmed text.
QString display(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    default:
        return value.toString().trimmed();
    }
}

} // namespace

void TDBTreeLevels::Load(const QString &fileName)
{
    m_levels.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Файл %1 не открывается: %2").arg(fileName, file.errorString()));
    QDomDocument doc;
    QString message;
    int line = 0;
    if (!doc.setContent(&file, &message, &line))
        throw LxError(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(message));
    const QDomElement root = doc.documentElement();
    // Numbering must be contiguous: with Level0, Level1 and Level3, only two levels are read.
    for (int i = 0;; ++i) {
        const QDomElement e = root.firstChildElement(QStringLiteral("Level%1").arg(i));
        if (e.isNull())
            break;
        TDBTreeLevel level;
        level.caption = e.attribute(QStringLiteral("Caption"));
        level.sql = e.text().trimmed();
        // DisplayField is a comma list whose empty pieces are skipped, so "A,,B" gives A and B.
        for (const QString &field : e.attribute(QStringLiteral("DisplayField"))
                                            .split(QLatin1Char(','), Qt::SkipEmptyParts))
            level.displayFields << field.trimmed();
        level.keyField = e.attribute(QStringLiteral("KeyField")).trimmed();
        const QString collapse = e.attribute(QStringLiteral("CanCollapse"));
        // True for "true" in any case or for "1"; anything else, or no attribute, is false.
        level.canCollapse = collapse.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                            || collapse == QLatin1String("1");
        // A level needs a Caption or SQL text; when it has a caption, Rows ignores its SQL.
        if (level.caption.isEmpty() && level.sql.isEmpty())
            throw LxError(LxTr("%1: уровень %2 без запроса").arg(fileName, QString::number(i)));
        m_levels << level;
    }
    if (m_levels.isEmpty())
        throw LxError(LxTr("%1: нет уровней дерева").arg(fileName));
}

QList<TDBTreeRow>
TDBTreeLevels::Rows(fb::Transaction &transaction, int level, const TDBTreeKeys &keys) const
{
    // level must be an index into the loaded levels.
    const TDBTreeLevel &def = m_levels.at(level);
    // A captioned level gives a single row with the translated caption, the level's key field name
    // and a null value, without touching the database.
    if (!def.caption.isEmpty())
        return {TDBTreeRow{{LxTr(def.caption)}, def.keyField, QVariant()}};
    fb::Query q(transaction, def.sql);
    QStringList done;
    // Only keys that have a name, are not yet set and are used by the query become parameters;
    // names compare without case and the first wins, so with A=1 then a=2 only A=1 is set.
    for (const auto &key : keys) {
        if (key.first.isEmpty() || done.contains(key.first, Qt::CaseInsensitive)
            || !q.hasParam(key.first))
            continue;
        done << key.first;
        q.setParam(key.first, key.second);
    }
    transaction.ensureStarted();
    q.execute();
    QList<TDBTreeRow> rows;
    while (q.next()) {
        TDBTreeRow row;
        for (const QString &field : def.displayFields)
            row.captions << display(q.value(field));
        row.fieldName = def.keyField;
        // Without a KeyField, the row's value stays null.
        if (!def.keyField.isEmpty())
            row.fieldValue = q.value(def.keyField);
        rows << row;
    }
    return rows;
}
