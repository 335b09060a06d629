/*
 * Asks for a graduation year from the GUIDE_EDUYEAR table, preselecting the year saved by the last
 * confirmed choice or, when none was saved, the current calendar year. OK is enabled only while an
 * item is current, and accept writes the chosen year back to the settings before closing.
 */
#include "fmissueyear.h"

#include "minstatsettings.h"

#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmIssueYear::TfmIssueYear(QWidget *parent)
    : QDialog(parent)
    , m_year(new QComboBox(this))
{
    setWindowTitle(LxTr("Год выпуска"));
    // If DM or its DB() is null, the combo stays empty, so OK stays disabled and the dialog can
    // only be cancelled.
    if (DM && DM->DB()) {
        fb::Query query(*DM->Tran(),
                        QStringLiteral("SELECT EDUYEAR FROM GUIDE_EDUYEAR ORDER BY EDUYEAR"));
        DM->Tran()->ensureStarted();
        query.execute();
        // The text is the year as shown, the data its integer, so findData with the saved integer
        // can match it.
        while (query.next())
            m_year->addItem(query.value(0).toString(), query.value(0).toInt());
    }
    const int last = TMinStatSettings::Read(QStringLiteral("TfmIssueYear"),
                                            QStringLiteral("Year"),
                                            QString::number(QDate::currentDate().year()))
                             .toInt();
    // A saved year absent from the table gives findData -1, leaving no current item and OK
    // disabled until the user picks one.
    m_year->setCurrentIndex(m_year->findData(last));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(LxTr("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmIssueYear::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Called once straight away so that OK starts in the right state, then again on every
    // selection change.
    const auto update = [this] { m_ok->setEnabled(m_year->currentIndex() >= 0); };
    connect(m_year, &QComboBox::currentIndexChanged, this, update);
    update();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LxTr("Выберите год выпуска:"), this));
    layout->addWidget(m_year);
    layout->addWidget(buttons);
}

int TfmIssueYear::Year() const
{
    return m_year->currentData().toInt();
}

void TfmIssueYear::accept()
{
    // With no current item Year() would return 0, so nothing is saved and the dialog stays open.
    if (m_year->currentIndex() < 0)
        return;
    TMinStatSettings::Write(
            QStringLiteral("TfmIssueYear"), QStringLiteral("Year"), QString::number(Year()));
    QDialog::accept();
}
