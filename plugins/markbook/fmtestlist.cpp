#include "fmtestlist.h"

#include "autonum.h"
#include "testlistsheet.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmlib/colorgridutils.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

enum Column { colNum = 0, colFio = 1, colMark = 2 };

// The mark column's drop-down: the marks the row's scale and the sheet's form offer.
class TTestListMarkDelegate : public QStyledItemDelegate
{
public:
    TTestListMarkDelegate(TTestListSheet &sheet,
                          std::function<void(const QString &)> showError,
                          QObject *parent)
        : QStyledItemDelegate(parent)
        , m_sheet(sheet)
        , m_showError(std::move(showError))
    {}

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        if (index.column() != colMark || !m_sheet.CanEdit())
            return nullptr;
        auto *combo = new QComboBox(parent);
        for (const TTestListSheet::Mark &mark : m_sheet.OfferedMarks(index.row()))
            combo->addItem(mark.Name, mark.Id);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        combo->setCurrentIndex(combo->findData(m_sheet.RowAt(index.row()).MarkId));
    }
    void
    setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        if (combo->currentIndex() < 0
            || combo->currentData().toInt() == m_sheet.RowAt(index.row()).MarkId)
            return;
        try {
            m_sheet.SetMark(index.row(), combo->currentData().toInt());
        } catch (const std::exception &error) {
            m_showError(ErrorMessage(error));
        }
    }

private:
    TTestListSheet &m_sheet;
    std::function<void(const QString &)> m_showError;
};

QString gridKey()
{
    return QStringLiteral("TfmTestList.grTestList");
}

} // namespace

TfmTestList::TfmTestList(IVelmApplication *application, QWidget *parent)
    : QDialog(parent)
    , m_application(application)
    , m_sheet(std::make_unique<TTestListSheet>())
{
    setObjectName(QStringLiteral("TfmTestList"));
    setWindowTitle(LxTr("Экзаменационная ведомость"));
    resize(720, 560);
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
    heading->addWidget(new QLabel(LxTr("Зачётно-экзаменационная ведомость №"), this), 0, 0);
    m_number = new QLineEdit(this);
    m_number->setMaxLength(TAutoNum::MaxLength);
    heading->addWidget(m_number, 0, 1);
    heading->addWidget(new QLabel(LxTr("от"), this), 0, 2);
    m_date = new QLineEdit(this);
    m_date->setPlaceholderText(LxTr("дд.мм.гггг"));
    m_date->setInputMask(QStringLiteral("99.99.9999;_"));
    heading->addWidget(m_date, 0, 3);
    m_heading = new QLabel(this);
    m_heading->setWordWrap(true);
    heading->addWidget(m_heading, 1, 0, 1, 4);
    heading->setColumnStretch(1, 1);
    layout->addLayout(heading);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("grTestList"));
    m_grid->setHorizontalHeaderLabels({LxTr("№"), LxTr("Ф.И.О."), LxTr("Оценка")});
    m_grid->horizontalHeader()->setSectionResizeMode(colFio, QHeaderView::Stretch);
    m_grid->setColumnWidth(colNum,
                           m_grid->fontMetrics().horizontalAdvance(QStringLiteral("000.")) + 16);
    m_grid->setColumnWidth(
            colMark,
            m_grid->fontMetrics().horizontalAdvance(QStringLiteral("неудовлетворительно")) + 40);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setItemDelegateForColumn(
            colMark,
            new TTestListMarkDelegate(
                    *m_sheet, [this](const QString &m) { Inform(m); }, m_grid));
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(m_actions->Action("actTestListRemoveStudent"));
    layout->addWidget(m_grid, 1);

    connect(m_number, &QLineEdit::editingFinished, this, [this] {
        if (m_filling || !m_sheet->CanEdit()
            || m_number->text() == m_sheet->Header("TESTLISTNUM").toString())
            return;
        try {
            m_sheet->SetNumber(m_number->text());
        } catch (const std::exception &error) {
            Inform(ErrorMessage(error));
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
        }
    });
    connect(m_sheet.get(), &TTestListSheet::Changed, this, [this] { fill(); });
    loadSettings();
}

TfmTestList::~TfmTestList() = default;

void TfmTestList::createActions()
{
    m_actions = new TWindowActions(this);
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) { Inform(message); };
    TTestListSheet &sheet = *m_sheet;
    const auto modified = [&sheet] { return sheet.Modified(); };
    const auto editable = [&sheet] { return sheet.CanEdit() && sheet.RowCount() > 0; };
    m_actions->Add({
            {"actTestListPrint",
             "Печать",
             QKeySequence(QStringLiteral("Ctrl+P")),
             [this] { print(); }},
            {"actTestListPost",
             "Подтвердить изменения",
             QKeySequence(QStringLiteral("Ctrl+S")),
             [this] { post(); },
             modified},
            {"actTestListCancel",
             "Отменить изменения",
             QKeySequence(QStringLiteral("Ctrl+Z")),
             [this] { cancel(); },
             modified},
            {"actTestListFillAllMarks",
             "Проставить результат всем",
             QKeySequence(QStringLiteral("Ctrl+M")),
             [this] { fillMarks(false); },
             editable},
            {"actTestListFillSelectedMarks",
             "Проставить результат выделенным",
             QKeySequence(),
             [this] { fillMarks(true); },
             editable},
            {"actTestListDelete",
             "Удалить ведомость",
             QKeySequence(QStringLiteral("Ctrl+Del")),
             [this] { deleteSheet(); },
             [&sheet] { return !sheet.TestListId().isNull(); }},
            {"actTestListRemoveStudent",
             "Исключить студента из ведомости",
             QKeySequence(),
             [this] { removeStudent(); },
             editable},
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

bool TfmTestList::Execute(IVelmApplication *application,
                          const QVariant &studentId,
                          const QVariant &testListId,
                          QWidget *parent)
{
    TfmTestList window(application, parent);
    try {
        window.Open(testListId, studentId);
    } catch (const std::exception &error) {
        window.Inform(ErrorMessage(error));
        return true;
    }
    window.exec();
    return true;
}

void TfmTestList::Open(const QVariant &testListId, const QVariant &studentId)
{
    m_sheet->Open(testListId);
    if (!studentId.isNull() && studentId.toLongLong() != 0) {
        const int row = m_sheet->FindStudent(studentId.toLongLong());
        if (row >= 0)
            m_grid->setCurrentCell(row, colMark);
    }
}

void TfmTestList::fill()
{
    m_filling = true;
    const int current = m_grid->currentRow();
    const bool editable = m_sheet->CanEdit();
    m_number->setText(m_sheet->Header("TESTLISTNUM").toString());
    m_number->setReadOnly(!editable);
    const QDate date = m_sheet->Header("TESTDATE").toDate();
    m_date->setText(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    m_date->setReadOnly(!editable);
    const QString type = m_sheet->Header("DISCIPLINETYPENAME").toString();
    m_heading->setText(
            FormatText(LxTr("Факультет: %s\nУчебный год: %s    Курс: %s    Группа: %s\nпо: %s%s\n"
                            "за %s семестр    Форма контроля: %s%s"),
                       {m_sheet->Header("DEPARTMENT").toString(),
                        m_sheet->Header("EDUYEARSTR").toString(),
                        m_sheet->Header("COURSE").toString(),
                        m_sheet->Header("GROUPNUM").toString(),
                        m_sheet->Header("DISCIPLINE").toString(),
                        type.isEmpty() ? QString() : QStringLiteral(" (") + type + QLatin1Char(')'),
                        m_sheet->Header("SEMESTER").toString(),
                        m_sheet->Header("FORMREPORTNAME").toString(),
                        m_sheet->IsRetake() ? LxTr("    (пересдача)") : QString()}));
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked
                                               | QAbstractItemView::SelectedClicked
                                               | QAbstractItemView::EditKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    m_grid->setRowCount(m_sheet->RowCount());
    QFont font;
    QColor background;
    QColor foreground;
    GetColorSettings(
            QStringLiteral("MarkBook"), QStringLiteral("Default"), font, background, foreground);
    for (int row = 0; row < m_sheet->RowCount(); ++row) {
        const TTestListSheet::Row &line = m_sheet->RowAt(row);
        const QString texts[] = {QString::number(row + 1) + QLatin1Char('.'),
                                 line.Fio,
                                 m_sheet->MarkName(line.MarkId)};
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (column == colMark && editable)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            item->setFont(font);
            if (background.isValid())
                item->setBackground(background);
            const QVariant markColor
                    = column == colMark ? m_sheet->MarkColor(line.MarkId) : QVariant();
            if (!markColor.isNull())
                item->setForeground(TColorToColor(markColor.toLongLong()));
            else if (foreground.isValid())
                item->setForeground(foreground);
            m_grid->setItem(row, column, item);
        }
    }
    if (current >= 0 && current < m_sheet->RowCount())
        m_grid->setCurrentCell(current, colMark);
    m_filling = false;
    m_actions->Update();
}

void TfmTestList::fillMarks(bool selected)
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const int markId = m_sheet->RowAt(row).MarkId;
    QList<int> rows;
    if (selected) {
        for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
    } else {
        for (int i = 0; i < m_sheet->RowCount(); ++i)
            rows << i;
    }
    const int skipped = m_sheet->FillMarks(markId, rows);
    m_grid->setCurrentCell(row, colMark);
    if (skipped > 0)
        Inform(FormatText(LxTr("Оценка \"%s\" не подходит для %s студентов: им она не "
                               "проставлена."),
                          {m_sheet->MarkName(markId), QString::number(skipped)}));
}

void TfmTestList::removeStudent()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    if (!Confirm(LxTr("Вы действительно хотите исключить текущего студента из ведомости?")))
        return;
    const bool retake = m_sheet->IsRetake()
                        && Confirm(LxTr("Удалить соответствующую пересдачу у текущего студента?"));
    m_sheet->RemoveStudent(row, retake);
}

void TfmTestList::deleteSheet()
{
    if (!Confirm(LxTr("Вы действительно хотите удалить текущую ведомость?")))
        return;
    const bool retakes = m_sheet->IsRetake()
                         && Confirm(LxTr("Удалить соответствующие пересдачи у студентов?"));
    m_sheet->DeleteSheet(retakes);
    saveSettings();
    QDialog::reject();
}

void TfmTestList::post()
{
    m_sheet->Save();
}

void TfmTestList::cancel()
{
    if (Confirm(LxTr("Вы действительно хотите отменить изменения?")))
        m_sheet->Cancel();
}

void TfmTestList::print()
{
    if (m_sheet->Modified()) {
        Inform(LxTr("Перед печатью ведомости необходимо подтвердить или отменить изменения."));
        return;
    }
    m_sheet->Print(m_application);
}

void TfmTestList::reject()
{
    close();
}

void TfmTestList::closeEvent(QCloseEvent *event)
{
    if (m_sheet->Modified()) {
        if (!Confirm(LxTr("Вы действительно хотите выйти без сохранения изменений?"))) {
            event->ignore();
            return;
        }
        m_sheet->Cancel();
    }
    saveSettings();
    QDialog::reject();
    event->accept();
}

void TfmTestList::showEvent(QShowEvent *event)
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QDialog::showEvent(event);
}

void TfmTestList::loadSettings()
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

void TfmTestList::saveSettings()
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
