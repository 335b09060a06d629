/*
 * Keeps one curriculum header as a hash from upper-case column names to values, filled from the
 * filter by OpenNew or from the kind's title table by read, changed through SetValue and written
 * by Ok. Every write puts a journal row into the same transaction first, so that row commits or
 * rolls back together with the header. The title table, the key column and whether MARKSYSTEM and
 * the package columns exist come from TPlanTables and are spliced into the SQL text. A dialog
 * calls OpenNew or OpenEdit, then SetValue, then Ok or Cancel; the static DeletePlan and
 * PlanDescription build a short-lived TPlanInfo of their own.
 */
#include "planinfo.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>

namespace {

// The upper-case columns that SetValue accepts and Ok writes; Ok removes MARKSYSTEM from its copy
// for kinds without it.
const QStringList Columns{QStringLiteral("EDUYEAR"),
                          QStringLiteral("SEMESTER"),
                          QStringLiteral("MARKSYSTEM"),
                          QStringLiteral("SPECIALITYID"),
                          QStringLiteral("STREAM"),
                          QStringLiteral("ABOUT")};

// A null value gives an empty string whatever its type, so Description leaves a gap for an unset
// field.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TPlanInfo::TPlanInfo(const TPlanTables &tables)
    : m_tables(tables)
    , m_tran(WindowTransaction())
{}

TPlanInfo::~TPlanInfo() = default;

// Filter values are copied as they are, so a null filter (an empty control) leaves that field
// null.
void TPlanInfo::OpenNew(const TStudyPlans::Filter &filter)
{
    RequireRight(QStringLiteral("actStudyPlansNewPlan"));
    m_new = true;
    m_values.clear();
    // A null key marks a header with no stored row: PlanId stays null until Ok stores the
    // generated key.
    m_values.insert(m_tables.Key, QVariant());
    m_values.insert(QStringLiteral("EDUYEAR"), filter.eduYear);
    m_values.insert(QStringLiteral("SEMESTER"), filter.semester);
    m_values.insert(QStringLiteral("SPECIALITYID"), filter.specialityId);
    m_values.insert(QStringLiteral("STREAM"), filter.stream);
    // Only kinds with a mark system get the column; 5 is the preset value, and Ok accepts only 5
    // or 12.
    if (m_tables.MarkSystem)
        m_values.insert(QStringLiteral("MARKSYSTEM"), 5);
}

// The select gains MARKSYSTEM for kinds that have it and ORDERNUM and PACKAGEID for package kinds,
// which requireEditable reads; the speciality's name comes through the left join. When no row
// matches, it returns false and the values are left as they were.
bool TPlanInfo::read(qint64 epTitleId)
{
    fb::Query query(
            *m_tran,
            QStringLiteral("SELECT EPT.%2, EPT.EDUYEAR, EPT.SEMESTER, %3"
                           "EPT.SPECIALITYID, EPT.STREAM, EPT.ABOUT, GSP.SPECIALITY%4 "
                           "FROM %1 EPT left join GUIDE_SPECIALITY GSP on "
                           "(GSP.SPECIALITYID = EPT.SPECIALITYID) where EPT.%2 = ?ID")
                    .arg(m_tables.Title,
                         m_tables.Key,
                         m_tables.MarkSystem ? QStringLiteral("EPT.MARKSYSTEM, ") : QString(),
                         m_tables.Packages ? QStringLiteral(", EPT.ORDERNUM, EPT.PACKAGEID")
                                           : QString()));
    query.setParam("ID", epTitleId);
    query.execute();
    if (!query.next())
        return false;
    m_values.clear();
    // Keys are upper-cased because Value upper-cases its argument before the lookup.
    for (int i = 0; i < query.fieldCount(); ++i)
        m_values.insert(query.fieldName(i).toUpper(), query.value(i));
    m_new = false;
    return true;
}

// ensureStarted makes sure the transaction has a handle, and the journal row is written through
// that handle, so it is committed or rolled back with the change it describes.
void TPlanInfo::journal(const QString &message, const QString &action)
{
    m_tran->ensureStarted();
    DM->Journal(message + QLatin1Char(' ') + Description(),
                TStudyPlans::ModuleName(),
                action,
                m_tran->handle());
}

// Right check, read and editability come before the journal, so a refused curriculum leaves no
// journal row; the row written here stays pending until Ok commits or Cancel rolls back.
void TPlanInfo::OpenEdit(qint64 epTitleId)
{
    RequireRight(QStringLiteral("actStudyPlansEditPlan"));
    if (!read(epTitleId))
        throw LxError(LxTr("Учебный план не найден: возможно, его удалил другой пользователь"));
    requireEditable();
    journal(LxTr("Редактирование учебного плана."), QStringLiteral("*"));
}

// Only package kinds are restricted. A nonzero PACKAGEID means another database's curriculum and a
// set ORDERNUM means a confirmed one; a null PACKAGEID reads as 0 and passes.
void TPlanInfo::requireEditable() const
{
    if (!m_tables.Packages)
        return;
    if (Value(QStringLiteral("PACKAGEID")).toInt() != 0)
        throw LxError(FormatText(LxTr("%s\nУчебный план создан в другой БД и не изменяется"),
                                 {Description()}));
    if (!Value(QStringLiteral("ORDERNUM")).isNull())
        throw LxError(
                FormatText(LxTr("%s\nУчебный план утверждён и не изменяется"), {Description()}));
}

// The temporary instance only reads, so nothing is journalled or written.
QString TPlanInfo::PlanDescription(qint64 planId, const TPlanTables &tables)
{
    TPlanInfo info(tables);
    return info.read(planId) ? info.Description() : QString();
}

// Example: SetValue("semester", " 3 ") stores the integer 3 under SEMESTER; SetValue("ABOUT", "
// ") stores null; a longer ABOUT is trimmed and then cut to 150 characters. Non-text values go
// through QVariant::toInt.
void TPlanInfo::SetValue(const QString &column, const QVariant &value)
{
    const QString upper = column.toUpper();
    // The key column and any other column outside Columns are refused, and so is MARKSYSTEM for
    // kinds without it.
    if (!Columns.contains(upper) || (upper == QLatin1String("MARKSYSTEM") && !m_tables.MarkSystem))
        throw LxError(LxTr("Поле %1 нельзя изменить").arg(column));
    const bool isText = value.typeId() == QMetaType::QString;
    if (value.isNull() || (isText && value.toString().trimmed().isEmpty())) {
        m_values.insert(upper, QVariant());
        return;
    }
    if (upper == QLatin1String("ABOUT")) {
        m_values.insert(upper, value.toString().trimmed().left(150));
        return;
    }
    bool ok = false;
    const int number = isText ? value.toString().trimmed().toInt(&ok) : value.toInt(&ok);
    if (!ok)
        throw LxError(FormatText(LxTr("Нужно целое число, а не \"%s\""), {value.toString()}));
    // The name is read in the dialog's transaction as soon as the id is set, so Description and
    // the journal text show the new speciality.
    if (upper == QLatin1String("SPECIALITYID")) {
        // The speciality's name goes into the journal text.
        m_values.insert(
                QStringLiteral("SPECIALITY"),
                fb::Query::scalar(*m_tran,
                                  QStringLiteral("select SPECIALITY from "
                                                 "GUIDE_SPECIALITY where SPECIALITYID = ?ID"),
                                  {{QStringLiteral("ID"), number}}));
    }
    m_values.insert(upper, number);
}

// The speciality is shown by name (SPECIALITY), not by id; any unset field is blank.
QString TPlanInfo::Description() const
{
    return FormatText(LxTr("Уч. год: %s; Семестр: %s; Специальность: %s; Поток: %s Доп. инфо: %s"),
                      {text(Value(QStringLiteral("EDUYEAR"))),
                       text(Value(QStringLiteral("SEMESTER"))),
                       text(Value(QStringLiteral("SPECIALITY"))),
                       text(Value(QStringLiteral("STREAM"))),
                       text(Value(QStringLiteral("ABOUT")))});
}

// The checks run before the savepoint is opened, so a refused value leaves nothing to undo. A null
// MARKSYSTEM reads as 0 and is refused like any value other than 5 or 12.
qint64 TPlanInfo::Ok()
{
    RequireRight(m_new ? QStringLiteral("actStudyPlansNewPlan")
                       : QStringLiteral("actStudyPlansEditPlan"));
    if (Value(QStringLiteral("EDUYEAR")).isNull())
        throw LxError(LxTr("Не указан учебный год"));
    const QVariant semester = Value(QStringLiteral("SEMESTER"));
    if (semester.isNull() || semester.toInt() < 1 || semester.toInt() > 12)
        throw LxError(LxTr("Семестр должен быть числом от 1 до 12"));
    QStringList columns = Columns;
    if (m_tables.MarkSystem) {
        const int marks = Value(QStringLiteral("MARKSYSTEM")).toInt();
        if (marks != 5 && marks != 12)
            throw LxError(LxTr("Система оценивания: 5 или 12 баллов"));
    } else {
        columns.removeOne(QStringLiteral("MARKSYSTEM"));
    }
    // The savepoint lets a failing journal, insert or update undo only this attempt and keep the
    // dialog's transaction usable for another try.
    fb::Savepoint savepoint(*m_tran, QStringLiteral("PLANINFO_OK"));
    QVariantHash params;
    QStringList names, values, assignments;
    // Three parallel lists from the same columns: for EDUYEAR and SEMESTER they give "EDUYEAR,
    // SEMESTER", "?EDUYEAR, ?SEMESTER" and "EDUYEAR = ?EDUYEAR, SEMESTER = ?SEMESTER".
    for (const QString &column : std::as_const(columns)) {
        params.insert(column, Value(column));
        names << column;
        values << QLatin1Char('?') + column;
        assignments << column + QStringLiteral(" = ?") + column;
    }
    qint64 id = PlanId().toLongLong();
    // A new header is journalled first, then takes its key from SP_GEN_UID and is inserted with
    // that key.
    if (m_new) {
        journal(LxTr("Создание учебного плана."), QStringLiteral("+"));
        id = fb::Query::scalar(*m_tran, QStringLiteral("select ID from SP_GEN_UID")).toLongLong();
        params.insert(QStringLiteral("ID"), id);
        fb::Query::run(*m_tran,
                       QStringLiteral("insert into %1 (%2, %3) values (?ID, %4)")
                               .arg(m_tables.Title,
                                    m_tables.Key,
                                    names.join(QStringLiteral(", ")),
                                    values.join(QStringLiteral(", "))),
                       params);
    } else {
        // The key parameter is the stored one; the extra condition on package kinds makes a header
        // confirmed or packaged meanwhile match no row.
        params.insert(QStringLiteral("ID"), id);
        // A curriculum confirmed meanwhile by another user keeps its header.
        const QString unconfirmed
                = m_tables.Packages ? QStringLiteral(" and ORDERNUM is null and PACKAGEID = 0")
                                    : QString();
        // Zero rows updated means the row is gone or no longer editable; the raise undoes the
        // journal row through the savepoint.
        if (fb::Query::run(*m_tran,
                           QStringLiteral("update %1 set %2 where %3 = ?ID%4")
                                   .arg(m_tables.Title,
                                        assignments.join(QStringLiteral(", ")),
                                        m_tables.Key,
                                        unconfirmed),
                           params)
            == 0)
            throw LxError(LxTr("Учебный план не найден: возможно, его удалил другой пользователь"));
    }
    // committed() comes after the commit so the savepoint no longer acts on it. The key is then
    // kept and m_new cleared, so a second Ok updates instead of inserting again.
    m_tran->commit();
    savepoint.committed();
    m_values.insert(m_tables.Key, id);
    m_new = false;
    return id;
}

// Rolling back also removes the journal row that OpenEdit wrote; an inactive transaction has
// nothing to undo.
void TPlanInfo::Cancel()
{
    if (m_tran->isActive())
        m_tran->rollback();
}

// read, requireEditable and the journal row all go through the temporary instance's own
// transaction, so the list's transaction is not touched.
bool TPlanInfo::DeletePlan(qint64 epTitleId, const TPlanTables &tables)
{
    RequireRight(QStringLiteral("actStudyPlansDeletePlan"));
    TPlanInfo info(tables);
    if (!info.read(epTitleId))
        return false;
    info.requireEditable();
    info.journal(LxTr("Удаление учебного плана."), QStringLiteral("-"));
    const qint64 deleted = fb::Query::run(
            *info.m_tran,
            QStringLiteral("delete from %1 where %2 = ?ID").arg(tables.Title, tables.Key),
            {{QStringLiteral("ID"), epTitleId}});
    // Another user removed it meanwhile: the journal row goes as well.
    if (deleted == 0) {
        // The rollback takes back the journal row as well.
        info.m_tran->rollback();
        return false;
    }
    info.m_tran->commit();
    return true;
}
