/*
 * Shows the order number and date that confirm a curriculum and hands them to TPlanConfirm, which
 * does the work. Open must come before exec. OK writes the values only when the number is
 * non-blank or the date was changed, then calls Ok; an exception keeps the dialog open, with the
 * message logged and shown through ShowError. Cancel calls TPlanConfirm::Cancel before the dialog
 * closes.
 */
#include "fmplanconfirm.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmPlanConfirm::TfmPlanConfirm(QWidget *parent, const TPlanTables &tables)
    : QDialog(parent)
    , m_confirm(tables)
{
    setObjectName(QStringLiteral("fmPlanConfirm"));
    setWindowTitle(LxTr("Утверждение учебного плана"));
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_orderNum = new QLineEdit(this);
    // Order numbers longer than 12 characters cannot be typed.
    m_orderNum->setMaxLength(12);
    m_orderDate = new QDateEdit(this);
    m_orderDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_orderDate->setCalendarPopup(true);
    // Today is offered, so the calendar opens near the order's date; nothing is written until
    // the number or the date is touched.
    m_orderDate->setDate(QDate::currentDate());
    // Connected after the date is set, so today's default does not count as typed; any later
    // change does, even one back to today.
    connect(m_orderDate, &QDateEdit::dateChanged, this, [this] { m_dateTyped = true; });
    form->addRow(LxTr("№ приказа"), m_orderNum);
    form->addRow(LxTr("Дата приказа"), m_orderDate);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LxTr("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmPlanConfirm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmPlanConfirm::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

TfmPlanConfirm::~TfmPlanConfirm() = default;

void TfmPlanConfirm::Open(qint64 epTitleId)
{
    m_confirm.Open(epTitleId);
}

void TfmPlanConfirm::accept()
{
    try {
        // A blank number with an untouched date leaves the stored order as it is. A typed number
        // with an untouched date still writes today's date.
        if (!m_orderNum->text().trimmed().isEmpty() || m_dateTyped) {
            m_confirm.SetOrderNum(m_orderNum->text());
            m_confirm.SetOrderDate(m_orderDate->date());
        }
        m_confirm.Ok();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elInfo);
        if (ShowError)
            ShowError(message);
        // Returning without QDialog::accept keeps the dialog open, so the user can correct the
        // values and press OK again.
        return;
    }
    QDialog::accept();
}

void TfmPlanConfirm::reject()
{
    m_confirm.Cancel();
    QDialog::reject();
}
