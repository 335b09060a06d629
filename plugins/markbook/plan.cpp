/*
 * Keeps one STUDENTPLAN record in a dataset bound to the caller's transaction, with its select,
 * insert and update statements set once in the constructor. Add or Edit must come before SetValue
 * or Accept: each reopens the dataset by student and plan key, then puts it into insert or edit
 * state. SetValue checks each value before writing it to the record. Accept checks the required
 * fields, fills defaults and posts inside a savepoint, turning a database refusal into an LxError.
 * Reject cancels whatever was typed.
 */
#include "plan.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/dbrefusal.h>

namespace {

const QString PlanSelect = QStringLiteral(
        "SELECT SP.STUDENTID, SP.PLANID, SP.EDUYEAR, SP.SEMESTER, SP.MARKSYSTEM FROM STUDENTPLAN "
        "SP WHERE SP.STUDENTID = ?STUDENTID and SP.PLANID = ?PLANID");
// The chosen scale goes in with the plan; the database makes the key.
const QString PlanInsert = QStringLiteral(
        "INSERT INTO STUDENTPLAN(STUDENTID, EDUYEAR, SEMESTER, MARKSYSTEM) VALUES(?STUDENTID, "
        "?EDUYEAR, ?SEMESTER, ?MARKSYSTEM)");
// The row is located by the OLD_ key values while the new EDUYEAR, SEMESTER and MARKSYSTEM are
// written.
const QString PlanUpdate = QStringLiteral(
        "UPDATE STUDENTPLAN SET EDUYEAR = ?EDUYEAR, SEMESTER = ?SEMESTER, MARKSYSTEM = "
        "?MARKSYSTEM WHERE STUDENTID = ?OLD_STUDENTID and PLANID = ?OLD_PLANID");

} // namespace

TPlan::TPlan(fb::Transaction &transaction)
    : m_transaction(transaction)
    , m_plan(std::make_unique<fb::DataSet>(transaction))
{
    m_plan->setSelectSql(PlanSelect);
    m_plan->setInsertSql(PlanInsert);
    m_plan->setUpdateSql(PlanUpdate);
    m_plan->setRefreshAfterPost(false);
}

TPlan::~TPlan() = default;

void TPlan::open(int planId, const QVariant &studentId)
{
    // The dataset is closed before its parameters change, so open() reruns the select with the new
    // keys.
    m_plan->close();
    m_plan->setParam(QStringLiteral("STUDENTID"), studentId);
    m_plan->setParam(QStringLiteral("PLANID"), planId);
    // The transaction is started if needed before the dataset reads in it.
    m_transaction.ensureStarted();
    m_plan->open();
}

void TPlan::Add(const QVariant &studentId)
{
    // Without a student the plan cannot be written, so Add refuses before touching the dataset.
    if (studentId.isNull())
        throw LxError(LxTr("Не выбран студент"));
    open(0, studentId);
    m_plan->append();
    // SetValue can later switch the new plan to 12.
    m_plan->setFieldValue(QStringLiteral("MARKSYSTEM"), 5);
    m_adding = true;
}

void TPlan::Edit(int planId, const QVariant &studentId)
{
    open(planId, studentId);
    // An unknown plan raises before edit(), which leaves the dataset open but not being edited.
    // Accept would then return 0.
    if (m_plan->isEmpty())
        throw LxError(LxTr("План не найден"));
    m_plan->edit();
    m_adding = false;
}

QList<std::pair<int, QString>> TPlan::Years() const
{
    QList<std::pair<int, QString>> years;
    fb::Query query(
            m_transaction,
            QStringLiteral("SELECT EDUYEAR, EDUYEARSTR FROM GUIDE_EDUYEAR ORDER BY EDUYEAR"));
    query.execute();
    while (query.next())
        years.append({query.value(0).toInt(), query.value(1).toString()});
    return years;
}

QVariant TPlan::Value(const QString &field) const
{
    return m_plan->isOpen() ? m_plan->fieldValue(field) : QVariant();
}

void TPlan::SetValue(const QString &field, const QVariant &value)
{
    const QString name = field.toUpper();
    bool ok = true;
    const int number = value.toInt(&ok);
    // A null or blank value clears the field before any range check, so "  " for SEMESTER stores
    // null. Accept then refuses it as missing.
    if (value.isNull() || value.toString().trimmed().isEmpty()) {
        m_plan->setFieldValue(name, QVariant());
        return;
    }
    if (name == QLatin1String("SEMESTER")) {
        if (!ok || number < 1 || number > 12)
            throw LxError(LxTr("Семестр должен быть от 1 до 12"));
    } else if (name == QLatin1String("MARKSYSTEM")) {
        if (!ok || (number != 5 && number != 12))
            throw LxError(LxTr("Система оценивания: 5 или 12 баллов"));
    } else if (name == QLatin1String("EDUYEAR")) {
        bool known = false;
        // The value must equal one of the EDUYEAR numbers; a non-number never matches. Each call
        // runs the Years query again.
        for (const auto &[year, text] : Years())
            known = known || (ok && year == number);
        if (!known)
            throw LxError(FormatText(LxTr("Неизвестный учебный год: %s"), {value.toString()}));
    } else {
        throw LxError(FormatText(LxTr("Поле %s не найдено"), {field}));
    }
    // The parsed integer, not the original variant, is stored, so "7" typed as text goes in as 7.
    m_plan->setFieldValue(name, number);
}

int TPlan::Accept()
{
    // Outside insert or edit state there is nothing to write, and 0 tells the caller no plan was
    // posted.
    if (m_plan->state() != fb::DataSet::State::Edit
        && m_plan->state() != fb::DataSet::State::Insert)
        return 0;
    if (Value(QStringLiteral("SEMESTER")).isNull())
        throw LxError(LxTr("Не указан семестр"));
    if (Value(QStringLiteral("EDUYEAR")).isNull())
        throw LxError(LxTr("Не указан учебный год"));
    // STUDENTID is copied from the open parameter because SetValue accepts only three fields and
    // never sets it.
    m_plan->setFieldValue(QStringLiteral("STUDENTID"), m_plan->param(QStringLiteral("STUDENTID")));
    // A scale cleared through SetValue falls back to 5 here.
    if (Value(QStringLiteral("MARKSYSTEM")).isNull())
        m_plan->setFieldValue(QStringLiteral("MARKSYSTEM"), 5);
    // A refused plan leaves nothing in the card's transaction, the record stays as typed.
    fb::Savepoint savepoint(m_transaction, QStringLiteral("MARKBOOK_PLAN"));
    try {
        m_plan->post();
    } catch (const fb::Error &error) {
        // The database's refusal names the semester: that text is the message, without the
        // exception's name, the trigger and the statement around it.
        const QString text = DatabaseRefusal(error);
        if (text.isEmpty())
            throw;
        throw LxError(text);
    }
    // This release is reached only after a successful post; on any exception the savepoint is left
    // unreleased.
    savepoint.release();
    // For example, EDUYEAR 15 and SEMESTER 3 give 1503. Because SEMESTER stays within 1 to 12, it
    // fits in the last two digits and different semesters of one year never collide.
    return Value(QStringLiteral("EDUYEAR")).toInt() * 100
           + Value(QStringLiteral("SEMESTER")).toInt();
}

void TPlan::Reject()
{
    // On a dataset that was never opened, Reject does nothing.
    if (m_plan->isOpen())
        m_plan->cancel();
}
