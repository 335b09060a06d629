/*
 * Dialog for a protocol's number and approval date, backed by TProtocolConfirm. It fills both
 * editors from the confirm object and sends every edit back through signal handlers. OK calls Ok
 * and closes: accepted if something was changed, rejected if not. If Ok throws, ShowError shows
 * the message and the dialog stays open. Cancel calls the confirm's Cancel. The window position is
 * read from and written to the application settings under the object name.
 */
#include "fmprotocolconfirm.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmlib/velmutils.h>

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TfmProtocolConfirm::TfmProtocolConfirm(const QVariant &protocolId, QWidget *parent)
    : QDialog(parent)
    , m_confirm(std::make_unique<TProtocolConfirm>(protocolId))
{
    // The object name is set first because it is the settings section where the position is read
    // and written.
    setObjectName(QStringLiteral("TfmProtocolConfirm"));
    setWindowTitle(LxTr("Утверждение протокола"));
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    m_number = new QLineEdit(m_confirm->Number());
    m_number->setMaxLength(TProtocolConfirm::MaxNumberLength);
    // With no stored date the editor shows today, and the next step writes that date into the
    // confirm object so the editor and the object agree.
    m_date = new QDateEdit(m_confirm->Date().isValid() ? m_confirm->Date() : QDate::currentDate());
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    if (!m_confirm->Date().isValid())
        m_confirm->SetDate(m_date->date());
    auto *form = new QFormLayout(this);
    form->addRow(LxTr("№ протокола"), m_number);
    form->addRow(LxTr("Дата утв. протокола"), m_date);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(LxTr("ОК"), QDialogButtonBox::AcceptRole);
    buttons->addButton(LxTr("Отмена"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmProtocolConfirm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmProtocolConfirm::reject);
    // Every keystroke and date change goes straight into the confirm object, so Ok works on
    // exactly what is shown.
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_confirm->SetNumber(text);
    });
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        m_confirm->SetDate(date);
    });

    const QDomDocument document = AppSettings();
    // The position is restored only when both coordinates are stored; the -1 defaults mean nothing
    // was saved.
    if (!document.isNull()) {
        TXMLIniFile settings(document);
        const int left = settings.ReadInteger(objectName(), QStringLiteral("Left"), -1);
        const int top = settings.ReadInteger(objectName(), QStringLiteral("Top"), -1);
        if (left >= 0 && top >= 0)
            move(left, top);
    }
}

TfmProtocolConfirm::~TfmProtocolConfirm() = default;

void TfmProtocolConfirm::saveGeometrySetting()
{
    QDomDocument document = AppSettings();
    // Without application settings nothing is written.
    if (document.isNull())
        return;
    TXMLIniFile settings(document);
    settings.WriteInteger(objectName(), QStringLiteral("Left"), x());
    settings.WriteInteger(objectName(), QStringLiteral("Top"), y());
}

void TfmProtocolConfirm::accept()
{
    try {
        // Taken before Ok runs, so the dialog's result follows the state before writing.
        const bool modified = m_confirm->Modified();
        m_confirm->Ok();
        saveGeometrySetting();
        if (modified)
            QDialog::accept();
        else
            QDialog::reject();
    } catch (const std::exception &e) {
        if (ShowError)
            ShowError(ErrorMessage(e));
    }
}

void TfmProtocolConfirm::reject()
{
    // Cancel always closes the dialog, after the confirm object is cancelled and the position
    // saved.
    m_confirm->Cancel();
    saveGeometrySetting();
    QDialog::reject();
}
