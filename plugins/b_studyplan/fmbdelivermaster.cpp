/*
 * Builds the dialog face of the delivery wizard: a stacked widget with four pages (parameters,
 * curricula list, discipline tree, students). The current page, the button states and the data all
 * come from the TBDeliverMaster member; the dialog only copies widget values into it and shows
 * what it returns. Next and back move through the master, and showPage then rebuilds the visible
 * page from the master's state and refreshes the buttons. Master calls that may throw go through
 * run, which logs and shows the error and still updates the buttons. Finishing closes only when
 * Deliver returned without throwing, and both finish and cancel remember the chosen year when the
 * parameters were editable.
 */
#include "fmbdelivermaster.h"

#include <frdeliverystudents.h>

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmfb/dataset.h>
#include <velmfb/datasettreemodel.h>
#include <velmlib/velmutils.h>

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// NOTR: the elective discipline type as GUIDE_DISCIPLINETYPE keys it
const QString ElectiveType = QStringLiteral("Е");

// Settings section where the chosen academic year is kept between runs; Prepare reads it and
// saveYear writes it.
const QString SettingsSection = QStringLiteral("TfmBDeliverMaster");

} // namespace

TfmBDeliverMaster::TfmBDeliverMaster(IVelmApplication *application,
                                     TVariantEntries *entries,
                                     QWidget *parent)
    : QDialog(parent)
    , m_master(application, entries)
{
    setObjectName(QStringLiteral("fmBDeliverMaster"));
    setWindowTitle(LxTr("Мастер разнесения планов"));
    // The message hooks are public members, so a caller can replace them; run and finish test them
    // before calling, so clearing a hook silences that kind of message.
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    ShowInformation = [](const QString &message) { MsgInformationAnywhere(message); };
    // The master asks its questions through this hook instead of showing a dialog itself.
    m_master.Confirm = [](const QString &text) { return MsgConfirmation(text); };
    auto *layout = new QVBoxLayout(this);
    // The year and semester being delivered stay in sight past the first page.
    m_about = new QLabel(this);
    m_about->setWordWrap(true);
    layout->addWidget(m_about);
    m_pages = new QStackedWidget(this);

    auto *first = new QWidget(m_pages);
    auto *firstLayout = new QVBoxLayout(first);
    auto *how = new QGroupBox(LxTr(" Разносить дисциплины "), first);
    auto *howLayout = new QVBoxLayout(how);
    m_byPlan = new QRadioButton(LxTr("На основании учебного плана"), how);
    m_byUser = new QRadioButton(LxTr("Выбранные пользователем"), how);
    m_byPlan->setChecked(true);
    howLayout->addWidget(m_byPlan);
    howLayout->addWidget(m_byUser);
    firstLayout->addWidget(how);
    auto *params = new QGroupBox(LxTr(" Параметры "), first);
    auto *paramsLayout = new QFormLayout(params);
    m_year = new QComboBox(params);
    m_semester = new QComboBox(params);
    // The empty first item carries no data, so takeParams passes semester 0 to the master until
    // the user picks one.
    m_semester->addItem(QString());
    // Items 1 to 12 carry their number as data, and takeParams hands that number to the master.
    for (int semester = 1; semester <= 12; ++semester)
        m_semester->addItem(QString::number(semester), semester);
    paramsLayout->addRow(LxTr("Учебный год"), m_year);
    paramsLayout->addRow(LxTr("Семестр"), m_semester);
    firstLayout->addWidget(params);
    firstLayout->addStretch(1);
    m_pages->addWidget(first);

    auto *second = new QWidget(m_pages);
    auto *secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(new QLabel(LxTr("Выберите учебный план"), second));
    m_plans = new QListWidget(second);
    secondLayout->addWidget(m_plans, 1);
    m_pages->addWidget(second);

    auto *third = new QWidget(m_pages);
    auto *thirdLayout = new QVBoxLayout(third);
    m_tree = new QTreeView(third);
    m_tree->setObjectName(QStringLiteral("tlDisciplines"));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree shows the master's own model, so whenever the master resets it, this page redraws.
    fb::DataSetTreeModel &model = m_master.TreeModel();
    // Only the hours column is bound to a field by name; the first two have no field and get their
    // text from the display function below.
    model.setColumns({{QString(), LxTr("Дисциплина/модуль")},
                      {QString(), LxTr("Кредиты")},
                      {QStringLiteral("HOURS_ALL"), LxTr("Часы")}});
    // Column 0 is red for rows whose DISCIPLINETYPE equals ElectiveType. Its text is "title
    // (type)" when ITEMTYPE is D and "number. title" otherwise. Column 1 shows CREDITS with two
    // decimals, so 3 becomes 3.00, and column 2 returns nothing from this function.
    model.setDisplayFunction([](const fb::DataSet &ds, int row, int column, int role) -> QVariant {
        if (role == Qt::ForegroundRole && column == 0
            && ds.value(row, "DISCIPLINETYPE").toString() == ElectiveType)
            return QColor(Qt::red);
        if (role != Qt::DisplayRole)
            return {};
        if (column == 0)
            return ds.value(row, "ITEMTYPE").toString() == QLatin1String("D")
                           ? FormatText(QStringLiteral("%s (%s)"),
                                        {ds.value(row, "DMTITLE").toString(),
                                         ds.value(row, "DISCIPLINETYPE").toString()})
                           : FormatText(QStringLiteral("%s. %s"),
                                        {ds.value(row, "ITEMNUM").toString(),
                                         ds.value(row, "DMTITLE").toString()});
        if (column == 1)
            return QString::number(ds.value(row, "CREDITS").toDouble(), 'f', 2);
        return {};
    });
    m_tree->setModel(&model);
    // The first column is made about 60 average characters wide so that long titles fit.
    m_tree->setColumnWidth(0, fontMetrics().averageCharWidth() * 60);
    // A reset collapses the tree, so every reset of the model expands it again.
    connect(&model, &QAbstractItemModel::modelReset, m_tree, &QTreeView::expandAll);
    thirdLayout->addWidget(m_tree, 1);
    auto *add = new QPushButton(LxTr("Добавить дисциплину"), third);
    add->setAutoDefault(false);
    thirdLayout->addWidget(add, 0, Qt::AlignLeft);
    // Adding a discipline goes through run, so an error becomes a message and the buttons are
    // refreshed.
    connect(add, &QPushButton::clicked, this, [this] {
        run([this] { m_master.AddDiscipline(); });
    });
    m_pages->addWidget(third);

    m_students = new TfrDeliveryStudents(
            LxTr("У студента уже есть одна из отмеченных дисциплин в этом семестре"),
            LxTr("уже имеют отмеченные дисциплины в этом семестре: %1"),
            m_pages);
    m_pages->addWidget(m_students);
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_back = new QPushButton(LxTr("<< Назад"), this);
    m_next = new QPushButton(LxTr("Далее >>"), this);
    m_finish = new QPushButton(LxTr("Готово"), this);
    auto *cancel = new QPushButton(LxTr("Отмена"), this);
    // No button is an auto default, so Return does not trigger Next or Finish by accident;
    // Ctrl+Return is the key for Next.
    for (QPushButton *button : {m_back, m_next, m_finish, cancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &TfmBDeliverMaster::back);
    connect(m_next, &QPushButton::clicked, this, &TfmBDeliverMaster::next);
    connect(m_finish, &QPushButton::clicked, this, &TfmBDeliverMaster::finish);
    connect(cancel, &QPushButton::clicked, this, &TfmBDeliverMaster::reject);
    auto *nextKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(nextKey, &QShortcut::activated, this, [this] {
        // The shortcut works on every page, so it checks the button first and keeps the same rule
        // as clicking Next.
        if (m_next->isEnabled())
            next();
    });
    // A change of year or semester goes to the master at once, so CanNext reflects it when the
    // buttons update.
    for (QComboBox *box : {m_year, m_semester})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            takeParams();
            updateButtons();
        });
    // Selecting a curriculum only tells the master; showPage fills this list with signals blocked,
    // so refilling it does not come through here.
    connect(m_plans, &QListWidget::currentRowChanged, this, [this](int row) {
        m_master.SetCurrentPlan(row);
    });
    // A tree reset can change what the master allows, so the buttons follow every reset.
    connect(&model, &QAbstractItemModel::modelReset, this, &TfmBDeliverMaster::updateButtons);
    resize(720, 560);
}

TfmBDeliverMaster::~TfmBDeliverMaster() = default;

// Must be called before exec. With studyPlanId 0 the parameters are editable, and the year
// defaults to the saved one or else the current calendar year. Otherwise the year box is filled,
// but no year is selected here and takeParams is skipped.
void TfmBDeliverMaster::Prepare(qint64 studyPlanId)
{
    m_master.Prepare(studyPlanId);
    m_paramsEnabled = studyPlanId == 0;
    // Blocked so that adding each year does not call takeParams through the change handler.
    const QSignalBlocker blocker(m_year);
    for (const TBDeliverMaster::Year &year : m_master.Years())
        m_year->addItem(year.name, year.year);
    if (m_paramsEnabled) {
        int year = QDate::currentDate().year();
        // If the settings file can't be read, the calendar year stays the default.
        if (TXMLIniFile settings(AppSettings()); !settings.Document().isNull())
            year = settings.ReadInteger(SettingsSection, QStringLiteral("EduYear"), year);
        // findData gives -1 for a year missing from the list, and qMax turns that into index 0,
        // the first year.
        m_year->setCurrentIndex(qMax(0, m_year->findData(year)));
        // Called explicitly because the year box's signals were blocked while its index was set.
        takeParams();
    }
    showPage();
}

void TfmBDeliverMaster::takeParams()
{
    // An empty or missing selection gives 0 through toInt.
    m_master.SetEduYear(m_year->currentData().toInt());
    m_master.SetSemester(m_semester->currentData().toInt());
    // The radio choice has no handler of its own; it reaches the master only here.
    m_master.SetByPlan(m_byPlan->isChecked());
}

void TfmBDeliverMaster::showPage()
{
    // Relies on the master's page numbers matching the order in which the pages were added:
    // parameters, plans, tree, students.
    m_pages->setCurrentIndex(m_master.CurrentPage());
    QString year;
    // Finds the display name of the master's year; it stays empty if that year is not among Years.
    for (const TBDeliverMaster::Year &y : m_master.Years())
        if (y.year == m_master.EduYear())
            year = y.name;
    m_about->setText(m_master.CurrentPage() == TBDeliverMaster::ParamsPage
                             ? QString()
                             : LxTr("Уч. год: %1; Семестр: %2").arg(year).arg(m_master.Semester()));
    if (m_master.CurrentPage() == TBDeliverMaster::PlansPage) {
        const QSignalBlocker blocker(m_plans);
        m_plans->clear();
        for (const TBDeliverMaster::Plan &plan : m_master.Plans())
            m_plans->addItem(plan.title);
        // The list is rebuilt on every visit with signals blocked, then the master's remembered
        // selection is restored.
        m_plans->setCurrentRow(m_master.CurrentPlan());
    } else if (m_master.CurrentPage() == TBDeliverMaster::StudentsPage) {
        // The students frame sends each check back through the master and receives the master's
        // answer.
        m_students->Show(m_master.Students(), [this](int row, bool checked) {
            return m_master.SetStudentChecked(row, checked);
        });
    }
    updateButtons();
}

void TfmBDeliverMaster::updateButtons()
{
    m_back->setEnabled(m_master.CanBack());
    m_next->setEnabled(m_master.CanNext());
    m_finish->setEnabled(m_master.CanFinish());
}

// Catches any std::exception from master work, logs it as an application exception and shows it.
// The buttons are updated in both outcomes, because the work may have changed the master's state.
void TfmBDeliverMaster::run(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        if (ShowError)
            ShowError(message);
    }
    updateButtons();
}

void TfmBDeliverMaster::next()
{
    // Parameters are taken again before leaving the first page, since the radio buttons report
    // nothing by themselves.
    if (m_master.CurrentPage() == TBDeliverMaster::ParamsPage)
        takeParams();
    run([this] {
        // When Next returns false, the current page stays.
        if (m_master.Next())
            showPage();
    });
}

void TfmBDeliverMaster::back()
{
    // Back is not wrapped in run; showPage redraws whatever page the master is on afterwards.
    m_master.Back();
    showPage();
}

void TfmBDeliverMaster::finish()
{
    // Set only after Deliver returns; an exception leaves it false and the dialog open.
    bool delivered = false;
    run([&] {
        m_master.Deliver();
        delivered = true;
    });
    if (!delivered)
        return;
    if (ShowInformation)
        ShowInformation(LxTr("Учебный план разнесён успешно"));
    // The year is saved only after a successful delivery or on cancel.
    saveYear();
    QDialog::accept();
}

void TfmBDeliverMaster::saveYear()
{
    // Nothing is saved when the wizard was opened for a curriculum or when no year is selected.
    if (!m_paramsEnabled || m_master.EduYear() <= 0)
        return;
    if (TXMLIniFile settings(AppSettings()); !settings.Document().isNull())
        settings.WriteInteger(SettingsSection, QStringLiteral("EduYear"), m_master.EduYear());
}

void TfmBDeliverMaster::reject()
{
    // The master is told to cancel before the dialog closes; this path also serves Escape, which
    // QDialog maps to reject.
    m_master.Cancel();
    saveYear();
    QDialog::reject();
}
