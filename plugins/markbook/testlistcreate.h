#pragma once

#include "testlistcreatebase.h"

#include <QList>
#include <QString>
#include <QVariant>

// The exam sheet wizard without its widgets: the parameters with their stored values, the
// preparation of the sheets for lines of one student's plan, and their creation.
class TTestListCreate : public TTestListCreateBase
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

protected:
    // Every prepared sheet with students gets a header; its checked students are bound to it.
    QStringList createSheets(fb::Transaction &tran,
                             const std::function<void(int)> &progress) override;

private:
    QVariant m_studentId;
    int m_planId = 0;
};
