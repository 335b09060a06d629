#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <functional>

class IVelmApplication;

namespace fb {
class Transaction;
} // namespace fb

// The students page and the delivery loop that the curricula's delivery masters share: the
// students selected in the host's register with what they already have, and the delivery to
// every checked one in the master's transaction with a parent journal row and a child row per
// student, committed at the end. A failure at any student undoes the whole delivery (journal
// rows included) and names the student; the students stay as they were for another try.
class TDeliveryStudents
{
public:
    struct Student
    {
        qint64 id = 0;
        QString fio;
        // The student already has what is delivered: unchecked, and cannot be checked.
        bool hasPlan = false;
        bool checked = true;
    };

    // Reads the selection (through SELECTEDIDS of the transaction, so a whole course fits), by
    // name. hasPlan is a select expression over the student S that is not null when he already
    // has what is delivered; params are its parameters.
    void Load(IVelmApplication *application,
              fb::Transaction &transaction,
              const QString &hasPlan,
              const QVariantHash &params);
    const QList<Student> &Students() const { return m_students; }
    void Clear() { m_students.clear(); }
    // False, changing nothing, for a student who already has it.
    bool SetChecked(int row, bool checked);
    int CheckedCount() const;

    // Writes the parent journal row journalText (module moduleName, "*"), calls deliverOne and
    // writes a child row for every checked student, and commits.
    void Deliver(fb::Transaction &transaction,
                 const QString &journalText,
                 const QString &moduleName,
                 const std::function<void(const Student &student)> &deliverOne) const;

private:
    QList<Student> m_students;
};
