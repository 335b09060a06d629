/*
 * Loads, edits and saves the organisation parameters held in PARAMETERS, using two maps. m_stored
 * mirrors the database as of the last Load or Save, and m_values holds the page's edits. Load must
 * run first, because SetValue ignores names that are not in m_values. Save validates every edited
 * value before it opens its transaction, then updates and journals each value, and copies the
 * saved values into m_stored only after the commit.
 */
#include "orgparams.h"

#include "optionsutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Longest value Save accepts, counted after trimming.
constexpr int MaxValueLength = 100;

int codeLength(const QString &name)
{
    // Digits a code parameter must have: OrgCode 3, DBCode 2; zero marks an ordinary text
    // parameter.
    return name == QLatin1String("OrgCode") ? 3 : name == QLatin1String("DBCode") ? 2 : 0;
}

} // namespace

const QStringList &TOrgParams::Names()
{
    static const QStringList names{u"OrgName"_s,
                                   u"OrgNameGen"_s,
                                   u"OrgCity"_s,
                                   u"OrgCode"_s,
                                   u"DBCode"_s,
                                   u"Ministry"_s,
                                   u"Address"_s};
    return names;
}

QString TOrgParams::Label(const QString &name)
{
    static const QHash<QString, const char *> labels{
            {u"OrgName"_s, LxTrNoop("Название организации")},
            {u"OrgNameGen"_s, LxTrNoop("В родительном падеже")},
            {u"OrgCity"_s, LxTrNoop("Населённый пункт")},
            {u"OrgCode"_s, LxTrNoop("Код организации")},
            {u"DBCode"_s, LxTrNoop("Код БД")},
            {u"Ministry"_s, LxTrNoop("Подчинённость")},
            {u"Address"_s, LxTrNoop("Адрес организации")}};
    return LxTr(labels.value(name, ""));
}

void TOrgParams::Load()
{
    QHash<QString, QString> rows;
    fb::Transaction tran(*DM->DB());
    fb::Query query(tran, u"SELECT PARAMETERNAME, PARAMETERVALUE FROM PARAMETERS"_s);
    query.execute();
    while (query.next())
        rows.insert(query.value(0).toString().trimmed().toLower(), query.value(1).toString());
    tran.commit();
    // A missing parameter raises part way through this loop, before m_values is replaced, so the
    // edits held in m_values are left untouched.
    m_stored.clear();
    for (const QString &name : Names()) {
        if (!rows.contains(name.toLower()))
            throw LxError(LxTr("Параметр %1 не найден").arg(name));
        m_stored.insert(name, rows.value(name.toLower()));
    }
    m_values = m_stored;
}

void TOrgParams::SetValue(const QString &name, const QString &value)
{
    if (m_values.contains(name))
        m_values.insert(name, value);
}

bool TOrgParams::Editable(const QString &name) const
{
    // Example: OrgCode stored as empty is editable; once stored as "123" it is not, while OrgName
    // is always editable.
    return codeLength(name) == 0 || m_stored.value(name).isEmpty();
}

bool TOrgParams::Edited() const
{
    return m_values != m_stored;
}

void TOrgParams::Save()
{
    QStringList edited;
    // Untrimmed values are compared, so adding only spaces counts as an edit; the trimmed value is
    // what gets checked and written.
    for (const QString &name : Names())
        if (m_values.value(name) != m_stored.value(name))
            edited << name;
    if (edited.isEmpty())
        return;
    // The right is checked only when something was edited, so saving an unchanged page needs no
    // right.
    RequireRight(u"OptionsEdit"_s);
    for (const QString &name : edited) {
        const QString value = m_values.value(name).trimmed();
        if (value.size() > MaxValueLength)
            throw LxError(
                    LxTr("Поле \"%1\": не более %2 символов").arg(Label(name)).arg(MaxValueLength));
        const int digits = codeLength(name);
        // An empty code passes and is saved as empty; "12" for OrgCode fails the three-digit
        // pattern.
        if (digits > 0 && !value.isEmpty()
            && !QRegularExpression(u"^[0-9]{%1}$"_s.arg(digits)).match(value).hasMatch())
            throw LxError(LxTr("Поле \"%1\": нужно ровно %2 цифры").arg(Label(name)).arg(digits));
        // This matches Editable: a code that is already stored cannot be changed, even to a valid
        // value.
        if (digits > 0 && !m_stored.value(name).isEmpty())
            throw LxError(LxTr("Поле \"%1\" уже заполнено и не меняется").arg(Label(name)));
    }
    fb::Transaction tran(*DM->DB());
    tran.start();
    for (const QString &name : edited) {
        fb::Query::run(tran,
                       u"UPDATE PARAMETERS SET PARAMETERVALUE = ?PARAMETERVALUE "
                       "WHERE PARAMETERNAME = ?PARAMETERNAME"_s,
                       {{u"PARAMETERVALUE"_s, m_values.value(name).trimmed()},
                        {u"PARAMETERNAME"_s, name}});
        JournalAdministration(
                tran,
                LxTr("Параметр \"%1\": %2").arg(Label(name), m_values.value(name).trimmed()),
                u"*"_s);
    }
    tran.commit();
    // The maps change only after the commit, so a failed write leaves the page showing its edits;
    // afterwards m_values holds the trimmed values.
    for (const QString &name : edited)
        m_stored.insert(name, m_values.value(name).trimmed());
    m_values = m_stored;
}
