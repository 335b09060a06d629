/*
 * Drives the confirmation of one order through a TOrderConfirmation that the dialog owns. The
 * constructor sends that object's log output into the rich-text log and fills the number and date
 * fields. Run starts the confirmation and, once the state is Confirmed, applies it and accepts.
 * updateButtons recomputes the controls after every log line and after every run, so their state
 * follows Running and CurrentState. Cancel and the close box both go through CanLeave.
 */
#include "fmorderconfirm.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>
#include <velmtypelib/ilxparams.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

TfmOrderConfirm::TfmOrderConfirm(IVelmApplication *application, int ncOrderId, QWidget *parent)
    : QDialog(parent)
    , m_confirmation(std::make_unique<TOrderConfirmation>(application))
    , m_ncOrderId(ncOrderId)
{
    setObjectName(QStringLiteral("fmOrderConfirm"));
    setWindowTitle(LxTr("Утверждение приказа"));
    setModal(true);
    setProperty("HelpContext", 2310);
    Question = [](const QString &question) { return MsgConfirmation(question); };

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edNumber = new QLineEdit(this);
    edNumber->setMaxLength(12);
    edDate = new QLineEdit(this);
    // Digits only, in the dd.MM.yyyy shape that fillFromOrder writes, with '_' for empty places.
    edDate->setInputMask(QStringLiteral("99.99.9999;_"));
    form->addRow(LxTr("Номер приказа"), edNumber);
    form->addRow(LxTr("Дата утверждения приказа"), edDate);
    layout->addLayout(form);
    reLog = new QTextEdit(this);
    reLog->setReadOnly(true);
    reLog->setAcceptRichText(true);
    layout->addWidget(reLog, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnConfirm = new QPushButton(LxTr("Утвердить"), this);
    btnConfirm->setDefault(true);
    btnCancel = new QPushButton(LxTr("Отмена"), this);
    buttons->addWidget(btnConfirm);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(560, 420);

    // Each line the confirmation writes comes through appendLog, which also pumps events, so the
    // log grows while the run is still going.
    m_confirmation->Output
            = [this](const QString &text, int size, int color) { appendLog(text, size, color); };
    m_confirmation->ClearLog = [this] { reLog->clear(); };
    connect(edNumber, &QLineEdit::textChanged, this, &TfmOrderConfirm::updateButtons);
    connect(edDate, &QLineEdit::textChanged, this, &TfmOrderConfirm::updateButtons);
    // Errors from a run are logged and shown and never leave the slot; Run's guard has already
    // restored the buttons by then.
    connect(btnConfirm, &QPushButton::clicked, this, [this] {
        try {
            Run();
        } catch (const std::exception &error) {
            Log(ErrorMessage(error), elAppException);
            MsgError(ErrorMessage(error));
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &TfmOrderConfirm::reject);
    fillFromOrder();
    updateButtons();
}

TfmOrderConfirm::~TfmOrderConfirm() = default;

// Centres the frame on the screen's available area before exec. Only Accepted, which Run reaches
// after Apply, gives true.
bool TfmOrderConfirm::Execute(IVelmApplication *application, int ncOrderId, QWidget *parent)
{
    TfmOrderConfirm window(application, ncOrderId, parent);
    if (const QScreen *screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    return window.exec() == QDialog::Accepted;
}

void TfmOrderConfirm::fillFromOrder()
{
    // The order date the head section asked for is the likely date of confirmation.
    QDate date = QDate::currentDate();
    try {
        // Without a connected database the date stays today. A failure while reading is logged and
        // swallowed, so the dialog still opens.
        if (DM && DM->DB() && DM->DB()->isConnected()) {
            fb::Transaction tr(*DM->DB());
            const QByteArray props
                    = fb::Query::scalar(tr,
                                        QStringLiteral("select PROPERTYVALUES from NCORDERS "
                                                       "where NCORDERID = :ID"),
                                        {{QStringLiteral("ID"), m_ncOrderId}})
                              .toByteArray();
            tr.commit();
            // An empty PROPERTYVALUES or an invalid ORDERDATE leaves today's date.
            if (!props.isEmpty()) {
                auto params = CoLxParams::Create();
                params->LoadFromBytes(props);
                const QDate ordered = params->Value(QStringLiteral("ORDERDATE")).toDate();
                if (ordered.isValid())
                    date = ordered;
            }
        }
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elError);
    }
    edDate->setText(date.toString(QStringLiteral("dd.MM.yyyy")));
}

void TfmOrderConfirm::updateButtons()
{
    // Once confirmed, the button reads "Применить" and is enabled whatever the fields hold, and
    // the fields lock. Before that, CanConfirm on the raw field texts decides. Nothing is
    // clickable during a run.
    const bool running = m_confirmation->Running();
    const bool confirmed = m_confirmation->CurrentState() == TOrderConfirmation::State::Confirmed;
    btnConfirm->setText(confirmed ? LxTr("Применить") : LxTr("Утвердить"));
    btnConfirm->setEnabled(
            !running
            && (confirmed || TOrderConfirmation::CanConfirm(edNumber->text(), edDate->text())));
    btnCancel->setEnabled(!running);
    edNumber->setReadOnly(running || confirmed);
    edDate->setReadOnly(running || confirmed);
}

void TfmOrderConfirm::Run()
{
    // A second click that arrives through the event pumping in appendLog returns here instead of
    // starting a nested run.
    if (m_confirmation->Running())
        return;
    if (m_confirmation->CurrentState() == TOrderConfirmation::State::Confirmed) {
        m_confirmation->Apply();
        accept();
        return;
    }
    // The guard's destructor calls updateButtons however Confirm ends, even by an exception that
    // the click handler then reports, so the buttons never stay disabled.
    struct Buttons
    {
        TfmOrderConfirm *window;
        ~Buttons() { window->updateButtons(); }
    } buttons{this};
    btnConfirm->setEnabled(false);
    btnCancel->setEnabled(false);
    m_confirmation->Confirm(m_ncOrderId, edNumber->text(), edDate->text());
}

void TfmOrderConfirm::appendLog(const QString &text, int fontSize, int bgrColor)
{
    if (isVisible())
        reLog->setFocus();
    QTextCursor cursor(reLog->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("MS Sans Serif")});
    format.setFontPointSize(fontSize > 0 ? fontSize : 8);
    // Red sits in the low byte, green in the next and blue in the third, so 0x0000FF is pure red
    // and 0xFF0000 pure blue.
    format.setForeground(QColor(bgrColor & 0xFF, (bgrColor >> 8) & 0xFF, (bgrColor >> 16) & 0xFF));
    format.setBackground(Qt::white);
    // CRLF and lone CR both become line feeds, so "a\r\nb\rc" shows as three lines.
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    cursor.insertText(plain, format);
    reLog->setTextCursor(cursor);
    reLog->verticalScrollBar()->setValue(reLog->verticalScrollBar()->maximum());
    updateButtons();
    // Pumping events repaints the log between statements; this is why Run and CanLeave check
    // Running.
    QApplication::processEvents();
}

bool TfmOrderConfirm::CanLeave()
{
    if (m_confirmation->Running())
        return false;
    if (m_confirmation->InTransaction()
        && !Question(LxTr("Внимание! Приказом были произведены изменения БД.\r\nХотите выйти без "
                          "сохранения изменений?")))
        return false;
    // A failing Cancel is logged, but leaving is still allowed.
    try {
        m_confirmation->Cancel();
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elError);
    }
    return true;
}

void TfmOrderConfirm::reject()
{
    if (CanLeave())
        QDialog::reject();
}

void TfmOrderConfirm::closeEvent(QCloseEvent *event)
{
    // An accepted dialog has already applied, so it closes without asking. Otherwise the event is
    // ignored when CanLeave refuses.
    if (result() == QDialog::Accepted || CanLeave())
        QDialog::closeEvent(event);
    else
        event->ignore();
}
