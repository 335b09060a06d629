/*
 * Statistics page of a package: five filter combos drive TStatSummary::Build over the package
 * data, and the summary table is shown in a grid with a totals footer. The columns come from
 * shownColumns, and titles come from expfields.xml when it can be read, else the column name
 * itself. Edits to count columns go through the summary into the package data and mark the package
 * changed. Print saves the summary table to a temporary XML file and passes it to the Reports
 * plugin, and the export writes a workbook through TStatExport; both, like Rebuild, call postEdit
 * first.
 */
#include "fmpackagestat.h"

#include "minstatsettings.h"
#include "statexport.h"
#include "stattablemodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/gridfooter.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>
#include <velmlib/velmutils.h>
#include <velmplugin/callplugin.h>
#include <velmtypelib/ivelmapplication.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Indices into m_filters; the constructor appends the combos in this same order.
enum Filter { Form, Basis, Citizens, Department, Workplace };

// In the order of Filter.
const char *const kFilterCaptions[] = {LxTrNoop("Форма обучения"),
                                       LxTrNoop("Форма финансирования"),
                                       LxTrNoop("Граждане"),
                                       LxTrNoop("Подразделение"),
                                       LxTrNoop("Рабочее место")};

// Editable so a value can be typed; NoInsert keeps typed text from ever becoming a new item.
QComboBox *filterBox(QWidget *parent, const QList<std::pair<QString, QVariant>> &items)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const auto &[text, key] : items)
        box->addItem(text, key);
    return box;
}

} // namespace

TfmPackageStat::TfmPackageStat(IVelmApplication *application,
                               TMinStatPackage package,
                               QWidget *parent)
    : TfrCustomPackage(application, std::move(package), parent)
    , m_grid(new QTableView(this))
    , m_model(new TStatTableModel(this))
{
    const QString all = LxTr("все");
    // Puts "все" with code "0" at index 0, then one item per code with its caption as the text.
    const auto withAll = [&all](const TStatCodeNames &names) {
        QList<std::pair<QString, QVariant>> items{{all, QStringLiteral("0")}};
        for (const auto &[code, caption] : names)
            items.append({caption, code});
        return items;
    };
    m_filters << filterBox(this, withAll(TStatExport::EduFormNames()));
    m_filters << filterBox(this, withAll(TStatExport::EduBasisNames()));
    m_filters << filterBox(this, withAll(TStatExport::CountryTypeNames()));
    QList<std::pair<QString, QVariant>> departments;
    // Departments come from GUIDE_DEPARTMENT rows with USE = 1; the union adds a first row with id
    // 0 for the "все" entry. Without a connection only that entry exists.
    if (DM && DM->DB() && DM->DB()->isConnected()) {
        DM->Tran()->ensureStarted();
        fb::Query query(
                *DM->Tran(),
                // NOTR: SQL; the first row's name is shown as LxTr("все")
                QStringLiteral("select cast(0 as smallint) as DEPARTMENTID, cast('усі' as "
                               "varchar(100)) as DEPARTMENT from RDB$DATABASE union all SELECT "
                               "GDP.DEPARTMENTID, GDP.DEPARTMENT FROM GUIDE_DEPARTMENT GDP where "
                               "GDP.USE = 1"));
        query.execute();
        while (query.next()) {
            const int id = query.value(0).toInt();
            // Row 0's name from the query is replaced by the translated "все".
            const QString name = id == 0 ? all : query.value(1).toString();
            departments.append({name, id});
            // m_departments maps a department id as text to its name, for the export; the id-0 row
            // is left out.
            if (id != 0)
                m_departments.insert(QString::number(id), name);
        }
    } else {
        departments.append({all, 0});
    }
    m_filters << filterBox(this, departments);
    // The workplace combo starts empty; fillWorkplaces fills it from the package's arms.
    m_filters << filterBox(this, {});
    fillWorkplaces();

    // Titles are keyed by the upper-cased field name; a missing file leaves the raw column names,
    // and a read error shows a warning and keeps whatever titles were inserted before it.
    const QString expfields
            = GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("expfields.xml"));
    if (QFile::exists(expfields)) {
        try {
            const TLxFields fields(expfields);
            for (int i = 0; i < fields.Count(); ++i)
                m_titles.insert(fields.Field(i).GetName().toUpper(),
                                fields.Field(i).GetGridCaption());
        } catch (const LxError &error) {
            MsgWarning(error.message());
        }
    }

    auto *filters = new QGridLayout;
    // Labels go in row 0 and combos in row 1 of the same column; kFilterCaptions is indexed by the
    // same i, so both must follow the Filter order.
    for (int i = 0; i < m_filters.size(); ++i) {
        filters->addWidget(new QLabel(LxTr(kFilterCaptions[i]), this), 0, i);
        filters->addWidget(m_filters[i], 1, i);
        m_filters[i]->setMinimumContentsLength(10);
        connect(m_filters[i], &QComboBox::currentIndexChanged, this, &TfmPackageStat::Rebuild);
        QComboBox *box = m_filters[i];
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [box] {
            // Text that is no entry of the list means "все".
            if (box->findText(box->currentText()) < 0
                || box->currentText() != box->itemText(box->currentIndex())) {
                // E.g. typed text matching no item selects index 0, "все", and restores its text;
                // text equal to another item's selects that item.
                const int found = box->findText(box->currentText());
                box->setCurrentIndex(found < 0 ? 0 : found);
                box->setEditText(box->itemText(box->currentIndex()));
            }
        });
    }
    auto *print = new QPushButton(LxTr("Печать"), this);
    auto *excel = new QPushButton(LxTr("Экспорт в Excel"), this);
    connect(print, &QPushButton::clicked, this, [this] {
        try {
            Print();
        } catch (const std::exception &error) {
            MsgError(ErrorMessage(error));
        }
    });
    connect(excel, &QPushButton::clicked, this, [this] {
        // Beside the package, else where packages were last looked for.
        QString dir = QFileInfo(m_package.FileName()).absolutePath();
        // A package with no file name yet uses the browser's last folder, else home.
        if (m_package.FileName().isEmpty())
            dir = TMinStatSettings::Read(
                    QStringLiteral("TfmBrowser"), QStringLiteral("Dir"), QDir::homePath());
        const QString file
                = QFileDialog::getSaveFileName(this,
                                               LxTr("Экспорт в Excel"),
                                               QDir(dir).filePath(QStringLiteral("MinStat.xlsx")),
                                               LxTr("Книги Excel (*.xlsx)"));
        // An empty name means the save dialog was cancelled.
        if (file.isEmpty())
            return;
        try {
            ExportToExcel(file);
        } catch (const std::exception &error) {
            MsgError(ErrorMessage(error));
        }
    });
    auto *buttons = new QHBoxLayout;
    buttons->addLayout(filters, 1);
    buttons->addWidget(print, 0, Qt::AlignBottom);
    buttons->addWidget(excel, 0, Qt::AlignBottom);

    m_model->Title = [this](const QString &column) { return title(column); };
    // A cell can be edited only when the summary allows edits and its column is one of the data's
    // count columns, compared ignoring case.
    m_model->Editable = [this](const QString &column) {
        return m_summary.Editable()
               && TStatSummary::CountColumns(m_package.Data())
                          .contains(column, Qt::CaseInsensitive);
    };
    // The value goes into the package data through the summary row; the package is marked changed
    // and the footer repaints its totals.
    m_model->Edit = [this](int row, const QString &column, const QVariant &value) {
        m_summary.SetValue(m_package.Data(), row, column, value);
        m_package.SetChanged(true);
        m_footer->update();
        changed();
    };
    m_model->ShowError = [](const QString &message) { MsgError(message); };
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    // The footer asks FooterText for each grid column.
    m_footer = new TGridFooter(m_grid, this);
    m_footer->Text = [this](int column) { return FooterText(column); };

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    // The count columns as wide as the widest of their titles, in whatever language.
    int widest = 0;
    // mid(1) skips SPECIALITY, whose width Rebuild sets; the widest title plus 16 pixels becomes
    // the default width of every other column.
    for (const QString &column : shownColumns().mid(1))
        widest = qMax(widest, m_grid->fontMetrics().horizontalAdvance(title(column)));
    m_grid->horizontalHeader()->setDefaultSectionSize(widest + 16);
    Rebuild();
    RestoreLayout();
}

void TfmPackageStat::fillWorkplaces()
{
    // Keeps the chosen workplace code across the refill and blocks signals so the refill does not
    // trigger Rebuild, which calls this function.
    QComboBox *box = m_filters[Workplace];
    const QString current = box->currentData().toString();
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(LxTr("все"), QStringLiteral("0"));
    for (const TPackageArm &arm : m_package.Arms())
        box->addItem(arm.name.isEmpty() ? arm.dbCode : arm.name, arm.dbCode);
    const int index = box->findData(current);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

TStatFilter TfmPackageStat::Filter() const
{
    TStatFilter filter;
    filter.eduForm = m_filters[Form]->currentData().toString();
    filter.eduBasis = m_filters[Basis]->currentData().toString();
    filter.countryType = m_filters[Citizens]->currentData().toString();
    // The department filter is an integer id; the other filters pass their codes as text.
    filter.departmentId = m_filters[Department]->currentData().toInt();
    filter.dbCode = m_filters[Workplace]->currentData().toString();
    return filter;
}

QStringList TfmPackageStat::shownColumns() const
{
    // Fixed order: SPECIALITY, CS1 to CS6 and CSALL, the same for CIN and COUT, then CSW1 to CSW6,
    // 28 columns in all.
    QStringList columns{QStringLiteral("SPECIALITY")};
    for (const char *group : {"CS", "CIN", "COUT"}) {
        for (int course = 1; course <= 6; ++course)
            columns << QLatin1String(group) + QString::number(course);
        columns << QLatin1String(group) + QStringLiteral("ALL");
    }
    for (int course = 1; course <= 6; ++course)
        columns << QStringLiteral("CSW%1").arg(course);
    // Further counts a package brings.
    for (const QString &count : TStatSummary::CountColumns(m_package.Data())) {
        // Extra count columns are appended once, ignoring case, so a column named "cs1" does not
        // duplicate CS1.
        if (!columns.contains(count, Qt::CaseInsensitive))
            columns << count;
    }
    return columns;
}

QString TfmPackageStat::title(const QString &column) const
{
    // The lookup ignores case and falls back to the raw column name.
    return m_titles.value(column.toUpper(), column);
}

void TfmPackageStat::Rebuild()
{
    postEdit();
    // Same count check as the distribution page: "все" plus one item per arm.
    if (m_filters[Workplace]->count() != m_package.Arms().size() + 1)
        fillWorkplaces();
    m_summary.Build(m_package.Data(), Filter());
    m_model->SetTable(&m_summary.Table(), shownColumns());
    // Only a narrow first column is widened, so a width the user set above 200 stays.
    if (m_grid->columnWidth(0) < 200)
        m_grid->setColumnWidth(0, 280);
    m_footer->update();
}

QString TfmPackageStat::FooterText(int column) const
{
    const QString name = m_model->ColumnName(column);
    const int index = m_summary.Table().ColumnIndex(name);
    // Columns that are unknown or not Integer show no total; column 0 then shows "Итого". Totals
    // are indexed by the summary table's column, not the grid's.
    if (index < 0 || m_summary.Table().Columns().at(index).kind != TXMLFieldDef::Integer)
        return column == 0 ? LxTr("Итого") : QString();
    return QString::number(m_summary.Totals().value(index));
}

QStringList TfmPackageStat::FilterTexts() const
{
    QStringList texts;
    // One "caption: shown text" line per filter, in the Filter order, for the export.
    for (int i = 0; i < m_filters.size(); ++i)
        texts << LxTr(kFilterCaptions[i]) + QStringLiteral(": ") + m_filters[i]->currentText();
    return texts;
}

void TfmPackageStat::ExportToExcel(const QString &fileName)
{
    postEdit();
    // Starts from the export defaults and adds this page's department names, titles and filter
    // texts.
    TStatExport e = TStatExport::Defaults();
    e.departments = m_departments;
    e.titles = m_titles;
    e.filterTexts = FilterTexts();
    e.Write(fileName, m_package.Data(), m_summary, shownColumns());
}

void TfmPackageStat::Print()
{
    postEdit();
    // The fallback appends '/' so that the data file name can be joined by plain concatenation.
    const QString dir = m_application ? m_application->TempDir() : QDir::tempPath() + u'/';
    const QString dataFile = dir + QStringLiteral("data.xml");
    // The report receives the filtered summary table, not the raw package data, with the dates
    // formatted as dd.MM.yyyy.
    m_summary.Table().Save(dataFile);
    CallPlugin(QStringLiteral("Reports"),
               {{QStringLiteral("ReportFile"),
                 // NOTR: the report's file name in the reports folder
                 QStringLiteral("Движение велмора (МИН).xrp")},
                {QStringLiteral("DataFile"), dataFile},
                {QStringLiteral("FromDate"), m_package.D1().toString(QStringLiteral("dd.MM.yyyy"))},
                {QStringLiteral("ToDate"), m_package.D2().toString(QStringLiteral("dd.MM.yyyy"))},
                {QStringLiteral("EduForm"), m_filters[Form]->currentText()},
                {QStringLiteral("EduBasis"), m_filters[Basis]->currentText()},
                {QStringLiteral("CountryType"), m_filters[Citizens]->currentText()},
                {QStringLiteral("Department"), m_filters[Department]->currentText()}},
               m_application);
}
