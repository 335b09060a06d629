/*
 * Implements the wizard that prepares and creates exam sheets in bulk, on four stacked pages:
 * parameters, a preview of the prepared sheets, creation with a progress bar, and printing. The
 * buttons never switch pages themselves. Each one calls a step of m_flow through run(), which
 * reports errors, and then updateButtons() shows the page and button states that m_flow reports.
 * Prepare, StoreShown, Show, Create and Print do the page work: they read the widgets into
 * params(), fill m_create and drive the preview frame. Settings are loaded in init() and saved in
 * done().
 */
#include "fmtestlistcreate.h"

#include "frtestlist.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmlib/velmutils.h>
#include <velmplugin/printreport.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

// Delegates the widget build to the named constructor, then stores the card's context. init()
// comes last because it reads settings into widgets that must already exist.
TfmTestListCreate::TfmTestListCreate(IVelmApplication *application,
                                     const QVariant &studentId,
                                     int planId,
                                     const QList<int> &numOrders,
                                     std::function<QString()> selectedStudents,
                                     QWidget *parent)
    : TfmTestListCreate(application, QStringLiteral("TfmTestListCreate"), parent)
{
    m_studentId = studentId;
    m_planId = planId;
    m_numOrders = numOrders;
    m_selectedStudents = std::move(selectedStudents);
    init();
}

TfmTestListCreate::TfmTestListCreate(IVelmApplication *application,
                                     const QString &name,
                                     QWidget *parent)
    : QDialog(parent)
    , m_application(application)
{
    // The object name is also the section under which the wizard's settings are stored.
    setObjectName(name);
    setWindowTitle(LxTr("Создание зачётно-экзаменационных ведомостей"));
    resize(640, 520);
    // Replaceable, like the sheet window's questions, so a test can catch errors without a message
    // box.
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };

    m_pages = new QStackedWidget(this);

    // Parameters.
    auto *params = new QWidget(m_pages);
    auto *paramsLayout = new QVBoxLayout(params);
    auto *sheetBox = new QGroupBox(LxTr("Параметры ведомостей"), params);
    auto *sheetForm = new QFormLayout(sheetBox);
    m_sheetForm = sheetForm;
    m_date = new QLineEdit(sheetBox);
    m_date->setInputMask(QStringLiteral("99.99.9999;_"));
    sheetForm->addRow(LxTr("Дата сдачи"), m_date);
    m_for = new QComboBox(sheetBox);
    // The item order matters: readParams casts the current index to TTestListSet::For, and the
    // index itself is stored as ForIndex.
    m_for->addItems({LxTrC("sheet for", "Группы"),
                     LxTr("Курса по группам"),
                     LxTr("Курса"),
                     LxTr("Выделенных"),
                     LxTr("Выделенных по группам")});
    sheetForm->addRow(LxTr("Ведомость для"), m_for);
    m_retake = new QCheckBox(LxTr("Пересдача"), sheetBox);
    sheetForm->addRow(QString(), m_retake);
    auto *limitRow = new QHBoxLayout;
    m_limitOn = new QCheckBox(LxTr("Макс. студентов в ведомости"), sheetBox);
    m_maxStudents = new QSpinBox(sheetBox);
    m_maxStudents->setRange(1, 9999);
    limitRow->addWidget(m_limitOn);
    limitRow->addWidget(m_maxStudents);
    limitRow->addStretch(1);
    sheetForm->addRow(limitRow);
    paramsLayout->addWidget(sheetBox);
    auto *numBox = new QGroupBox(LxTr("Параметры автонумерации"), params);
    auto *numForm = new QFormLayout(numBox);
    m_template = new QComboBox(numBox);
    m_template->setEditable(true);
    // The field stays editable, so any text, not just these items, is passed on as the numbering
    // template.
    m_template->addItems({QStringLiteral("N"),
                          QStringLiteral("K/N"),
                          QStringLiteral("N/G"),
                          QStringLiteral("D/G"),
                          QStringLiteral("Y.N")});
    m_template->setToolTip(LxTr("N - текущий номер\r\nK - курс\r\nG - № группы\r\nD - № "
                                "дисциплины\r\nY - две цифры года"));
    numForm->addRow(LxTr("Шаблон"), m_template);
    m_n = new QSpinBox(numBox);
    m_n->setRange(1, 999999);
    numForm->addRow(LxTr("Текущий номер (N)"), m_n);
    m_d = new QSpinBox(numBox);
    m_d->setRange(1, 999999);
    numForm->addRow(LxTr("Номер дисциплины (D)"), m_d);
    paramsLayout->addWidget(numBox);
    paramsLayout->addStretch(1);
    m_pages->addWidget(params);

    // The prepared sheets.
    auto *sheets = new QWidget(m_pages);
    auto *sheetsLayout = new QVBoxLayout(sheets);
    m_sheetPosition = new QLabel(sheets);
    sheetsLayout->addWidget(m_sheetPosition);
    m_frame = new TfrTestList(sheets);
    sheetsLayout->addWidget(m_frame, 1);
    m_pages->addWidget(sheets);

    // Creation.
    auto *create = new QWidget(m_pages);
    auto *createLayout = new QVBoxLayout(create);
    createLayout->addWidget(
            new QLabel(LxTr("Всё готово для создания зачётно-экзаменационных ведомостей"), create));
    m_progress = new QProgressBar(create);
    createLayout->addWidget(m_progress);
    createLayout->addStretch(1);
    m_pages->addWidget(create);

    // Printing.
    auto *print = new QWidget(m_pages);
    auto *printLayout = new QVBoxLayout(print);
    printLayout->addWidget(new QLabel(LxTr("Всё готово для печати ведомостей"), print));
    printLayout->addStretch(1);
    m_pages->addWidget(print);

    auto *buttons = new QHBoxLayout;
    m_back = new QPushButton(LxTr("<< Назад"), this);
    m_next = new QPushButton(LxTr("Далее >>"), this);
    m_done = new QPushButton(LxTr("Готово"), this);
    m_default = new QPushButton(LxTr("Создать"), this);
    m_cancel = new QPushButton(LxTr("Отмена"), this);
    buttons->addStretch(1);
    for (QPushButton *button : {m_back, m_next, m_done, m_default, m_cancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    // Every step button goes through run(), so an exception from a step is shown and the buttons
    // are still updated.
    connect(m_back, &QPushButton::clicked, this, [this] { run(&TTestListWizardFlow::Back); });
    connect(m_next, &QPushButton::clicked, this, [this] { run(&TTestListWizardFlow::Next); });
    connect(m_done, &QPushButton::clicked, this, [this] { run(&TTestListWizardFlow::Done); });
    connect(m_default, &QPushButton::clicked, this, [this] { run(&TTestListWizardFlow::Default); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Once sheets were created, Cancel accepts, which is what lets Execute return true.
        if (m_flow.Created())
            accept();
        else
            reject();
    });
    auto *nextKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Return")), this);
    connect(nextKey, &QShortcut::activated, this, [this] {
        // The shortcut follows the button's own state, so it cannot skip a step the button would
        // refuse.
        if (m_next->isEnabled() && m_next->isVisible())
            m_next->click();
    });
    // Only follows later toggles, so init() sets the spin box's starting state itself.
    connect(m_limitOn, &QCheckBox::toggled, m_maxStudents, &QSpinBox::setEnabled);
    // Next also depends on the choice, so the buttons are re-evaluated whenever it changes.
    connect(m_for, &QComboBox::currentIndexChanged, this, [this] { updateButtons(); });
}

void TfmTestListCreate::init()
{
    loadSettings();
    m_maxStudents->setEnabled(m_limitOn->isChecked());
    updateButtons();
}

TfmTestListCreate::~TfmTestListCreate() = default;

bool TfmTestListCreate::Execute(IVelmApplication *application,
                                const QVariant &studentId,
                                int planId,
                                const QList<int> &numOrders,
                                std::function<QString()> selectedStudents,
                                QWidget *parent)
{
    TfmTestListCreate wizard(
            application, studentId, planId, numOrders, std::move(selectedStudents), parent);
    // True only when the dialog was accepted and sheets were actually created.
    return wizard.exec() == QDialog::Accepted && wizard.created();
}

TfmTestListCreate::Page TfmTestListCreate::CurrentPage() const
{
    return m_flow.CurrentPage();
}

void TfmTestListCreate::Next()
{
    m_flow.Next();
    updateButtons();
}

void TfmTestListCreate::Back()
{
    m_flow.Back();
    updateButtons();
}

void TfmTestListCreate::Done()
{
    m_flow.Done();
    updateButtons();
}

void TfmTestListCreate::Default()
{
    m_flow.Default();
    updateButtons();
}

void TfmTestListCreate::run(void (TTestListWizardFlow::*step)())
{
    try {
        (m_flow.*step)();
    } catch (const std::exception &error) {
        // Takes back the wait cursor, so a failed step does not leave it showing. updateButtons
        // below runs after failure as well as after success.
        QApplication::restoreOverrideCursor();
        ShowError(ErrorMessage(error));
    }
    updateButtons();
}

void TfmTestListCreate::readParams()
{
    const QDate date = QDate::fromString(m_date->text(), QStringLiteral("dd.MM.yyyy"));
    // With this input mask an untouched field reads as "..", which means no date. Any other text
    // must parse as dd.MM.yyyy, so a day of 32 is refused. The throw comes before params are
    // touched, so they keep their old values.
    if (m_date->text() != QLatin1String("..") && !date.isValid())
        throw LxError(LxTr("Неверная дата сдачи"));
    TTestListParams &p = params();
    p.TestDate = date.isValid() ? QVariant(date) : QVariant();
    p.Choice = TTestListSet::For(m_for->currentIndex());
    p.Retake = m_retake->isChecked();
    p.LimitOn = m_limitOn->isChecked();
    p.MaxStudents = m_maxStudents->value();
    p.AutoNum.Template = m_template->currentText();
    p.AutoNum.N = m_n->value();
    p.AutoNum.D = m_d->value();
}

void TfmTestListCreate::prepare()
{
    // The selected-student list is requested only for the two selection choices and only when a
    // callback was given. Otherwise an empty string is passed.
    const bool selection = m_create.Choice == TTestListSet::ForSelected
                           || m_create.Choice == TTestListSet::ForSelectedByGroups;
    m_create.Prepare(m_studentId,
                     m_planId,
                     m_numOrders,
                     selection && m_selectedStudents ? m_selectedStudents() : QString());
}

void TfmTestListCreate::create(const std::function<void(int)> &progress)
{
    m_create.Create(progress);
}

void TfmTestListCreate::print()
{
    // The report receives the ids of the sheets just created under the TESTLISTS parameter.
    PrintReport(
            // NOTR: the report's file name
            QStringLiteral("Зачетно-экзаменационная ведомость.xrp"),
            {{QStringLiteral("TESTLISTS"), m_create.TestListIds()}},
            m_application);
}

QString TfmTestListCreate::shownGroup(int index)
{
    return sheets().Sheets.at(index).GroupNum;
}

int TfmTestListCreate::Prepare()
{
    // Parameters are read before the wait cursor is set, so a bad date throws without changing the
    // cursor. The cursor is restored on both the failing and the normal path.
    readParams();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        prepare();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return int(sheets().Sheets.size());
}

void TfmTestListCreate::StoreShown()
{
    m_frame->Store();
}

void TfmTestListCreate::Show(int index)
{
    // An index outside 0..count-1, such as -1, clears the frame. The caption is 1-based, so index
    // 0 of 3 sheets reads as sheet 1 of 3, and it is empty when nothing was prepared.
    const int count = int(sheets().Sheets.size());
    if (index >= 0 && index < count)
        m_frame->Show(&sheets().Sheets[index], shownGroup(index));
    else
        m_frame->Show(nullptr);
    m_sheetPosition->setText(
            count > 0 ? FormatText(LxTr("Ведомость %s из %s"),
                                   {QString::number(index + 1), QString::number(count)})
                      : QString());
}

void TfmTestListCreate::Create()
{
    // The bar runs from 0 to the sheet count, and the callback moves it to each position that
    // Create reports.
    m_progress->setRange(0, int(sheets().Sheets.size()));
    m_progress->setValue(0);
    create([this](int position) { m_progress->setValue(position); });
    // Puts params' N back into the field, so the field and the settings saved at closing hold the
    // number that params have after creation.
    m_n->setValue(params().AutoNum.N);
}

void TfmTestListCreate::Print()
{
    print();
}

void TfmTestListCreate::updateButtons()
{
    // The page index is the Page value itself, which relies on the pages having been added in the
    // enum's order.
    m_pages->setCurrentIndex(m_flow.CurrentPage());
    for (QPushButton *button : {m_back, m_next, m_done})
        button->setVisible(m_flow.StepButtonsShown());
    m_back->setEnabled(m_flow.CanBack());
    // Next also needs an item chosen in the for combo.
    m_next->setEnabled(m_flow.CanNext() && m_for->currentIndex() >= 0);
    m_done->setEnabled(m_flow.CanDone());
    m_default->setVisible(m_flow.DefaultShown());
    m_default->setText(m_flow.DefaultPrints() ? LxTr("Печать") : LxTr("Создать"));
    m_default->setDefault(m_flow.DefaultShown());
    m_next->setDefault(m_flow.StepButtonsShown());
    // After creation the cancel button reads as close, and its click then accepts.
    m_cancel->setText(m_flow.Created() ? LxTr("Закрыть") : LxTr("Отмена"));
}

void TfmTestListCreate::done(int result)
{
    // done() is reached by accept, reject and closing the window, so the settings are saved on
    // every way out.
    saveSettings();
    QDialog::done(result);
}

void TfmTestListCreate::loadSettings()
{
    const QString Section = objectName();
    TTestListParams &p = params();
    // Max students, N and D come from params' own settings. The other fields come from this
    // window's section.
    p.LoadSettings();
    QDomDocument document = AppSettings();
    if (!document.isNull()) {
        try {
            TXMLIniFile settings(document);
            const int choice = settings.ReadInteger(Section, QStringLiteral("ForIndex"), 0);
            // A stored index outside the combo's range falls back to the first item.
            m_for->setCurrentIndex(choice >= 0 && choice < m_for->count() ? choice : 0);
            m_retake->setChecked(settings.ReadBool(Section, QStringLiteral("Retake"), false));
            m_limitOn->setChecked(settings.ReadBool(Section, QStringLiteral("LimitOn"), false));
            m_template->setCurrentText(settings.ReadString(
                    Section, QStringLiteral("Template"), QStringLiteral("Y.N")));
            const QByteArray geometry = QByteArray::fromBase64(
                    settings.ReadString(Section, QStringLiteral("Geometry"), {}).toLatin1());
            if (!geometry.isEmpty())
                restoreGeometry(geometry);
        } catch (const LxError &error) {
            Log(error.message(), elError);
        }
    } else {
        // Without a settings document the template gets the same default as the read above.
        m_template->setCurrentText(QStringLiteral("Y.N"));
    }
    m_maxStudents->setValue(p.MaxStudents);
    m_n->setValue(p.AutoNum.N);
    m_d->setValue(p.AutoNum.D);
}

void TfmTestListCreate::saveSettings()
{
    const QString Section = objectName();
    TTestListParams &p = params();
    // readParams runs only on Prepare, so the spin values are copied into params here, before
    // params save their settings.
    p.MaxStudents = m_maxStudents->value();
    p.AutoNum.N = m_n->value();
    p.AutoNum.D = m_d->value();
    p.SaveSettings();
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        settings.WriteInteger(Section, QStringLiteral("ForIndex"), m_for->currentIndex());
        settings.WriteBool(Section, QStringLiteral("Retake"), m_retake->isChecked());
        settings.WriteBool(Section, QStringLiteral("LimitOn"), m_limitOn->isChecked());
        settings.WriteString(Section, QStringLiteral("Template"), m_template->currentText());
        settings.WriteString(Section,
                             QStringLiteral("Geometry"),
                             QString::fromLatin1(saveGeometry().toBase64()));
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}
