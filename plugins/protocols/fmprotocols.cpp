/*
 * Shows the modal list of protocols and turns its commands into toolbar actions. A TProtocols
 * object holds the data set and the filter state, TProtocolsModel shows that data set in the grid,
 * and TWindowActions enables each action from the matching TProtocols check. The filter boxes feed
 * SetFilter, and a change of grid row moves the data set's current row. Every Reset of TProtocols
 * runs showCurrent, which reapplies the columns, widths, order and selection. Confirmation and
 * creation go through the replaceable RunConfirm and RunMaster functions, and only a true result
 * calls Changed on TProtocols.
 */
#include "fmprotocols.h"

#include "fmprotocolconfirm.h"
#include "fmprotocolmaster.h"
#include "protocolsmodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridutils.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TfmProtocols::TfmProtocols(IVelmApplication *application, QWidget *parent)
    : QDialog(parent)
    , m_application(application)
    , m_protocols(std::make_unique<TProtocols>(application))
{
    setObjectName(QStringLiteral("TfmProtocols"));
    setWindowTitle(TProtocols::ModuleName());
    setProperty("HelpContext", 7000);
    // Questions that TProtocols asks reach the user as a confirmation message box; the lambda
    // returns the user's answer.
    m_protocols->Confirm = [](const QString &text) { return MsgConfirmation(text); };
    // The default opens TfmProtocolConfirm modally on the given id, and only Accepted counts as a
    // change, so the list is refreshed only then.
    RunConfirm = [this](const QVariant &id) {
        TfmProtocolConfirm dialog(id, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // The master works on the data module's database, so this default needs DM to be set. Its
    // Succeeded result, not the result of exec, decides whether the list is refreshed.
    RunMaster = [this](const TProtocolMasterArgs &args) {
        TfmProtocolMaster master(*DM->DB(), m_application, args, this);
        master.exec();
        return master.Succeeded();
    };
    buildUserInterface();
    // Connected before the first showCurrent, so every later reset of the list reapplies the
    // grid's layout and selection.
    connect(m_protocols.get(), &TProtocols::Reset, this, &TfmProtocols::showCurrent);
    showCurrent();
    resize(900, 500);
}

TfmProtocols::~TfmProtocols() = default;

void TfmProtocols::buildUserInterface()
{
    m_actions = new TWindowActions(this);
    // With no data module every action counts as permitted; otherwise the right of the same name
    // decides.
    m_actions->HasRight = [](const QString &name) { return !DM || DM->HasRight(name); };
    // Each entry gives the action's name, caption, shortcut, handler and enabled check. The checks
    // read TProtocols' current row, so updateActions must run after the row changes.
    m_actions->Add({
            {"actProtocolsConfirm",
             LxTrNoop("Утверждение протокола"),
             {},
             [this] { confirmProtocol(); },
             [this] { return m_protocols->CanConfirm(); }},
            {"actProtocolsDelete",
             LxTrNoop("Удаление протокола"),
             QKeySequence(Qt::CTRL | Qt::Key_Delete),
             [this] { deleteProtocol(); },
             [this] { return m_protocols->CanDelete(); }},
            {"actProtocolsPrint",
             LxTrNoop("Печать протокола"),
             {},
             [this] { printProtocol(); },
             [this] { return m_protocols->CanPrint(); },
             false,
             false},
            {"actProtocolsCreateRelative",
             LxTrNoop("Создание протокола"),
             {},
             [this] { createRelative(); },
             [this] { return m_protocols->CanCreateRelative(); }},
    });
    auto *toolBar = new QToolBar;
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *action : m_actions->Actions())
        toolBar->addAction(action);

    // Each filter box starts with "(все)", which carries a null QVariant, so choosing it passes
    // null to SetFilter for that column. The other items carry the choice's id.
    auto filterBox = [](const QList<TProtocols::Choice> &choices) {
        auto *box = new QComboBox;
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        box->addItem(LxTr("(все)"), QVariant());
        for (const auto &choice : choices)
            box->addItem(choice.name, choice.id);
        return box;
    };
    m_speciality = filterBox(m_protocols->Specialities());
    m_department = filterBox(m_protocols->Departments());
    m_discipline = filterBox(m_protocols->Disciplines());
    auto *filters = new QHBoxLayout;
    const std::pair<QComboBox *, const char *> boxes[] = {{m_speciality, "SPECIALITYID"},
                                                          {m_department, "DEPARTMENTID"},
                                                          {m_discipline, "DISCIPLINEID"}};
    const char *labels[]
            = {LxTrNoop("Специальность"), LxTrNoop("Подразделение"), LxTrNoop("Дисциплина")};
    // The two arrays are parallel: index i pairs a caption with its box and with the data-set
    // column name that SetFilter receives.
    for (int i = 0; i < 3; ++i) {
        filters->addWidget(new QLabel(LxTr(labels[i])));
        filters->addWidget(boxes[i].first, 1);
        const QString column = QString::fromLatin1(boxes[i].second);
        QComboBox *box = boxes[i].first;
        // The box and the column are captured by value for each iteration; itemData(index) is the
        // chosen id, or null for "(все)".
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, column](int index) {
            m_protocols->SetFilter(column, box->itemData(index));
        });
    }

    // The model reads TProtocols' data set directly, so changes in the data set show without
    // copying.
    m_model = new TProtocolsModel(&m_protocols->List(), this);
    m_grid = new QTableView;
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    // Moving the grid's current row moves the data set's current row, which the checks and
    // CurrentID read. The actions are refreshed even when the new index is invalid.
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_protocols->List().setCurrentRow(current.row());
                updateActions();
            });
    // A double click confirms only when confirmation is allowed, and it runs the named action, as
    // the toolbar does.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_protocols->CanConfirm())
            m_actions->Run(QStringLiteral("actProtocolsConfirm"));
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
}

void TfmProtocols::showCurrent()
{
    fb::DataSet &list = m_protocols->List();
    // The repository settings under "Protocols_" are applied only when the field repository is
    // loaded. The hiding and ordering below run either way.
    if (FieldsRepLoaded())
        ApplyDataSetRepository(list, FieldsRep(), QStringLiteral("Protocols_"));
    // Only the list's columns: keys and helpers stay hidden.
    for (int column = 0; column < list.fieldCount(); ++column)
        m_grid->setColumnHidden(column, !TProtocols::Columns().contains(list.fieldName(column)));
    // The repository's widths; the captions come through the model.
    if (FieldsRepLoaded()) {
        // A repository width counts characters: for example, width 10 with a 7 px average
        // character gives 10*7+8 = 78 px. Columns missing from the data set (index -1), or with
        // width 0, keep their width.
        const int charWidth = m_grid->fontMetrics().averageCharWidth();
        for (const QString &name : TProtocols::Columns()) {
            const TLxField *field = FieldsRep().FN(name, QStringLiteral("Protocols_"));
            const int column = list.fieldIndex(name);
            if (field && column >= 0 && field->GetWidth() > 0)
                m_grid->setColumnWidth(column, field->GetWidth() * charWidth + 8);
        }
    }
    // The list's columns in the list's order.
    QHeaderView *header = m_grid->horizontalHeader();
    // For each position p, the section of the p-th list column is moved to visual position p. For
    // example, with Columns [A, B] and A shown second, A moves from visual index 1 to 0. Columns
    // missing from the data set are skipped.
    for (int position = 0; position < TProtocols::Columns().size(); ++position) {
        const int column = list.fieldIndex(TProtocols::Columns()[position]);
        if (column >= 0 && header->visualIndex(column) != position)
            header->moveSection(header->visualIndex(column), position);
    }
    // After a reset the data set's current row is selected again in the grid. A row of -1 or one
    // past the model's end leaves the grid's selection as it was.
    const int row = list.currentRow();
    if (row >= 0 && row < m_model->rowCount())
        m_grid->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect
                                                          | QItemSelectionModel::Rows);
    updateActions();
}

void TfmProtocols::updateActions()
{
    m_actions->Update();
}

QComboBox *TfmProtocols::FilterBox(const QString &column) const
{
    // The column name is matched without regard to case, and an unknown column gives nullptr.
    const QString name = column.toUpper();
    if (name == QLatin1String("SPECIALITYID"))
        return m_speciality;
    if (name == QLatin1String("DEPARTMENTID"))
        return m_department;
    if (name == QLatin1String("DISCIPLINEID"))
        return m_discipline;
    return nullptr;
}

bool TfmProtocols::Locate(const QVariant &protocolId)
{
    // showCurrent runs even when nothing is found, so the grid shows whichever row TProtocols left
    // current.
    const bool found = m_protocols->Locate(protocolId);
    showCurrent();
    return found;
}

void TfmProtocols::confirmProtocol()
{
    // The handler keeps its own guard, so a call made while confirmation is not allowed does
    // nothing.
    if (!m_protocols->CanConfirm())
        return;
    if (RunConfirm(m_protocols->CurrentID()))
        m_protocols->Changed();
}

void TfmProtocols::deleteProtocol()
{
    // showCurrent afterwards selects the row that TProtocols made current after the delete.
    m_protocols->Delete();
    showCurrent();
}

void TfmProtocols::printProtocol()
{
    m_protocols->Print();
}

void TfmProtocols::createRelative()
{
    if (!m_protocols->CanCreateRelative())
        return;
    // The dependent protocol takes the current row as its parent and uses that row's
    // BEGINSTUDYPLANID. All other arguments keep their defaults, so the master reads year,
    // semester and discipline from the parent.
    TProtocolMasterArgs args;
    args.ParentProtocolID = m_protocols->CurrentID();
    args.BeginStudyPlanID = m_protocols->List().fieldValue(QStringLiteral("BEGINSTUDYPLANID"));
    if (RunMaster(args))
        m_protocols->Changed();
}
