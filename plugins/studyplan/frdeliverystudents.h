#pragma once

#include "deliverystudents.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTableWidget;

// The students page of the delivery masters: row number, check box and name of every student
// of TDeliveryStudents, those who already have what is delivered grey and locked, and under
// them how many are checked.
class TfrDeliveryStudents : public QWidget
{
    Q_OBJECT

public:
    // lockedHint: the hint of a locked student; lockedSummary: "… : %1" for their number.
    TfrDeliveryStudents(const QString &lockedHint,
                        const QString &lockedSummary,
                        QWidget *parent = nullptr);

    // Shows the students; a check the user changes goes to setChecked (false: refused).
    void Show(const TDeliveryStudents &students,
              const std::function<bool(int row, bool checked)> &setChecked);
    QTableWidget *Grid() const { return m_grid; }
    QLabel *Summary() const { return m_summary; }

private:
    void showSummary();

    const TDeliveryStudents *m_students = nullptr;
    std::function<bool(int, bool)> m_setChecked;
    QString m_lockedHint;
    QString m_lockedSummary;
    QTableWidget *m_grid = nullptr;
    QLabel *m_summary = nullptr;
    bool m_filling = false;
};
