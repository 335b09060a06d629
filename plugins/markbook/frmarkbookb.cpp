/*
 * Shows a student's credit results as a tree over TMarkBook_B: a tool bar and a context menu built
 * from named TWindowActions that call into the frame, a semester combo box, and a DataSetTreeModel
 * over the frame's Results data set that links rows by ID and PARENTID. A display function asks
 * the frame for each cell's text and the row's level, and TSpanDelegate writes a discipline's
 * grade across the result columns. The frame's SemestersChanged and ResultsChanged signals refill
 * the box and rebuild the tree. While they do, m_filling stops the widgets' own change signals
 * from going back to the frame through SetCurrentSemester or SetCurrentRow.
 */
#include "frmarkbookb.h"

#include "markbook.h"
#include "markbookb.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/datasettreemodel.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfields.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Column order of the tree. colCount sizes ColumnFields, the titles list and the tooltip hints, so
// a new column goes before it and needs an entry in each of them.
enum Column {
    colTitle,
    colCredits,
    colHours,
    colInd,
    colCur,
    colTest,
    colAll,
    colListNum,
    colDate,
    colCount
};

// The data set field for each column, in Column order; used as the model's field names and, with
// the B_MarkBook_ prefix, to look up captions and widths in the field repository.
const char *const ColumnFields[colCount] = {"DMTITLE",
                                            "CREDITS",
                                            "HOURS_ALL",
                                            "CREDITS_IND",
                                            "CREDITS_CUR",
                                            "CREDITS_TEST",
                                            "CREDITS_ALL",
                                            "TESTLISTNUM",
                                            "TESTDATE"};

// Null gives empty text, whole numbers lose the fraction and the rest keep two decimals: 4.0 gives
// "4", 3.456 gives "3.46".
QString numberText(const QVariant &value)
{
    if (value.isNull())
        return {};
    const double number = value.toDouble();
    return number == qint64(number) ? QString::number(qint64(number))
                                    : QString::number(number, 'f', 2);
}

// A discipline's grade is written across the result columns, which stay empty on its row:
// each of those cells paints its own slice of the text.
class TSpanDelegate : public QStyledItemDelegate
{
public:
    // Parented to the tree, so it is deleted with the view; the tree is kept for its header and
    // style.
    explicit TSpanDelegate(QTreeView *tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    {}

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Child rows and the title, credits and hours columns paint as usual; only a discipline's
        // cells from colInd onward share the spanned text.
        if (index.parent().isValid() || index.column() < colInd) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Each cell draws its own background, selection and focus with the text cleared, and the
        // shared text goes on top.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        QStyle *style = m_tree->style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, m_tree);
        // Every slice takes its text from the colInd cell, because the display function leaves the
        // later columns of a discipline empty.
        const QString text = index.siblingAtColumn(colInd).data().toString();
        if (text.isEmpty())
            return;
        // The span runs in viewport coordinates from the left edge of colInd to the right edge of
        // colDate, so it follows resized and scrolled sections: colInd at 200 and colDate at 560
        // with width 80 give a span 440 pixels wide starting at 200.
        const QHeaderView *header = m_tree->header();
        const int left = header->sectionViewportPosition(colInd);
        const int right = header->sectionViewportPosition(colDate) + header->sectionSize(colDate);
        const QRect span(left, option.rect.top(), right - left, option.rect.height());
        painter->save();
        // Clipped to this cell, each cell paints only the part of the text over it, so the cells
        // together show the string once.
        painter->setClipRect(option.rect);
        painter->setFont(cell.font);
        // The pen follows the selection so the text stays readable on the highlight.
        painter->setPen(option.state & QStyle::State_Selected
                                ? option.palette.color(QPalette::HighlightedText)
                                : option.palette.color(QPalette::Text));
        painter->drawText(span.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        painter->restore();
    }

private:
    QTreeView *m_tree;
};

} // namespace

TfrMarkBook_B::TfrMarkBook_B(TMarkBook_B &frame, QWidget *parent)
    : QWidget(parent)
    , m_frame(frame)
{
    setObjectName(QStringLiteral("TfrMarkBook_B"));
    // Actions come first: the tool bar and the tree's context menu below fetch them by name.
    createActions();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Fetched by name; the order here is the order of the tool bar buttons.
    for (const char *name : {"actDisciplineDelete",
                             "actMarkBookAddTestList",
                             "actMarkBookShowTestList",
                             "actMarkBookProtocolCreate",
                             "actMarkBookProtocolShow",
                             "actExpandAll",
                             "actCollapseAll",
                             "actCollapseSingleDisciplines"})
        bar->addAction(m_actions->Action(name));
    // Printing is a drop-down button whose menu holds the print action, not a plain tool bar
    // button.
    auto *print = new QToolButton(bar);
    print->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    print->setToolTip(LxTr("Печать"));
    print->setPopupMode(QToolButton::InstantPopup);
    auto *printMenu = new QMenu(print);
    printMenu->addAction(m_actions->Action("actMarkBookRP1"));
    print->setMenu(printMenu);
    bar->addWidget(print);
    top->addWidget(bar);
    m_semester = new QComboBox(this);
    m_semester->setObjectName(QStringLiteral("lcbPlan"));
    m_semester->setMaxVisibleItems(12);
    m_semester->setMinimumContentsLength(28);
    top->addWidget(m_semester);
    top->addStretch(1);
    layout->addLayout(top);

    m_stack = new QStackedWidget(this);
    m_tree = new QTreeView(m_stack);
    m_tree->setAlternatingRowColors(false);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A right click shows the actions added to the tree itself, the three added just below.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *name :
         {"actMarkBookShowTestList", "actMarkBookAddTestList", "actMarkBookProtocolShow"})
        m_tree->addAction(m_actions->Action(name));
    m_model = new fb::DataSetTreeModel(m_tree);
    // Rows become children of the row whose ID equals their PARENTID.
    m_model->setDataSet(&m_frame.Results(), QStringLiteral("ID"), QStringLiteral("PARENTID"));
    QList<fb::DataSetTreeModel::Column> columns;
    const QStringList titles{LxTr("Дисциплина/модуль"),
                             LxTr("Кредиты"),
                             LxTr("Часы"),
                             LxTr("Индив."),
                             LxTr("Текущ."),
                             LxTr("Итог"),
                             LxTr("Сум."),
                             LxTr("№ ведом."),
                             LxTr("Дата")};
    // titles.at(column) needs the list to hold colCount entries in Column order.
    for (int column = 0; column < colCount; ++column)
        columns.append({QLatin1String(ColumnFields[column]), titles.at(column)});
    m_model->setColumns(columns);
    m_model->setDisplayFunction(
            [this](const fb::DataSet &, int row, int column, int role) -> QVariant {
                // The row's level picks the look: disciplines bold, every other level on a pale
                // background, attempts in red.
                const TMarkBook_B::Level level = m_frame.RowLevel(row);
                const bool top = level == TMarkBook_B::Level::Discipline;
                if (role == Qt::FontRole && top) {
                    QFont font;
                    font.setBold(true);
                    return font;
                }
                if (role == Qt::BackgroundRole && !top)
                    return QColor(255, 251, 240);
                if (role == Qt::ForegroundRole && level == TMarkBook_B::Level::Attempt)
                    return QColor(Qt::red);
                if (role == Qt::ToolTipRole) {
                    // Static and kept untranslated; LxTr translates a hint each time it is shown.
                    static const char *const hints[colCount]
                            = {nullptr,
                               nullptr,
                               LxTrNoop("Часы (всего)"),
                               LxTrNoop("Индивидуальная работа"),
                               LxTrNoop("Текущая успеваемость"),
                               LxTrNoop("Итоговый контроль"),
                               LxTrNoop("Суммарный балл"),
                               LxTrNoop("№ ведомости итогового контроля"),
                               LxTrNoop("Дата сдачи итогового контроля")};
                    // On a discipline, the grade cell's tooltip is the grade itself, in place of
                    // the column hint.
                    if (column == colInd && top)
                        return m_frame.IndText(row);
                    return hints[column] ? QVariant(LxTr(hints[column])) : QVariant();
                }
                if (role != Qt::DisplayRole)
                    return {};
                // A discipline's grade spans the result columns, which stay empty on its row.
                if (top && column > colInd)
                    return QString();
                switch (column) {
                case colTitle:
                    return m_frame.TitleText(row);
                case colInd:
                    return m_frame.IndText(row);
                case colTest:
                    return m_frame.ResultText(row);
                // CREDITS and CREDITS_ALL go through numberText, so whole values show without
                // decimals.
                case colCredits:
                    return numberText(m_frame.Value(row, QStringLiteral("CREDITS")));
                case colAll:
                    return numberText(m_frame.Value(row, QStringLiteral("CREDITS_ALL")));
                case colDate: {
                    // A null or invalid date shows as empty text.
                    const QDate date = m_frame.Value(row, QStringLiteral("TESTDATE")).toDate();
                    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
                }
                default:
                    return {};
                }
            });
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new TSpanDelegate(m_tree));
    m_stack->addWidget(m_tree);
    // The placeholder is picked by showResults when the model has no rows.
    m_empty = new QLabel(LxTr("Н е т    д а н н ы х"), m_stack);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);

    // While the box is refilled, m_filling keeps the index changes from clear() and
    // setCurrentIndex out of the frame.
    connect(m_semester, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_frame.SetCurrentSemester(index);
    });
    connect(m_tree->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &current) {
                if (m_filling)
                    return;
                // The tree index is mapped back to the data set row before it reaches the frame.
                m_frame.SetCurrentRow(m_model->dataSetRow(current));
            });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = m_model->dataSetRow(index);
        // Indexes with no data set row are ignored.
        if (row < 0)
            return;
        try {
            m_frame.Activate(row);
        } catch (const std::exception &error) {
            // Errors from Activate are shown on the card instead of leaving the slot.
            m_frame.Card().ShowError(ErrorMessage(error));
        }
    });
    connect(&m_frame, &TMarkBook_B::SemestersChanged, this, &TfrMarkBook_B::fillSemesters);
    connect(&m_frame, &TMarkBook_B::ResultsChanged, this, &TfrMarkBook_B::showResults);
    connect(&m_frame, &TMarkBook_B::CommandsChanged, this, [this] { m_actions->Update(); });
    // When the field repository is loaded, each column's caption and width come from the field
    // named B_MarkBook_ plus its data set field. The width is counted in average characters, so 10
    // at 7 pixels gives 70 pixels; a missing field or a width of 0 keeps the defaults.
    if (FieldsRepLoaded()) {
        const QFontMetrics metrics(font());
        for (int column = 0; column < colCount; ++column)
            if (const TLxField *field = FieldsRep().FN(QStringLiteral("B_MarkBook_")
                                                       + QLatin1String(ColumnFields[column]))) {
                m_model->setHeaderData(column, Qt::Horizontal, LxTr(field->GetGridCaption()));
                if (field->GetWidth() > 0)
                    m_tree->setColumnWidth(column, metrics.averageCharWidth() * field->GetWidth());
            }
    }
}

void TfrMarkBook_B::createActions()
{
    m_actions = new TWindowActions(this);
    // Rights are checked through the global DM; when DM is not set every right is denied.
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) { m_frame.Card().ShowError(message); };
    // The frame commands capture the TMarkBook_B by reference and call straight into it; the tree
    // commands capture this.
    TMarkBook_B &frame = m_frame;
    m_actions->Add({
            {"actDisciplineDelete",
             LxTrNoop("Удалить дисциплину"),
             {},
             [&frame] { frame.DeleteDiscipline(); },
             [&frame] { return frame.CanDeleteDiscipline(); },
             false,
             false},
            {"actMarkBookAddTestList",
             LxTrNoop("Мастер создания ведомостей"),
             {},
             [&frame] { frame.AddTestList(); },
             [&frame] { return frame.CanAddTestList(); }},
            {"actMarkBookShowTestList",
             LxTrNoop("Открыть ведомость"),
             {},
             [&frame] { frame.ShowTestList(); },
             [&frame] { return frame.CanShowTestList(); }},
            {"actMarkBookRP1",
             LxTrNoop("Ведомость успеваемости по дисциплине"),
             {},
             [&frame] { frame.PrintDiscipline(); },
             [&frame] { return frame.CanPrintDiscipline(); },
             false,
             false},
            {"actMarkBookProtocolCreate",
             LxTrNoop("Мастер создания протокола"),
             {},
             [&frame] { frame.ProtocolCreate(); },
             [&frame] { return frame.CanProtocolCreate(); }},
            {"actMarkBookProtocolShow",
             LxTrNoop("Открыть список протоколов"),
             {},
             [&frame] { frame.ProtocolShow(); },
             [&frame] { return frame.CanProtocolShow(); },
             false,
             false},
            {"actExpandAll",
             LxTrNoop("Развернуть все"),
             {},
             [this] { m_tree->expandAll(); },
             {},
             false,
             false},
            {"actCollapseAll",
             LxTrNoop("Свернуть все"),
             {},
             [this] { m_tree->collapseAll(); },
             {},
             false,
             false},
            {"actCollapseSingleDisciplines",
             LxTrNoop("Свернуть оптимально"),
             {},
             [this] { CollapseSingle(); },
             {},
             false,
             false},
    });
    // Icons come from the current style, so they follow the platform theme.
    QStyle *s = style();
    m_actions->Action("actDisciplineDelete")
            ->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    m_actions->Action("actMarkBookAddTestList")
            ->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    m_actions->Action("actMarkBookShowTestList")
            ->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    m_actions->Action("actMarkBookProtocolCreate")
            ->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_actions->Action("actMarkBookProtocolShow")
            ->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    m_actions->Action("actExpandAll")->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    m_actions->Action("actCollapseAll")->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    m_actions->Action("actCollapseSingleDisciplines")
            ->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
}

void TfrMarkBook_B::Refresh()
{
    // Semesters first, so the box holds the items that showResults then matches with the frame's
    // current semester.
    fillSemesters();
    showResults();
}

void TfrMarkBook_B::fillSemesters()
{
    // clear() and setCurrentIndex emit currentIndexChanged, including an index of -1; the flag
    // keeps these out of SetCurrentSemester.
    m_filling = true;
    m_semester->clear();
    m_semester->addItems(m_frame.SemesterTitles());
    m_semester->setCurrentIndex(m_frame.CurrentSemester());
    m_filling = false;
}

void TfrMarkBook_B::CollapseSingle()
{
    // Collapses all, then expands only the top level rows, so disciplines show their children and
    // deeper rows stay closed.
    m_tree->collapseAll();
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_tree->expand(m_model->index(row, 0));
}

void TfrMarkBook_B::showResults()
{
    // Rebuilding resets the tree's current row; the flag keeps that reset and the restored
    // selection out of SetCurrentRow.
    m_filling = true;
    m_model->rebuild();
    m_stack->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget *>(m_tree) : m_empty);
    CollapseSingle();
    // Changed only when it differs, and always under the flag, so the frame is not told again.
    if (m_semester->currentIndex() != m_frame.CurrentSemester())
        m_semester->setCurrentIndex(m_frame.CurrentSemester());
    // When the frame's current row is not in the tree, the index is invalid and no current row is
    // set.
    const QModelIndex current = m_model->indexOfDataSetRow(m_frame.CurrentRow());
    if (current.isValid()) {
        m_tree->scrollTo(current);
        m_tree->setCurrentIndex(current);
    }
    m_filling = false;
    // Commands are updated last, once the tree shows the new rows and current row.
    m_actions->Update();
}
