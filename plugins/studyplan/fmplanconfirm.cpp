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

TfmPlanConfirm::TfmPlanConfirm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPlanConfirm"));
    setWindowTitle(LxTr("Утверждение учебного плана"));
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_orderNum = new QLineEdit(this);
    m_orderNum->setMaxLength(12);
    m_orderDate = new QDateEdit(this);
    m_orderDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_orderDate->setCalendarPopup(true);
    // An untouched date is no date: it shows empty until one is chosen.
    m_orderDate->setMinimumDate(QDate(1900, 1, 1));
    m_orderDate->setSpecialValueText(QStringLiteral(" "));
    m_orderDate->setDate(m_orderDate->minimumDate());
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
        m_confirm.SetOrderNum(m_orderNum->text());
        const QDate date = m_orderDate->date();
        m_confirm.SetOrderDate(date == m_orderDate->minimumDate() ? QDate() : date);
        m_confirm.Ok();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elInfo);
        if (ShowError)
            ShowError(message);
        return;
    }
    QDialog::accept();
}

void TfmPlanConfirm::reject()
{
    m_confirm.Cancel();
    QDialog::reject();
}
