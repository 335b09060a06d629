#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The plan dialog's record without its widgets: one plan of one student, added or edited in
// the record card's transaction. OK (Accept) writes it; a refusal of the database (a second
// plan of the same semester) is raised with the record still being edited and nothing
// written, so the dialog can stay open.
class TPlan
{
public:
    explicit TPlan(fb::Transaction &transaction);
    ~TPlan();

    // A new plan of the student (5-point scale).
    void Add(const QVariant &studentId);
    // The student's plan PLANID.
    void Edit(int planId, const QVariant &studentId);
    bool Adding() const { return m_adding; }

    // The years offered: GUIDE_EDUYEAR by year, as (EDUYEAR, EDUYEARSTR).
    QList<std::pair<int, QString>> Years() const;

    QVariant Value(const QString &field) const;
    // SEMESTER (1 to 12), EDUYEAR (an offered year) and MARKSYSTEM (5 or 12); anything else
    // raises LxError and changes nothing.
    void SetValue(const QString &field, const QVariant &value);

    // Checks the required values and writes the plan; returns its key EDUYEAR * 100 +
    // SEMESTER. Raises LxError (the record stays being edited) when a value is missing or the
    // database refuses the plan.
    int Accept();
    // Drops what was typed.
    void Reject();

    fb::DataSet &DataSet() const { return *m_plan; }

private:
    void open(int planId, const QVariant &studentId);

    fb::Transaction &m_transaction;
    std::unique_ptr<fb::DataSet> m_plan;
    bool m_adding = false;
};
