/*
 * Edits a TPlan's SEMESTER, EDUYEAR and MARKSYSTEM in a modal dialog. The fields start from the
 * plan's current values, accept writes all three back and calls TPlan::Accept, and reject calls
 * TPlan::Reject. Execute builds the dialog on the stack and reports whether it was accepted.
 */
#include "fmplan.h"

#include "plan.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

TfmPlan::TfmPlan(TPlan &plan, QWidget *parent)
    : QDialog(parent)
    , m_plan(plan)
{
    setObjectName(QStringLiteral("TfmPlan"));
    setWindowTitle(LxTr("Параметры плана"));
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    auto *form = new QFormLayout;
    m_semester = new QSpinBox(this);
    m_semester->setRange(1, 12);
    m_year = new QComboBox(this);
    // Each year's text is shown, and the year number is stored as item data for findData and
    // currentData.
    for (const auto &[year, text] : plan.Years())
        m_year->addItem(text, year);
    m_system = new QComboBox(this);
    m_system->addItem(LxTr("5 - бальная"), 5);
    m_system->addItem(LxTr("12 - бальная"), 12);
    form->addRow(LxTr("Семестр"), m_semester);
    form->addRow(LxTr("Учебный год"), m_year);
    form->addRow(LxTr("Система оценивания"), m_system);

    const QVariant semester = plan.Value(QStringLiteral("SEMESTER"));
    // A null semester starts at 1. The spin box range is 1 to 12.
    m_semester->setValue(semester.isNull() ? 1 : semester.toInt());
    const QVariant year = plan.Value(QStringLiteral("EDUYEAR"));
    // A null year selects the last listed year. A year that is not listed makes findData return
    // -1, which leaves no year selected.
    m_year->setCurrentIndex(year.isNull() ? m_year->count() - 1 : m_year->findData(year.toInt()));
    const int system = plan.Value(QStringLiteral("MARKSYSTEM")).toInt();
    // Any scale other than 12, a null value (toInt gives 0) included, shows the 5-point entry.
    m_system->setCurrentIndex(system == 12 ? 1 : 0);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(LxTr("ОК"), QDialogButtonBox::AcceptRole);
    buttons->addButton(LxTr("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmPlan::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmPlan::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool TfmPlan::Execute(TPlan &plan, QWidget *parent)
{
    TfmPlan dialog(plan, parent);
    return dialog.exec() == QDialog::Accepted;
}

void TfmPlan::accept()
{
    // If any write or Accept throws, the error is shown and QDialog::accept is skipped, so the
    // dialog stays open. Values already written stay on the plan.
    try {
        m_plan.SetValue(QStringLiteral("SEMESTER"), m_semester->value());
        m_plan.SetValue(QStringLiteral("EDUYEAR"), m_year->currentData());
        m_plan.SetValue(QStringLiteral("MARKSYSTEM"), m_system->currentData());
        m_plan.Accept();
    } catch (const std::exception &error) {
        ShowError(ErrorMessage(error));
        return;
    }
    QDialog::accept();
}

void TfmPlan::reject()
{
    m_plan.Reject();
    QDialog::reject();
}
