/*
 * Wizard dialog over TProtocolMaster, which holds all parameters and the current page. Widget
 * signals send each change into the master unless m_filling is set. The master's Changed signal
 * calls showState, which refills the widgets with m_filling set, enables or hides controls and
 * picks the stacked page. Next, Back and Finish call the master, show any error and refresh. Log
 * lines arrive through LogAdded. While the master is Running, cancel, done and closing do nothing.
 */
#include "fmprotocolmaster.h"

#include "protocols.h"
#include "protocolsmodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>
#include <velmlib/velmutils.h>
#include <velmplugin/printreport.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A date chosen from the calendar only: typed keys are ignored.
class CalendarOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    // A key press returns true, and so is swallowed, for every key except Tab, Backtab, Escape,
    // Return and Enter. Focus can still move and the dialog's own keys still work, while typed
    // characters never reach the date.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape
                   && key != Qt::Key_Return && key != Qt::Key_Enter;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A negative value means the given palette colour. Otherwise the low byte is red, the next green
// and the next blue: 0x0000FF gives pure red.
QColor colorOf(int color, const QColor &system)
{
    if (color < 0)
        return system;
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

TfmProtocolMaster::TfmProtocolMaster(fb::Database &database,
                                     IVelmApplication *application,
                                     const TProtocolMasterArgs &args,
                                     QWidget *parent)
    : QDialog(parent)
    , m_master(std::make_unique<TProtocolMaster>(database, application, args))
{
    setObjectName(QStringLiteral("TfmProtocolMaster"));
    setWindowTitle(LxTr("Мастер создания протоколов"));
    setProperty("HelpContext", 7200);
    ShowInformation = [](const QString &text) { MsgInformation(text); };
    // Inform looks up ShowInformation at call time, so replacing ShowInformation after
    // construction still takes effect.
    m_master->Inform = [this](const QString &text) {
        if (ShowInformation)
            ShowInformation(text);
    };
    // Lets the window repaint during a long run while keeping user input out.
    m_master->OnIdle = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    buildUserInterface();
    // Connected after buildUserInterface because m_logView must already exist.
    connect(m_master.get(), &TProtocolMaster::Changed, this, &TfmProtocolMaster::showState);
    connect(m_master.get(), &TProtocolMaster::LogAdded, this, &TfmProtocolMaster::appendLog);
    connect(m_master.get(), &TProtocolMaster::LogCleared, m_logView, &QTextEdit::clear);
    showState();
    resize(640, 460);
}

TfmProtocolMaster::~TfmProtocolMaster() = default;

QWidget *TfmProtocolMaster::buildParametersPage()
{
    auto *page = new QWidget;
    auto *box = new QGroupBox(LxTr(" Параметры протокола "), page);
    auto *form = new QFormLayout(box);

    m_protocolFor = new QComboBox;
    // Index 0 is speciality, 1 faculty and 2 selected; showState enables the speciality and
    // department boxes by these numbers.
    m_protocolFor->addItems({LxTr("Специальности"), LxTr("Факультета"), LxTr("Выделенных")});
    form->addRow(LxTr("Протокол для"), m_protocolFor);
    m_eduYear = new QLabel;
    form->addRow(LxTr("Учебный год"), m_eduYear);
    m_semester = new QLabel;
    form->addRow(LxTr("Семестр"), m_semester);
    m_speciality = new QComboBox;
    for (const auto &choice : m_master->Specialities())
        m_speciality->addItem(choice.name, choice.id);
    form->addRow(LxTr("Специальность"), m_speciality);
    m_department = new QComboBox;
    for (const auto &choice : m_master->Departments())
        m_department->addItem(choice.name, choice.id);
    form->addRow(LxTr("Подразделение"), m_department);
    m_discipline = new QLabel;
    m_discipline->setWordWrap(true);
    form->addRow(LxTr("Дисциплина"), m_discipline);
    m_rankingType = new QComboBox;
    m_rankingType->addItems({LxTr("Относительное"), LxTr("Абсолютное")});
    form->addRow(LxTr("Тип ранжирования"), m_rankingType);
    m_createDate = new QDateEdit;
    m_createDate->setCalendarPopup(true);
    m_createDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The filter is owned by the date editor. It is also installed on the inner line edit because
    // typed keys arrive there.
    auto *calendarOnly = new CalendarOnly(m_createDate);
    m_createDate->installEventFilter(calendarOnly);
    if (QLineEdit *edit = m_createDate->findChild<QLineEdit *>())
        edit->installEventFilter(calendarOnly);
    form->addRow(LxTr("Дата создания протокола"), m_createDate);

    auto *preliminaryRow = new QHBoxLayout;
    m_preliminary = new QCheckBox(LxTr("Предварительное ранжирование"));
    m_moduleNum = new QSpinBox;
    m_moduleNum->setRange(1, 99);
    preliminaryRow->addWidget(m_preliminary);
    preliminaryRow->addWidget(new QLabel(LxTr("по результатам сдачи ")));
    preliminaryRow->addWidget(m_moduleNum);
    preliminaryRow->addWidget(new QLabel(LxTr("модуля")));
    preliminaryRow->addStretch();
    form->addRow(preliminaryRow);

    auto *ectsRow = new QHBoxLayout;
    m_ectsFromLabel = new QLabel(LxTr("Показатели ECTS брать из"));
    m_ectsFrom = new QComboBox;
    m_ectsFrom->addItems({LxTr("Справочника"), LxTr("Протокола №")});
    m_baseProtocol = new QComboBox;
    // An empty first item with null data stands for no base protocol; showState selects it for a
    // null or unknown ID.
    m_baseProtocol->addItem(QString(), QVariant());
    for (const auto &choice : m_master->BaseProtocols())
        m_baseProtocol->addItem(choice.name, choice.id);
    ectsRow->addWidget(m_ectsFromLabel);
    ectsRow->addWidget(m_ectsFrom);
    ectsRow->addWidget(m_baseProtocol, 1);
    form->addRow(ectsRow);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addStretch();

    // Without the m_filling check, showState's own updates would be sent back into the master as
    // user choices.
    connect(m_protocolFor, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_master->SetProtocolFor(index);
    });
    connect(m_speciality, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_master->SetSpecialityID(m_speciality->itemData(index).toInt());
    });
    connect(m_department, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_master->SetDepartmentID(m_department->itemData(index));
    });
    connect(m_rankingType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_master->SetRankingType(index);
    });
    connect(m_createDate, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (!m_filling)
            m_master->SetCreateDate(date);
    });
    connect(m_preliminary, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_master->SetPreliminary(on);
    });
    connect(m_moduleNum, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_filling)
            m_master->SetModuleNum(value);
    });
    connect(m_ectsFrom, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_master->SetEctsFromProtocol(index == 1);
    });
    connect(m_baseProtocol, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_master->SetBaseProtocolID(m_baseProtocol->itemData(index));
    });
    return page;
}

void TfmProtocolMaster::buildUserInterface()
{
    m_pages = new QStackedWidget;
    // The pages are added in the order 0 parameters, 1 thresholds, 2 log, 3 print, which
    // showState's indices rely on.
    m_pages->addWidget(buildParametersPage());

    auto *thresholdsPage = new QWidget;
    auto *thresholdsLayout = new QVBoxLayout(thresholdsPage);
    thresholdsLayout->addWidget(new QLabel(LxTr("Показатели ECTS")));
    m_thresholds = new QTableView;
    // The model reads the master's thresholds and is owned by the table view.
    auto *thresholds = new TProtocolsModel(&m_master->Thresholds(), m_thresholds);
    thresholds->SetCaptions({{QStringLiteral("ECTS"), QStringLiteral("ECTS")},
                             {QStringLiteral("CREDITS_MIN"), LxTr("Баллы от")},
                             {QStringLiteral("CREDITS_MAX"), LxTr("Баллы до")}});
    m_thresholds->setModel(thresholds);
    m_thresholds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_thresholds->verticalHeader()->hide();
    thresholdsLayout->addWidget(m_thresholds);
    m_pages->addWidget(thresholdsPage);

    auto *logPage = new QWidget;
    auto *logLayout = new QVBoxLayout(logPage);
    m_logView = new QTextEdit;
    m_logView->setReadOnly(true);
    logLayout->addWidget(m_logView);
    m_pages->addWidget(logPage);

    auto *printPage = new QWidget;
    auto *printLayout = new QVBoxLayout(printPage);
    auto *ready = new QLabel(LxTr("Всё готово для печати протокола"));
    ready->setAlignment(Qt::AlignCenter);
    printLayout->addWidget(ready);
    m_pages->addWidget(printPage);

    m_back = new QPushButton(LxTr("<< Назад"));
    m_next = new QPushButton(LxTr("Далее >>"));
    m_finish = new QPushButton(LxTr("Готово"));
    m_cancel = new QPushButton(LxTr("Отмена"));
    m_next->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, &TfmProtocolMaster::back);
    connect(m_next, &QPushButton::clicked, this, &TfmProtocolMaster::next);
    // On the print page the finish button prints; elsewhere it finishes the protocol.
    connect(m_finish, &QPushButton::clicked, this, [this] {
        if (m_master->CurrentPage() == TProtocolMaster::Page::Print)
            print();
        else
            finish();
    });
    connect(m_cancel, &QPushButton::clicked, this, &TfmProtocolMaster::cancel);
    // Ctrl+Return moves to the next page, like the Next button.
    auto *nextKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(nextKey, &QShortcut::activated, this, &TfmProtocolMaster::next);
}

int TfmProtocolMaster::PageIndex() const
{
    return m_pages->currentIndex();
}

void TfmProtocolMaster::showState()
{
    const TProtocolMaster &m = *m_master;
    m_filling = true;
    m_protocolFor->setCurrentIndex(m.ProtocolFor());
    m_eduYear->setText(m.EduYearText());
    m_semester->setText(QString::number(m.Semester()));
    // findData gives -1 for an ID missing from the list, which leaves the box with no selection.
    m_speciality->setCurrentIndex(m_speciality->findData(m.SpecialityID()));
    m_department->setCurrentIndex(
            m.DepartmentID().isNull() ? -1 : m_department->findData(m.DepartmentID()));
    m_discipline->setText(m.DisciplineName());
    m_rankingType->setCurrentIndex(m.RankingType());
    m_createDate->setDate(m.CreateDate());
    m_preliminary->setChecked(m.Preliminary());
    m_moduleNum->setValue(m.ModuleNum());
    m_ectsFrom->setCurrentIndex(m.EctsFromProtocol() ? 1 : 0);
    // A base protocol missing from the list falls back to the empty item rather than no selection.
    m_baseProtocol->setCurrentIndex(
            m.BaseProtocolID().isNull()
                    ? 0
                    : std::max(0, m_baseProtocol->findData(m.BaseProtocolID())));
    // Cleared before enabling, so later user changes reach the master again.
    m_filling = false;

    const bool dependent = m.IsDependent();
    const bool onParameters = m.CurrentPage() == TProtocolMaster::Page::Parameters;
    m_protocolFor->setEnabled(!dependent);
    m_speciality->setEnabled(!dependent && m.ProtocolFor() != 2);
    m_department->setEnabled(!dependent && m.ProtocolFor() == 1);
    m_rankingType->setEnabled(!dependent);
    m_preliminary->setEnabled(!m.PreliminaryFixed());
    m_moduleNum->setEnabled(m.Preliminary());
    // The ECTS source row is shown only for absolute ranking (index 1), and the protocol list only
    // when the source is a protocol.
    const bool absolute = m.RankingType() == 1;
    m_ectsFromLabel->setVisible(absolute);
    m_ectsFrom->setVisible(absolute);
    m_ectsFrom->setEnabled(!dependent);
    m_baseProtocol->setVisible(absolute && m.EctsFromProtocol());
    m_baseProtocol->setEnabled(!dependent);

    switch (m.CurrentPage()) {
    case TProtocolMaster::Page::Parameters:
        m_pages->setCurrentIndex(0);
        break;
    case TProtocolMaster::Page::Thresholds:
        m_pages->setCurrentIndex(1);
        m_thresholds->resizeColumnsToContents();
        break;
    case TProtocolMaster::Page::Log:
        m_pages->setCurrentIndex(2);
        break;
    case TProtocolMaster::Page::Print:
        m_pages->setCurrentIndex(3);
        break;
    }
    const bool running = m.Running();
    const bool printing = m.CurrentPage() == TProtocolMaster::Page::Print;
    m_back->setEnabled(m.CanBack());
    m_back->setVisible(!printing);
    m_next->setEnabled(m.CanNext());
    m_next->setVisible(!printing);
    m_finish->setText(printing ? LxTr("Печать") : LxTr("Готово"));
    // On the print page the button stays enabled whatever CanFinish says.
    m_finish->setEnabled(printing || m.CanFinish());
    m_cancel->setText(printing ? LxTr("Закрыть") : LxTr("Отмена"));
    // Cancel is disabled while the master runs; cancel, done and closeEvent also check Running.
    m_cancel->setEnabled(!running);
    Q_UNUSED(onParameters);
}

void TfmProtocolMaster::appendLog(const TProtocolMaster::LogLine &line)
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    // A size of 0 or less falls back to 8 points, and a negative colour falls back to the palette
    // through colorOf.
    format.setFontPointSize(line.FontSize > 0 ? line.FontSize : 8);
    format.setForeground(colorOf(line.FontColor, palette().color(QPalette::WindowText)));
    format.setBackground(colorOf(line.BackColor, palette().color(QPalette::Base)));
    QTextCursor cursor(m_logView->document());
    cursor.movePosition(QTextCursor::End);
    QString text = line.Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A new block is started only after existing text, so the first line has no blank line above
    // it.
    if (!m_logView->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text, format);
    m_logView->ensureCursorVisible();
}

void TfmProtocolMaster::next()
{
    // The error is shown, and showState still runs so the widgets show whatever state the master
    // reached.
    try {
        m_master->Next();
    } catch (const std::exception &e) {
        MsgErrorAnywhere(ErrorMessage(e));
    }
    showState();
}

void TfmProtocolMaster::back()
{
    try {
        m_master->Back();
    } catch (const std::exception &e) {
        MsgErrorAnywhere(ErrorMessage(e));
    }
    showState();
}

void TfmProtocolMaster::finish()
{
    try {
        m_master->Finish();
    } catch (const std::exception &e) {
        MsgErrorAnywhere(ErrorMessage(e));
    }
    showState();
}

void TfmProtocolMaster::print()
{
    // Prints the report for the created protocol. The page does not change, so no refresh follows.
    try {
        PrintReport(TProtocols::ReportFile(),
                    {{QStringLiteral("PROTOCOLID"), m_master->ProtocolID()}});
    } catch (const std::exception &e) {
        MsgErrorAnywhere(ErrorMessage(e));
    }
}

void TfmProtocolMaster::cancel()
{
    if (m_master->Running())
        return;
    // Closing from the print page counts as accepted; closing from any other page counts as
    // rejected.
    if (m_master->CurrentPage() == TProtocolMaster::Page::Print)
        accept();
    else
        reject();
}

// Every close path ends here and is ignored while the master runs. An error from Close is shown,
// but the dialog still closes.
void TfmProtocolMaster::done(int result)
{
    if (m_master->Running())
        return;
    try {
        m_master->Close();
    } catch (const std::exception &e) {
        MsgErrorAnywhere(ErrorMessage(e));
    }
    QDialog::done(result);
}

void TfmProtocolMaster::closeEvent(QCloseEvent *event)
{
    if (m_master->Running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Runs after the window is shown, so the master's first warning appears over a visible dialog.
void TfmProtocolMaster::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QString warning = m_master->TakeFirstWarning();
    if (!warning.isEmpty() && ShowInformation)
        ShowInformation(warning);
}
