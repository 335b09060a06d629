#include "fmtestlistb.h"

#include "autonum.h"
#include "testlistsheetb.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmlib/colorgridutils.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridutils.h>
#include <velmlib/lxfields.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Column { colNum = 0, colFio = 1, colCur = 2, colInd = 3, colTest = 4 };

TTestListSheet_B::Column scoreColumn(int column)
{
    return TTestListSheet_B::Column(column - colCur);
}

// The final control's editor: a number typed in, or a named result picked from the list.
class TResultDelegate : public QStyledItemDelegate
{
public:
    TResultDelegate(const TTestListSheet_B &sheet, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_sheet(sheet)
    {}

    QWidget *
    createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (const TTestListSheet_B::Result &result : m_sheet.Results())
            combo->addItem(result.Name);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        combo->setCurrentText(index.data().toString());
        // A key typed over the cell replaces what it shows.
        combo->lineEdit()->selectAll();
    }
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        const QString text = static_cast<QComboBox *>(editor)->currentText();
        if (text != index.data().toString())
            model->setData(index, text);
    }

private:
    const TTestListSheet_B &m_sheet;
};

QString gridKey()
{
    return QStringLiteral("TfmTestList_B.grTestList");
}

} // namespace

TfmTestList_B::TfmTestList_B(IVelmApplication *application, QWidget *parent)
    : QDialog(parent)
    , m_application(application)
    , m_sheet(std::make_unique<TTestListSheet_B>())
{
    setObjectName(QStringLiteral("TfmTestList_B"));
    setWindowTitle(LxTr("Экзаменационная ведомость"));
    resize(760, 560);
    Ask = [](const QString &text) { return MsgConfirmation(text, true); };
    Confirm = [](const QString &text) { return MsgConfirmation(text); };
    Inform = [](const QString &text) { MsgInformation(text); };
    createActions();

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    for (const char *name : {"actTestListPrint",
                             "actTestListPost",
                             "actTestListCancel",
                             "actTestListFillAllMarks",
                             "actTestListFillSelectedMarks",
                             "actTestListDelete"})
        bar->addAction(m_actions->Action(name));
    layout->addWidget(bar);

    auto *heading = new QGridLayout;
    heading->addWidget(new QLabel(LxTr("Ведомость итогового модульного контроля №"), this), 0, 0);
    m_number = new QLineEdit(this);
    m_number->setMaxLength(TAutoNum::MaxLength);
    heading->addWidget(m_number, 0, 1);
    heading->addWidget(new QLabel(LxTr("от"), this), 0, 2);
    m_date = new QLineEdit(this);
    m_date->setInputMask(QStringLiteral("99.99.9999;_"));
    heading->addWidget(m_date, 0, 3);
    m_heading = new QLabel(this);
    m_heading->setWordWrap(true);
    heading->addWidget(m_heading, 1, 0, 1, 4);
    heading->setColumnStretch(1, 1);
    layout->addLayout(heading);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("grTestList"));
    m_grid->setHorizontalHeaderLabels(
            {LxTr("№"), LxTr("Ф.И.О."), LxTr("Текущ."), LxTr("Индив."), LxTr("Итог")});
    const char *fields[] = {"NUM", "FIO", "CREDITS_CUR", "CREDITS_IND", "CREDITS_TEST"};
    for (int column = colNum; column <= colTest; ++column)
        m_grid->horizontalHeaderItem(column)->setData(Qt::UserRole, QLatin1String(fields[column]));
    m_grid->horizontalHeader()->setSectionResizeMode(colFio, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setItemDelegateForColumn(colTest, new TResultDelegate(*m_sheet, m_grid));
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(m_actions->Action("actTestListRemoveStudent"));
    if (FieldsRepLoaded())
        ApplyGridRepository(m_grid, FieldsRep(), QStringLiteral("B_MarkBook_TestList_"));
    layout->addWidget(m_grid, 1);

    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling || item->column() < colCur)
            return;
        const int row = item->row();
        try {
            m_sheet->SetText(row, scoreColumn(item->column()), item->text());
        } catch (const std::exception &error) {
            Inform(ErrorMessage(error));
            fill();
        }
    });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { m_actions->Update(); });
    connect(m_number, &QLineEdit::editingFinished, this, [this] {
        if (m_filling || !m_sheet->CanEdit()
            || m_number->text() == m_sheet->Header("TESTLISTNUM").toString())
            return;
        try {
            m_sheet->SetNumber(m_number->text());
        } catch (const std::exception &error) {
            Inform(ErrorMessage(error));
            fill();
        }
    });
    connect(m_date, &QLineEdit::editingFinished, this, [this] {
        if (m_filling || !m_sheet->CanEdit())
            return;
        const QString text = m_date->text();
        const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        const bool empty = text == QLatin1String("..");
        if (!empty && !date.isValid()) {
            Inform(LxTr("Неверная дата"));
            return;
        }
        if (QVariant(date) == m_sheet->Header("TESTDATE")
            || (empty && m_sheet->Header("TESTDATE").isNull()))
            return;
        try {
            m_sheet->SetDate(empty ? QVariant() : QVariant(date));
        } catch (const std::exception &error) {
            Inform(ErrorMessage(error));
            fill();
        }
    });
    connect(m_sheet.get(), &TTestListSheet_B::Changed, this, [this] { fill(); });
    loadSettings();
}

TfmTestList_B::~TfmTestList_B() = default;

void TfmTestList_B::createActions()
{
    m_actions = new TWindowActions(this);
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) { Inform(message); };
    TTestListSheet_B &sheet = *m_sheet;
    const auto modified = [&sheet] { return sheet.Modified(); };
    const auto fillable = [this, &sheet] {
        return sheet.CanEdit() && sheet.RowCount() > 0 && m_grid
               && m_grid->currentColumn() >= colCur;
    };
    m_actions->Add({
            {"actTestListPrint",
             "Печать",
             QKeySequence(QStringLiteral("Ctrl+P")),
             [this] {
                 if (m_sheet->Modified())
                     Inform(LxTr("Перед печатью ведомости необходимо подтвердить или отменить "
                                 "изменения."));
                 else
                     m_sheet->Print(m_application);
             }},
            {"actTestListPost",
             "Подтвердить изменения",
             QKeySequence(QStringLiteral("Ctrl+S")),
             [this] { m_sheet->Save(); },
             modified},
            {"actTestListCancel",
             "Отменить изменения",
             QKeySequence(QStringLiteral("Ctrl+Z")),
             [this] {
                 if (Confirm(LxTr("Вы действительно хотите отменить изменения?")))
                     m_sheet->Cancel();
             },
             modified},
            {"actTestListFillAllMarks",
             "Проставить результат всем",
             QKeySequence(QStringLiteral("Ctrl+M")),
             [this] { fillScores(false); },
             fillable},
            {"actTestListFillSelectedMarks",
             "Проставить результат выделенным",
             QKeySequence(),
             [this] { fillScores(true); },
             fillable},
            {"actTestListDelete",
             "Удалить ведомость",
             QKeySequence(QStringLiteral("Ctrl+Del")),
             [this] { deleteSheet(); },
             [&sheet] { return !sheet.TestListId().isNull(); }},
            {"actTestListRemoveStudent",
             "Исключить студента из ведомости",
             QKeySequence(),
             [this] { removeStudent(); },
             {},
             false,
             false},
    });
    QStyle *s = style();
    m_actions->Action("actTestListPrint")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    m_actions->Action("actTestListPost")->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
    m_actions->Action("actTestListCancel")->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    m_actions->Action("actTestListFillAllMarks")
            ->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
    m_actions->Action("actTestListFillSelectedMarks")
            ->setIcon(s->standardIcon(QStyle::SP_DialogOkButton));
    m_actions->Action("actTestListDelete")->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
}

bool TfmTestList_B::Execute(IVelmApplication *application,
                            const QVariant &studentId,
                            const QVariant &testListId,
                            QWidget *parent)
{
    TfmTestList_B window(application, parent);
    try {
        window.Open(testListId, studentId);
    } catch (const std::exception &error) {
        window.Inform(ErrorMessage(error));
        return false;
    }
    window.exec();
    return window.m_sheet->ReportsChange();
}

void TfmTestList_B::Open(const QVariant &testListId, const QVariant &studentId)
{
    m_sheet->Open(testListId);
    if (!studentId.isNull() && studentId.toLongLong() != 0) {
        const int row = m_sheet->FindStudent(studentId.toLongLong());
        if (row >= 0)
            m_grid->setCurrentCell(row, colCur);
    }
}

void TfmTestList_B::fill()
{
    m_filling = true;
    const int current = m_grid->currentRow();
    const int currentColumn = std::max(m_grid->currentColumn(), int(colCur));
    const bool editable = m_sheet->CanEdit();
    m_number->setText(m_sheet->Header("TESTLISTNUM").toString());
    m_number->setReadOnly(!editable);
    const QDate date = m_sheet->Header("TESTDATE").toDate();
    m_date->setText(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    m_date->setReadOnly(!editable);
    m_heading->setText(FormatText(
            LxTr("Факультет: %s\nУчебный год: %s    Группа: %s\nпо: %s\nза %s семестр%s\nза: %s"),
            {m_sheet->Header("DEPARTMENT").toString(),
             m_sheet->Header("EDUYEARSTR").toString(),
             m_sheet->Header("GROUPNUM").toString(),
             m_sheet->Header("DISCIPLINE").toString(),
             m_sheet->Header("SEMESTER").toString(),
             m_sheet->IsRetake() ? LxTr("    (пересдача)") : QString(),
             m_sheet->Header("MODULETHEME").toString()}));
    m_heading->setToolTip(m_sheet->Header("MODULETHEME").toString());
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked
                                               | QAbstractItemView::SelectedClicked
                                               | QAbstractItemView::EditKeyPressed
                                               | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    m_grid->setRowCount(m_sheet->RowCount());
    QFont font;
    QColor background;
    QColor foreground;
    GetColorSettings(
            QStringLiteral("MarkBook"), QStringLiteral("Default"), font, background, foreground);
    for (int row = 0; row < m_sheet->RowCount(); ++row) {
        const bool rowEditable = editable && m_sheet->RowRefusal(row).isEmpty();
        const QString texts[] = {QString::number(row + 1) + QLatin1Char('.'),
                                 m_sheet->RowAt(row).Fio,
                                 m_sheet->Text(row, TTestListSheet_B::colCur),
                                 m_sheet->Text(row, TTestListSheet_B::colInd),
                                 m_sheet->Text(row, TTestListSheet_B::colTest)};
        for (int column = colNum; column <= colTest; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (column >= colCur && rowEditable)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            item->setFont(font);
            bool number = false;
            texts[column].toInt(&number);
            // A named result reads left-aligned, numbers right-aligned.
            if (column >= colCur)
                item->setTextAlignment(
                        Qt::AlignVCenter
                        | (number || texts[column].isEmpty() ? Qt::AlignRight : Qt::AlignLeft));
            if (background.isValid())
                item->setBackground(background);
            if (foreground.isValid())
                item->setForeground(foreground);
            if (!rowEditable && column >= colCur && editable)
                item->setForeground(Qt::gray);
            m_grid->setItem(row, column, item);
        }
    }
    if (current >= 0 && current < m_sheet->RowCount())
        m_grid->setCurrentCell(current, currentColumn);
    else if (m_sheet->RowCount() > 0)
        m_grid->setCurrentCell(0, colCur);
    m_filling = false;
    m_actions->Update();
}

void TfmTestList_B::fillScores(bool selected)
{
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    if (row < 0 || column < colCur)
        return;
    QList<int> rows;
    if (selected) {
        for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes())
            if (!rows.contains(index.row()))
                rows << index.row();
        std::sort(rows.begin(), rows.end());
    } else {
        for (int i = 0; i < m_sheet->RowCount(); ++i)
            rows << i;
    }
    const int skipped = m_sheet->Fill(row, scoreColumn(column), rows);
    m_grid->setCurrentCell(row, column);
    if (skipped > 0)
        Inform(FormatText(LxTr("Результат не проставлен %s студентам: их результаты "
                               "изменить нельзя."),
                          {QString::number(skipped)}));
}

void TfmTestList_B::removeStudent()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const QString refusal = m_sheet->RowRefusal(row);
    if (!m_sheet->CanEdit()) {
        Inform(refusal);
        return;
    }
    if (!Confirm(LxTr("Вы действительно хотите исключить текущего студента из ведомости?")))
        return;
    m_sheet->RemoveStudent(row);
}

void TfmTestList_B::deleteSheet()
{
    const QDate last = m_sheet->Header("LASTPROTOCOLCREATEDATE").toDate();
    const QDate date = m_sheet->Header("TESTDATE").toDate();
    if (!(last.isValid() && date.isValid() && last >= date)
        && !Confirm(LxTr("Вы действительно хотите удалить текущую ведомость?")))
        return;
    m_sheet->DeleteSheet();
    saveSettings();
    QDialog::reject();
}

void TfmTestList_B::reject()
{
    close();
}

void TfmTestList_B::closeEvent(QCloseEvent *event)
{
    if (m_sheet->Modified()) {
        switch (Ask(LxTr("Хотите сохранить изменения в учебной карточке?"))) {
        case MsgButton::Yes:
            try {
                m_sheet->Save();
            } catch (const std::exception &error) {
                Inform(ErrorMessage(error));
                event->ignore();
                return;
            }
            break;
        case MsgButton::No:
            m_sheet->Cancel();
            break;
        default:
            event->ignore();
            return;
        }
    }
    saveSettings();
    QDialog::reject();
    event->accept();
}

void TfmTestList_B::loadSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        const QByteArray layout = QByteArray::fromBase64(
                settings.ReadString(gridKey(), QStringLiteral("Columns"), {}).toLatin1());
        if (!layout.isEmpty())
            m_grid->horizontalHeader()->restoreState(layout);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}

void TfmTestList_B::saveSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        settings.WriteString(
                gridKey(),
                QStringLiteral("Columns"),
                QString::fromLatin1(m_grid->horizontalHeader()->saveState().toBase64()));
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}
