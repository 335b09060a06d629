#pragma once

#include "frcustompackage.h"

class QComboBox;
class QLabel;
class TStatTableModel;

// The distribution view: the graduates (FIO, APPOINTMENT) sorted by name, read-only, several
// selectable; the filter "Рабочее место"; the status line "selected : rows".
class TfmPackageRasp : public TfrCustomPackage
{
    Q_OBJECT

public:
    TfmPackageRasp(IVelmApplication *application,
                   TMinStatPackage package,
                   QWidget *parent = nullptr);

    void Rebuild() override;
    QString StatusText() const;
    QComboBox *WorkplaceBox() const { return m_workplace; }

protected:
    QTableView *Grid() const override { return m_grid; }

private:
    TStatTable m_rows;
    QComboBox *m_workplace;
    QTableView *m_grid;
    TStatTableModel *m_model;
    QLabel *m_status;
};
