#pragma once

#include "periods.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;

// "Новый пакет": the period of a statistics package, chosen from the ministry's periods of
// periods.xml or typed, and whether only new admission and graduation count. "ОК" needs a start
// not after the end; dates that are no ministry period are confirmed. The last dates are kept.
class TfmPeriod : public QDialog
{
    Q_OBJECT

public:
    TfmPeriod(const TPeriods &periods, QWidget *parent = nullptr);

    QDate D1() const;
    QDate D2() const;
    bool OnlyNew() const;
    QDateEdit *FromEdit() const { return m_from; }
    QDateEdit *ToEdit() const { return m_to; }
    QListWidget *PeriodList() const { return m_list; }
    QPushButton *OkButton() const { return m_ok; }

    // The periods file of the options folder; its faulty entries are shown once and left out.
    static TPeriods LoadPeriods();

    void accept() override;

private:
    void updateOk();

    TPeriods m_periods;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QListWidget *m_list;
    QCheckBox *m_onlyNew;
    QPushButton *m_ok;
};
