#pragma once

#include "plantables.h"
#include "studyplans.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace fb {
class Transaction;
} // namespace fb

// The header of one curriculum as its dialog edits it, in a transaction of its own that ends
// with the dialog: OK writes the header with its journal row and commits, Cancel rolls back (so
// the journal row written when an existing header was opened disappears with it).
//
// Values: EDUYEAR, SEMESTER, MARKSYSTEM (where the kind has it), SPECIALITYID, STREAM, ABOUT.
// A curriculum of a kind with packages (the credit one) can be edited or deleted only while it
// is unconfirmed and of this database.
class TPlanInfo
{
public:
    explicit TPlanInfo(const TPlanTables &tables = TPlanTables::Traditional());
    ~TPlanInfo();

    // A new curriculum: the filter's values that are set are filled in, MARKSYSTEM is 5.
    // Needs "actStudyPlansNewPlan".
    void OpenNew(const TStudyPlans::Filter &filter);
    // An existing one: writes "Редактирование учебного плана. <description>" with "*".
    // Needs "actStudyPlansEditPlan"; LxError when the curriculum no longer exists.
    void OpenEdit(qint64 epTitleId);

    bool IsNew() const { return m_new; }
    QVariant PlanId() const { return m_values.value(m_tables.Key); }
    const TPlanTables &Tables() const { return m_tables; }
    QVariant Value(const QString &column) const { return m_values.value(column.toUpper()); }
    // Takes a value for a column (an empty text is null); a bad value raises LxError.
    void SetValue(const QString &column, const QVariant &value);
    // "Уч. год: ...; Семестр: ...; Специальность: ...; Поток: ... Доп. инфо: ...".
    QString Description() const;

    // Checks and writes the header (a new one with "Создание учебного плана. <description>"
    // and "+", its key from SP_GEN_UID) and commits; returns the key. A failure raises and
    // leaves the dialog's transaction as it was before, the values kept for another try.
    qint64 Ok();
    void Cancel();

    // Deletes a curriculum in a transaction of its own with "Удаление учебного плана.
    // <description>" and "-". False, with nothing written, when it no longer exists.
    static bool DeletePlan(qint64 epTitleId,
                           const TPlanTables &tables = TPlanTables::Traditional());
    // The description of a stored curriculum; empty when it is gone.
    static QString PlanDescription(qint64 planId, const TPlanTables &tables);

private:
    bool read(qint64 epTitleId);
    // LxError for a curriculum of a packages kind that is confirmed or from another database.
    void requireEditable() const;
    void journal(const QString &text, const QString &action);

    TPlanTables m_tables;
    std::unique_ptr<fb::Transaction> m_tran;
    QHash<QString, QVariant> m_values;
    bool m_new = true;
};
