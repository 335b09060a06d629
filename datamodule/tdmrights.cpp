/*
 * Builds the user's allowed action names from the encrypted rights.cml and from the rights rows of
 * the user and his groups. Update first lists every action that any Right element names. ApplyRows
 * then reads each row's RIGHTS text as lines of the form ID=value. A value of 1 adds the actions
 * of that Right, and a value of 0 on the user's own row removes them. HasRight checks an action
 * against both lists, which Update clears when it starts.
 */
#include "tdmrights.h"

#include "xmlsecurity.h"

#include <velmfb/dataset.h>
#include <velmfb/transaction.h>

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The action names of a comma list; blanks around the names do not count.
QStringList commaList(const QString &text)
{
    QStringList names;
    // For example, " actA, ,actB " yields actA and actB, and the blank middle part is skipped.
    for (const QString &part : text.split(QLatin1Char(',')))
        if (const QString name = part.trimmed(); !name.isEmpty())
            names << name;
    return names;
}

// Sorted insert into a list that ignores duplicates (names compared without case).
void addSorted(QStringList &list, const QString &name)
{
    const auto less = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    // The list stays sorted by the case-insensitive order only if every insert goes through here.
    // An existing "ActA" keeps "acta" from being added.
    const auto it = std::lower_bound(list.begin(), list.end(), name, less);
    if (it != list.end() && it->compare(name, Qt::CaseInsensitive) == 0)
        return;
    list.insert(it, name);
}

void removeName(QStringList &list, const QString &name)
{
    // Removes every case-insensitive match, not only the first.
    list.removeIf(
            [&](const QString &item) { return item.compare(name, Qt::CaseInsensitive) == 0; });
}

// The first Right element below Actions whose ID is the name (a null element when none).
QDomElement findRight(const QDomElement &actions, const QString &id)
{
    for (QDomElement right = actions.firstChildElement(); !right.isNull();
         right = right.nextSiblingElement())
        if (right.attribute(QStringLiteral("ID")) == id)
            return right;
    return {};
}

} // namespace

TDMRights::TDMRights(fb::Transaction &usersTran)
    : m_usersTran(usersTran)
    , m_rows(std::make_unique<fb::DataSet>(usersTran))
{
    m_rows->setObjectName(QStringLiteral("dsRights"));
    m_rows->setSelectSql(
            QStringLiteral("SELECT RTYPE, RIGHTS FROM VW_SEC_CURUSERANDGROUPS ORDER BY RTYPE"));
}

TDMRights::~TDMRights() = default;

void TDMRights::Close()
{
    m_rows->close();
}

void TDMRights::Update()
{
    try {
        m_allowedRights.clear();
        m_allRights.clear();

        const QString fileName
                = GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("rights.cml"));
        QDomDocument document;
        if (!LoadEncXML(document, fileName))
            throw LxError(QStringLiteral("Rights not loaded from %1").arg(fileName));
        const QDomElement actions
                = document.documentElement().firstChildElement(QStringLiteral("Actions"));
        for (QDomElement right = actions.firstChildElement(); !right.isNull();
             right = right.nextSiblingElement())
            m_allRights << commaList(right.attribute(QStringLiteral("Actions")));
        Log(QStringLiteral("AllRights: ") + m_allRights.join(QLatin1Char(',')), elInfo);

        // Skipped on the first load. On a reload, the pending work of the user transaction is
        // committed with retaining before the rows are read again.
        if (m_loaded && m_usersTran.isActive())
            m_usersTran.commitRetaining();
        ApplyRows(actions);
        m_loaded = true;
        Log(QStringLiteral("AllowedRights: ") + m_allowedRights.join(QLatin1Char(',')), elInfo);
    } catch (const std::exception &e) {
        m_rows->close();
        m_loaded = false;
        Log(ErrorMessage(e), elAppException);
    }
}

void TDMRights::ApplyRows(const QDomElement &actions)
{
    fb::DataSet &rows = *m_rows;
    rows.close();
    // Closing and reopening runs the select again, so each Update reads the rows as they are now.
    rows.open();
    rows.fetchAll();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QVariant rights = rows.value(row, QStringLiteral("RIGHTS"));
        if (rights.isNull())
            continue;
        // Rows come ordered by RTYPE, so the "G" group rows come before the "U" user row. A 0 on
        // the user's row can remove what a group granted, while a 0 on a group row is ignored.
        const bool ownRow = rows.value(row, QStringLiteral("RTYPE")).toString() == "U";
        const QStringList lines = rights.toString().split(QRegularExpression("\r\n|\n|\r"));
        for (const QString &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // The name is not trimmed, so a blank before "=" makes the ID unknown and the whole
            // Update fails. A line without "=" uses its whole text as the ID and gets the value
            // -1, so it only checks that the Right exists.
            const QString name = eq < 0 ? line : line.left(eq);
            const QDomElement right = findRight(actions, name);
            if (right.isNull())
                throw LxError(FormatText(LxTr("Не найдено право с ID=%s"), {name}));
            bool isNumber = false;
            // A value other than 0 or 1, or a non-numeric value, changes nothing.
            const int value = eq < 0 ? -1 : line.mid(eq + 1).trimmed().toInt(&isNumber);
            const QStringList names = commaList(right.attribute(QStringLiteral("Actions")));
            if (isNumber && value == 1) {
                for (const QString &action : names)
                    addSorted(m_allowedRights, action);
            } else if (isNumber && value == 0 && ownRow) {
                for (const QString &action : names)
                    removeName(m_allowedRights, action);
            }
        }
    }
    rows.close();
}

bool TDMRights::HasRight(const QString &userName, const QString &actionName) const
{
    if (!m_loaded)
        return false;
    // SYSDBA is compared with case. It is allowed everything once the rights are loaded, but not
    // before.
    if (userName == QLatin1String("SYSDBA"))
        return true;
    // An action absent from rights.cml is not governed and is allowed. A governed action must be
    // in the allowed list.
    if (!m_allRights.contains(actionName, Qt::CaseInsensitive))
        return true;
    return m_allowedRights.contains(actionName, Qt::CaseInsensitive);
}
