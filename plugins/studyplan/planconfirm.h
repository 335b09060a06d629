#pragma once

#include "plantables.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>

namespace fb {
class Transaction;
} // namespace fb

// The confirmation of one curriculum by an order, in a transaction of its own that ends with
// the dialog: the order's number and date are written together, and the database records who
// confirmed it. A confirmed curriculum cannot be confirmed again, nor one that came from another
// database (kinds with packages).
class TPlanConfirm
{
public:
    explicit TPlanConfirm(const TPlanTables &tables = TPlanTables::Traditional());
    ~TPlanConfirm();

    // Needs "actStudyPlansConfirmPlan"; LxError when the curriculum is gone or confirmed.
    void Open(qint64 epTitleId);

    QString OrderNum() const { return m_orderNum; }
    QDate OrderDate() const { return m_orderDate; }
    void SetOrderNum(const QString &number);
    void SetOrderDate(const QDate &date);
    bool Edited() const { return m_edited; }

    // With an edit: both values are required; writes them and commits. Without an edit it
    // writes nothing. LxError on failure, with the values kept.
    void Ok();
    void Cancel();

private:
    TPlanTables m_tables;
    std::unique_ptr<fb::Transaction> m_tran;
    qint64 m_id = 0;
    QString m_orderNum;
    QDate m_orderDate;
    bool m_edited = false;
};
