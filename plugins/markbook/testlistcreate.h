#pragma once

#include "testlistparams.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The exam sheet wizard without its widgets: the parameters with their stored values, the
// preparation of the sheets for lines of one student's plan, and their creation.
//
// Creation runs in the data module's shared transaction and commits once; a failure at any
// sheet rolls the whole run back. Sheets once created cannot be created again from the same
// preparation.
class TTestListCreate : public TTestListParams
{
public:
    TTestListCreate();

    // Prepares the sheets for the lines numOrders of the student's plan planId, in that order.
    // selectedStudents is the host's selection ("1,2,3"), used by the two selection choices.
    // Raises LxError ("Не найдена дисциплина." for a line without its heading); the sheets of
    // a failed preparation are cleared.
    void Prepare(const QVariant &studentId,
                 int planId,
                 const QList<int> &numOrders,
                 const QString &selectedStudents = {});
    // Parses the card's list of line numbers ("3,5"); LxError for anything else.
    static QList<int> ParseNumOrders(const QString &text);

    TTestListSet &Sheets() { return m_sheets; }
    const TTestListSet &Sheets() const { return m_sheets; }

    // Creates the prepared sheets (needs "actMarkBookAddTestList"): headers, bindings and
    // journal rows, one commit. progress is told each sheet's position. Afterwards AutoNum.N is
    // the next free number. Raises with nothing written when any part fails.
    void Create(const std::function<void(int)> &progress = {});
    bool Created() const { return m_created; }
    // The created sheets' keys joined with ", ", for printing.
    QString TestListIds() const { return m_ids.join(QStringLiteral(", ")); }

private:
    TTestListSet m_sheets;
    QVariant m_studentId;
    int m_planId = 0;
    int m_nextN = 1;
    bool m_prepared = false;
    bool m_created = false;
    QStringList m_ids;
};
