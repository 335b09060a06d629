/*
 * Distribution page: shows the package's Students table reduced to one workplace in a read-only
 * grid of the FIO and APPOINTMENT columns. Rebuild keeps the workplace combo in step with the
 * package's arms, copies the matching rows into m_rows, sorts them by FIO and hands the model a
 * pointer to m_rows. The status label shows selected rows against listed rows and is refreshed by
 * each rebuild and each selection change.
 */
#include "fmpackagerasp.h"

#include "stattablemodel.h"

#include <lxlib/lxnls.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

TfmPackageRasp::TfmPackageRasp(IVelmApplication *application,
                               TMinStatPackage package,
                               QWidget *parent)
    : TfrCustomPackage(application, std::move(package), parent)
    , m_workplace(new QComboBox(this))
    , m_grid(new QTableView(this))
    , m_model(new TStatTableModel(this))
    , m_status(new QLabel(this))
{
    // FIO gets its own title; any other column shown, that is APPOINTMENT, gets the place title.
    m_model->Title = [](const QString &column) {
        return column == QLatin1String("FIO") ? LxTr("ФИО") : LxTr("Место распределения");
    };
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // Choosing a workplace rebuilds the rows; Rebuild's own refilling of the combo is blocked from
    // re-entering here.
    connect(m_workplace, &QComboBox::currentIndexChanged, this, &TfmPackageRasp::Rebuild);
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_status->setText(StatusText());
    });
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(LxTr("Рабочее место"), this));
    top->addWidget(m_workplace, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);
    // The first Rebuild gives the model its columns before RestoreLayout applies the saved layout.
    Rebuild();
    RestoreLayout();
}

void TfmPackageRasp::Rebuild()
{
    // The combo holds "все" plus one item per arm, e.g. four items for three arms, so it is
    // refilled only when that count differs.
    if (m_workplace->count() != m_package.Arms().size() + 1) {
        // Keeps currentIndexChanged from calling Rebuild again while the items are cleared and
        // added.
        const QSignalBlocker blocker(m_workplace);
        const QString current = m_workplace->currentData().toString();
        m_workplace->clear();
        m_workplace->addItem(LxTr("все"), QStringLiteral("0"));
        for (const TPackageArm &arm : m_package.Arms())
            m_workplace->addItem(arm.name.isEmpty() ? arm.dbCode : arm.name, arm.dbCode);
        // The previous workplace code is kept if still present; otherwise findData gives -1 and
        // "все" at index 0 is chosen.
        m_workplace->setCurrentIndex(std::max(0, m_workplace->findData(current)));
    }
    const TStatTable &students = m_package.Students();
    const QString code = m_workplace->currentData().toString();
    QList<int> rows;
    // An empty code, "0" or a table without a DBCODE column lists every student.
    if (code.isEmpty() || code == QLatin1String("0")
        || students.ColumnIndex(QStringLiteral("DBCODE")) < 0) {
        for (int r = 0; r < students.RowCount(); ++r)
            rows << r;
    } else {
        rows = students.FilterRows({{QStringLiteral("DBCODE"), code}});
    }
    // A fresh table with the same columns, so the model still gets FIO and APPOINTMENT when no
    // student matches.
    m_rows = TStatTable();
    m_rows.SetColumns(students.Columns());
    if (!rows.isEmpty()) {
        m_rows.AppendRowsFrom(students, rows);
        if (m_rows.ColumnIndex(QStringLiteral("FIO")) >= 0)
            m_rows.SortBy(QStringLiteral("FIO"));
    }
    m_model->SetTable(&m_rows, {QStringLiteral("FIO"), QStringLiteral("APPOINTMENT")});
    // A new table gives the header its default widths back; the names need more.
    if (m_grid->columnWidth(0) < 200)
        m_grid->setColumnWidth(0, 320);
    m_status->setText(StatusText());
}

QString TfmPackageRasp::StatusText() const
{
    const int selected
            = m_grid->selectionModel() ? int(m_grid->selectionModel()->selectedRows().size()) : 0;
    return QStringLiteral("%1 : %2").arg(selected).arg(m_rows.RowCount());
}
