#pragma once

#include "frcustompackage.h"
#include "statsummary.h"

#include <QHash>

class QComboBox;
class QPushButton;
class TGridFooter;
class TStatTableModel;

// The statistics view: the five filters, the summary by speciality with its column sums in the
// footer, "Печать" (the report plug-in "Reports") and "Экспорт в Excel". The summary is edited
// in place while each of its rows is one package row.
class TfmPackageStat : public TfrCustomPackage
{
    Q_OBJECT

public:
    TfmPackageStat(IVelmApplication *application,
                   TMinStatPackage package,
                   QWidget *parent = nullptr);

    void Rebuild() override;
    TStatFilter Filter() const;
    const TStatSummary &Summary() const { return m_summary; }
    TStatTableModel *Model() const { return m_model; }
    QComboBox *FilterBox(int index) const { return m_filters.at(index); }
    QString FooterText(int column) const;
    // The texts of the filters as shown, "Форма обучения: все" and so on.
    QStringList FilterTexts() const;

    void Print();
    void ExportToExcel(const QString &fileName);

protected:
    QTableView *Grid() const override { return m_grid; }

private:
    void fillWorkplaces();
    QStringList shownColumns() const;
    QString title(const QString &column) const;

    TStatSummary m_summary;
    QList<QComboBox *> m_filters; // form, financing, citizens, department, workplace
    QTableView *m_grid;
    TStatTableModel *m_model;
    TGridFooter *m_footer;
    QHash<QString, QString> m_titles;
    QHash<QString, QString> m_departments;
};
