/*
 * Edits a curriculum header through TPlanInfo: year, semester, speciality, stream, free text and,
 * when the tables have a mark system, the mark scale. The constructor fills the year and
 * speciality lists from the database in one transaction. Each list, and the semester list too,
 * starts with an empty item that stands for no value. OpenNew or OpenEdit loads TPlanInfo and then
 * copies its values into the controls. accept copies them back field by field, calls Ok and closes
 * only if nothing threw, while reject calls Cancel.
 */
#include "fmplaninfo.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmPlanInfo::TfmPlanInfo(QWidget *parent, const TPlanTables &tables)
    : QDialog(parent)
    , m_info(tables)
{
    setObjectName(QStringLiteral("fmPlanInfo"));
    setWindowTitle(LxTr("Параметры учебного плана"));
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_year = new QComboBox(this);
    m_semester = new QComboBox(this);
    m_speciality = new QComboBox(this);
    m_stream = new QSpinBox(this);
    // 0 is the minimum and doubles as "no stream"; accept turns it into a null value.
    m_stream->setRange(0, 32767);
    // 0 shows empty: no stream.
    m_stream->setSpecialValueText(QStringLiteral(" "));
    m_about = new QLineEdit(this);
    m_about->setMaxLength(150);
    // Only tables with MarkSystem get this box; elsewhere m_markSystem stays null, and every later
    // use checks it.
    if (tables.MarkSystem) {
        m_markSystem = new QComboBox(this);
        // The item data is the scale itself, 5 or 12, and that is what is written as MARKSYSTEM.
        m_markSystem->addItem(LxTr("5 - бальная"), 5);
        m_markSystem->addItem(LxTr("12 - бальная"), 12);
    }
    form->addRow(LxTr("Учебный год"), m_year);
    form->addRow(LxTr("Семестр"), m_semester);
    form->addRow(LxTr("Специальность"), m_speciality);
    form->addRow(LxTr("Поток"), m_stream);
    form->addRow(LxTr("Дополнительно"), m_about);
    if (m_markSystem)
        form->addRow(LxTr("Система оценивания"), m_markSystem);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LxTr("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmPlanInfo::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmPlanInfo::reject);
    layout->addWidget(buttons);

    fb::Transaction tran(*DM->DB());
    fb::Query years(tran,
                    QStringLiteral("SELECT EDUYEAR, EDUYEARSTR FROM GUIDE_EDUYEAR where USE = 1 "
                                   "order by 1"));
    years.execute();
    // Index 0 has no data, so choosing it sends a null year to TPlanInfo.
    m_year->addItem(QString());
    while (years.next())
        m_year->addItem(years.value(1).toString(), years.value(0));
    m_semester->addItem(QString());
    for (int semester = 1; semester <= 12; ++semester)
        m_semester->addItem(QString::number(semester), semester);
    fb::Query specialities(tran,
                           QStringLiteral("select SPECIALITYID, CODE, SPECIALITY from "
                                          "GUIDE_SPECIALITY where USE = 1 order by SPECIALITY"));
    specialities.execute();
    m_speciality->addItem(QString());
    while (specialities.next())
        m_speciality->addItem((specialities.value(1).toString() + QLatin1Char(' ')
                               + specialities.value(2).toString())
                                      .trimmed(),
                              specialities.value(0));
    // Both lookups are read before the commit.
    tran.commit();
    setMinimumWidth(520);
}

TfmPlanInfo::~TfmPlanInfo() = default;

void TfmPlanInfo::OpenNew(const TStudyPlans::Filter &filter)
{
    m_info.OpenNew(filter);
    showValues();
}

void TfmPlanInfo::OpenEdit(qint64 epTitleId)
{
    m_info.OpenEdit(epTitleId);
    showValues();
}

void TfmPlanInfo::showValues()
{
    const auto select = [](QComboBox *box, const QVariant &value) {
        // A null value selects the empty item. A value not among the items falls back to it too,
        // because findData returns -1 and qMax raises that to 0. For example, semester 3 finds
        // index 3, while semester 13 gives -1 and shows empty.
        box->setCurrentIndex(value.isNull() ? 0 : qMax(0, box->findData(value)));
    };
    select(m_year, m_info.Value(QStringLiteral("EDUYEAR")));
    select(m_semester, m_info.Value(QStringLiteral("SEMESTER")));
    select(m_speciality, m_info.Value(QStringLiteral("SPECIALITYID")));
    // A null STREAM converts to 0, which the spin box shows as blank.
    m_stream->setValue(m_info.Value(QStringLiteral("STREAM")).toInt());
    m_about->setText(m_info.Value(QStringLiteral("ABOUT")).toString());
    if (m_markSystem)
        select(m_markSystem, m_info.Value(QStringLiteral("MARKSYSTEM")));
}

void TfmPlanInfo::accept()
{
    try {
        // currentData of the empty item is an invalid QVariant, so clearing a box writes null.
        m_info.SetValue(QStringLiteral("EDUYEAR"), m_year->currentData());
        m_info.SetValue(QStringLiteral("SEMESTER"), m_semester->currentData());
        m_info.SetValue(QStringLiteral("SPECIALITYID"), m_speciality->currentData());
        m_info.SetValue(QStringLiteral("STREAM"),
                        m_stream->value() == 0 ? QVariant() : QVariant(m_stream->value()));
        m_info.SetValue(QStringLiteral("ABOUT"), m_about->text());
        if (m_markSystem)
            m_info.SetValue(QStringLiteral("MARKSYSTEM"), m_markSystem->currentData());
        // If any SetValue or Ok throws, the steps after it are skipped, the message is logged and
        // shown, and the dialog stays open for correction.
        m_info.Ok();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elInfo);
        if (ShowError)
            ShowError(message);
        return;
    }
    QDialog::accept();
}

void TfmPlanInfo::reject()
{
    m_info.Cancel();
    QDialog::reject();
}
