/*
 * Builds the dialog that sets a statistics package's period from two date edits, a list of the
 * ministry periods placed in the current year, and a check box for new admission and graduation
 * only. Picking a list item copies its stored start and end into the edits. Every date change
 * re-runs updateOk, which keeps OK enabled only for valid dates with the start not after the end.
 * accept repeats that check, asks for confirmation when TPeriods::Matches rejects the dates, and
 * only then writes both dates to the settings that the constructor reads back next time.
 */
#include "fmperiod.h"

#include "minstatsettings.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The section and format are shared by the constructor, which reads D1 and D2, and accept, which
// writes them; if they differ, the stored dates no longer parse.
const char kSection[] = "TfmPeriod";
const char kFormat[] = "dd.MM.yyyy";

} // namespace

// Returns an empty set when the file is absent or TPeriods::Load throws, and shows the error in
// the second case. Entries reported by Errors() are shown once, and the loaded periods are still
// returned.
TPeriods TfmPeriod::LoadPeriods()
{
    const QString file
            = GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("periods.xml"));
    if (!QFile::exists(file))
        return {};
    try {
        const TPeriods periods = TPeriods::Load(file);
        if (!periods.Errors().isEmpty())
            MsgWarning(periods.Errors().join(QStringLiteral("\n")));
        return periods;
    } catch (const LxError &error) {
        MsgWarning(error.message());
        return {};
    }
}

TfmPeriod::TfmPeriod(const TPeriods &periods, QWidget *parent)
    : QDialog(parent)
    , m_periods(periods)
    , m_from(new QDateEdit(this))
    , m_to(new QDateEdit(this))
    , m_list(new QListWidget(this))
    , m_onlyNew(new QCheckBox(LxTr("Только новое поступление и выпуск"), this))
{
    setWindowTitle(LxTr("Новый пакет"));
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QLatin1String(kFormat));
    }
    // This year serves both for the fallback dates and for placing each ministry period in the
    // list. With nothing saved, the edits run from 1 September of year - 1 to 31 August of year.
    const int year = QDate::currentDate().year();
    const QDate from = QDate::fromString(
            TMinStatSettings::Read(QLatin1String(kSection), QStringLiteral("D1")),
            QLatin1String(kFormat));
    const QDate to = QDate::fromString(
            TMinStatSettings::Read(QLatin1String(kSection), QStringLiteral("D2")),
            QLatin1String(kFormat));
    // A missing or unreadable setting parses to an invalid QDate, so the fallback is used.
    m_from->setDate(from.isValid() ? from : QDate(year - 1, 9, 1));
    m_to->setDate(to.isValid() ? to : QDate(year, 8, 31));

    // Each item keeps its start and end under UserRole and UserRole + 1, so the selection handler
    // restores them without parsing the text. An empty caption leaves only the date range as the
    // item text.
    for (const TPeriods::Period &p : m_periods.Items()) {
        const QDate start = p.Start(year);
        const QDate end = p.End(year);
        const QString dates = LxTr("с %1 по %2")
                                      .arg(start.toString(QLatin1String(kFormat)),
                                           end.toString(QLatin1String(kFormat)));
        auto *item = new QListWidgetItem(
                p.caption.isEmpty() ? dates : LxTr(p.caption) + QStringLiteral(": ") + dates,
                m_list);
        item->setData(Qt::UserRole, start);
        item->setData(Qt::UserRole + 1, end);
    }
    // A null item, when the list loses its current item, leaves the edits untouched. Setting the
    // dates fires dateChanged, so updateOk runs as well.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (!item)
            return;
        m_from->setDate(item->data(Qt::UserRole).toDate());
        m_to->setDate(item->data(Qt::UserRole + 1).toDate());
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept because updateOk sets its enabled state and accept checks it.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(LxTr("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    // Routed to the override, not QDialog::accept, so the period confirmation and the saving of
    // the dates always run.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmPeriod::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_from, &QDateEdit::dateChanged, this, &TfmPeriod::updateOk);
    connect(m_to, &QDateEdit::dateChanged, this, &TfmPeriod::updateOk);

    auto *dates = new QFormLayout;
    dates->addRow(LxTr("С"), m_from);
    dates->addRow(LxTr("ПО"), m_to);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LxTr("Статистика за период:"), this));
    layout->addLayout(dates);
    layout->addWidget(new QLabel(LxTr("Министерские отчётные периоды:"), this));
    layout->addWidget(m_list);
    layout->addWidget(m_onlyNew);
    layout->addWidget(buttons);
    // Sets OK for the initial dates, before any dateChanged has fired.
    updateOk();
    resize(360, 360);
}

QDate TfmPeriod::D1() const
{
    return m_from->date();
}

QDate TfmPeriod::D2() const
{
    return m_to->date();
}

bool TfmPeriod::OnlyNew() const
{
    return m_onlyNew->isChecked();
}

void TfmPeriod::updateOk()
{
    // Equal dates are allowed, so a one-day period passes.
    m_ok->setEnabled(D1().isValid() && D2().isValid() && D1() <= D2());
}

void TfmPeriod::accept()
{
    // Repeats the updateOk result, so a direct call cannot close the dialog with invalid dates.
    if (!m_ok->isEnabled())
        return;
    if (!m_periods.Matches(D1(), D2())
        && !MsgConfirmation(LxTr("Внимание! Введённые даты не соответствуют министерским "
                                 "отчётным периодам.\r\nПродолжить создание пакета?")))
        return;
    // Dates are saved only after confirmation, so declining keeps the previously saved dates.
    TMinStatSettings::Write(
            QLatin1String(kSection), QStringLiteral("D1"), D1().toString(QLatin1String(kFormat)));
    TMinStatSettings::Write(
            QLatin1String(kSection), QStringLiteral("D2"), D2().toString(QLatin1String(kFormat)));
    QDialog::accept();
}
