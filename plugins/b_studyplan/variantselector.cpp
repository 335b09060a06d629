/*
 * Loads the variants of one discipline in one education year from SP_GET_VARIANTS into a dataset
 * on the window's transaction, then maps the current row, a variant or one of its modules, to a
 * variant id. Open fills the year and discipline lists, picks the starting year and discipline,
 * and reloads. Add, Edit and Delete go through TVariantEntries with that same transaction, and the
 * copy actions call SP_CLONE_VARIANT. Each change sets the changed flag, which emits
 * ChangedChanged. Commit, Rollback and Choose end the pending work with retaining calls so the
 * transaction stays usable, and CloseQuestion decides which of them runs on close.
 */
#include "variantselector.h"

#include "variantdelete.h"
#include "variantentries.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>

namespace {

// RequireRight checks this right before every change; CanEdit only reports whether the user has
// it.
const QString EditRight = QStringLiteral("StudyPlanEdit");
const QString SettingsSection = QStringLiteral("TfmVariantSelector");
// Save point that lets ModifyFromYear drop the clone together with everything its editor wrote.
const QString ClonePoint = QStringLiteral("ClonePoint");

// Null becomes an empty string, so a blank or missing field is skipped in titles.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

} // namespace

// Module rows read "N. theme". Variant rows join their non-empty labelled parts, so speciality "X"
// and stream "2" give "Специальность: X; поток: 2". The first character is raised to upper case,
// and the fallback text is used when no part is set.
QString TVariantSelector::Title(const fb::DataSet &variants, int row)
{
    if (variants.value(row, "ITEMTYPE").toString() == QLatin1String("M"))
        return text(variants.value(row, "MODULENUM")) + QStringLiteral(". ")
               + text(variants.value(row, "MODULETHEME"));
    QStringList parts;
    const QList<std::pair<QString, QString>> labels = {{LxTr("специальность:"), "SPECIALITY"},
                                                       {LxTr("поток:"), "STREAM"},
                                                       {LxTr("доп. инфо.:"), "ADDINFO"}};
    for (const auto &[label, field] : labels) {
        const QString value = text(variants.value(row, field));
        if (!value.isEmpty())
            parts << label + QLatin1Char(' ') + value;
    }
    QString title = parts.isEmpty() ? LxTr("параметры варианта не заданы") : parts.join("; ");
    title[0] = title[0].toUpper();
    return title;
}

// Module rows show SEMESTER_DELTA with an explicit sign: 2 gives "+2", 0 gives "0", and -1 gives
// "-1".
QString TVariantSelector::TypeOrDelta(const fb::DataSet &variants, int row)
{
    if (variants.value(row, "ITEMTYPE").toString() != QLatin1String("M"))
        return text(variants.value(row, "DISCIPLINETYPE"));
    const int delta = variants.value(row, "SEMESTER_DELTA").toInt();
    return delta > 0 ? QStringLiteral("+%1").arg(delta) : QString::number(delta);
}

// The dataset is bound to the window transaction; its parameters are only set in Reload.
TVariantSelector::TVariantSelector(const TStudyplanParams &params,
                                   TVariantEntries *entries,
                                   QObject *parent)
    : QObject(parent)
    , m_params(params)
    , m_entries(entries)
    , m_ltr(WindowTransaction())
    , m_variants(std::make_unique<fb::DataSet>(*m_ltr))
{
    m_variants->setSelectSql(
            QStringLiteral("select * from SP_GET_VARIANTS(?EDUYEAR, ?DISCIPLINEID)"));
}

TVariantSelector::~TVariantSelector()
{
    // Destroys the dataset first, before any other member is destroyed.
    m_variants.reset();
}

void TVariantSelector::Open()
{
    m_ltr->ensureStarted();
    m_years.clear();
    // Years are ordered, so the first one is the earliest.
    fb::Query years(*m_ltr,
                    QStringLiteral("select EDUYEAR, EDUYEARSTR from GUIDE_EDUYEAR order by "
                                   "EDUYEAR"));
    years.execute();
    while (years.next())
        m_years << GuideItem{years.value(0).toInt(), years.value(1).toString()};
    m_disciplines.clear();
    // HASVARIANTS is 1 or null. Sorting it nulls last puts disciplines that have variants first,
    // each group by name. The third GuideItem field records whether a discipline has variants.
    fb::Query disciplines(
            *m_ltr,
            QStringLiteral("select GD.DISCIPLINEID, GD.DISCIPLINE, (select first 1 1 from "
                           "B_VARIANT_ITEMS VI where VI.DISCIPLINEID = GD.DISCIPLINEID and "
                           "VI.ITEMTYPE = 'D') as HASVARIANTS from GUIDE_DISCIPLINE GD where "
                           "GD.USE = 1 order by 3 nulls last, GD.DISCIPLINE"));
    disciplines.execute();
    while (disciplines.next())
        m_disciplines << GuideItem{disciplines.value(0).toInt(),
                                   disciplines.value(1).toString(),
                                   !disciplines.value(2).isNull()};

    // A positive year from params locks the year. Otherwise the earliest year is used, or, for
    // EditOnly, the saved year, falling back to the current calendar year when the settings file
    // lacks one.
    if (m_params.EduYear > 0) {
        m_eduYear = m_params.EduYear;
        m_yearLocked = true;
    } else {
        m_eduYear = m_years.isEmpty() ? 0 : m_years.first().key;
        if (m_params.EditOnly) {
            if (TXMLIniFile settings(AppSettings()); !settings.Document().isNull())
                m_eduYear = settings.ReadInteger(
                        SettingsSection, QStringLiteral("EduYear"), QDate::currentDate().year());
        }
    }
    // The discipline comes from the passed variant, then from params, and otherwise is the first
    // listed, which is one with variants if any has them.
    if (m_params.VariantID != 0) {
        m_disciplineId = fb::Query::scalar(*m_ltr,
                                           QStringLiteral("select BVI.DISCIPLINEID from "
                                                          "B_VARIANT_ITEMS BVI where "
                                                          "BVI.VARIANTID = ?VARIANTID"),
                                           {{"VARIANTID", m_params.VariantID}})
                                 .toInt();
    } else if (m_params.DisciplineID > 0) {
        m_disciplineId = m_params.DisciplineID;
    } else {
        m_disciplineId = m_disciplines.isEmpty() ? 0 : m_disciplines.first().key;
    }
    Reload();
    // Selects the passed variant once the tree is loaded.
    if (m_params.VariantID != 0)
        GoToVariant(m_params.VariantID);
}

void TVariantSelector::SaveSettings() const
{
    // Only an edit-only window with a known year remembers it.
    if (!m_params.EditOnly || m_eduYear <= 0)
        return;
    if (TXMLIniFile settings(AppSettings()); !settings.Document().isNull())
        settings.WriteInteger(SettingsSection, QStringLiteral("EduYear"), m_eduYear);
}

void TVariantSelector::SetEduYear(int year)
{
    // A locked year ignores the request.
    if (m_yearLocked || year == m_eduYear)
        return;
    m_eduYear = year;
    Reload();
}

void TVariantSelector::SetDisciplineId(int disciplineId)
{
    if (disciplineId == m_disciplineId)
        return;
    m_disciplineId = disciplineId;
    Reload();
}

void TVariantSelector::Reload()
{
    // Remembers the current row's own key and its variant. If that row is gone after reopening,
    // for example a deleted module, the selection falls back to the module's variant.
    const qint64 current = CurrentVariant();
    const int currentRow = m_variants->isOpen() ? m_variants->currentRow() : -1;
    const QVariant currentKey
            = currentRow >= 0 ? m_variants->value(currentRow, "VARIANTID") : QVariant();
    m_variants->close();
    // Without both a year and a discipline the dataset stays closed, but TreeReloaded is still
    // emitted so the view empties.
    if (m_eduYear > 0 && m_disciplineId > 0) {
        m_variants->setParam("EDUYEAR", m_eduYear);
        m_variants->setParam("DISCIPLINEID", m_disciplineId);
        m_ltr->ensureStarted();
        m_variants->open();
        m_variants->fetchAll();
        if (!currentKey.isNull() && !m_variants->locate("VARIANTID", currentKey) && current)
            m_variants->locate("VARIANTID", current);
    }
    emit TreeReloaded();
}

// Returns 0 with no current row; a module row gives its PARENTVARIANTID.
qint64 TVariantSelector::CurrentVariant() const
{
    if (!m_variants->isOpen() || m_variants->currentRow() < 0)
        return 0;
    const int row = m_variants->currentRow();
    if (m_variants->value(row, "ITEMTYPE").toString() == QLatin1String("M"))
        return m_variants->value(row, "PARENTVARIANTID").toLongLong();
    return m_variants->value(row, "VARIANTID").toLongLong();
}

bool TVariantSelector::GoToVariant(qint64 variantId)
{
    return m_variants->isOpen() && m_variants->locate("VARIANTID", variantId);
}

QVariant TVariantSelector::CurrentVariantValue(const QString &field) const
{
    const qint64 id = CurrentVariant();
    if (!id)
        return {};
    // Searches for the variant's own row, because the current row may be a module.
    for (int row = 0; row < m_variants->rowCount(); ++row)
        if (m_variants->value(row, "VARIANTID").toLongLong() == id)
            return m_variants->value(row, field);
    return {};
}

bool TVariantSelector::CanEdit() const
{
    return DM && DM->HasRight(EditRight);
}

// True only when the variant began before the shown year. With BEGIN_EDUYEAR 2020, year 2022 gives
// true, year 2020 gives false, and a null begin gives false.
bool TVariantSelector::CanModify() const
{
    const QVariant begin = CurrentVariantValue("BEGIN_EDUYEAR");
    return CanEdit() && !begin.isNull() && m_eduYear > begin.toInt();
}

void TVariantSelector::setChanged(bool changed)
{
    if (changed == m_changed)
        return;
    m_changed = changed;
    emit ChangedChanged(changed);
}

TStudyplanParams TVariantSelector::editorParams() const
{
    TStudyplanParams params = m_params;
    // Year and discipline are narrowed to qint16 to fit the params fields.
    params.DisciplineID = qint16(m_disciplineId);
    params.EduYear = qint16(m_eduYear);
    return params;
}

bool TVariantSelector::Add()
{
    RequireRight(EditRight);
    // An id of 0 makes the editor create a new variant; on OK it holds the new id.
    qint64 id = 0;
    if (!m_entries->EditVariant(*m_ltr, id, editorParams()))
        return false;
    setChanged(true);
    Reload();
    GoToVariant(id);
    return true;
}

bool TVariantSelector::Edit()
{
    RequireRight(EditRight);
    qint64 id = CurrentVariant();
    if (!id)
        return false;
    if (!m_entries->EditVariant(*m_ltr, id, editorParams()))
        return false;
    setChanged(true);
    Reload();
    GoToVariant(id);
    return true;
}

bool TVariantSelector::CopyCurrent()
{
    RequireRight(EditRight);
    const qint64 id = CurrentVariant();
    if (!id)
        return false;
    m_ltr->ensureStarted();
    // A null end year makes a plain copy, kept in the transaction without opening the editor.
    const qint64 copy = fb::Query::scalar(*m_ltr,
                                          QStringLiteral("select NEW_VARIANTID from "
                                                         "SP_CLONE_VARIANT(:OLD_VARIANTID, "
                                                         ":OLD_END_EDUYEAR)"),
                                          {{"OLD_VARIANTID", id}, {"OLD_END_EDUYEAR", QVariant()}})
                                .toLongLong();
    setChanged(true);
    Reload();
    GoToVariant(copy);
    return true;
}

bool TVariantSelector::ModifyFromYear()
{
    RequireRight(EditRight);
    if (!CanModify())
        return false;
    const qint64 id = CurrentVariant();
    // The clone ends at the shown year and its copy is edited. The save point lets a cancelled
    // edit or an exception remove both the clone and the edits.
    m_ltr->setSavepoint(ClonePoint);
    qint64 copy = 0;
    bool kept = false;
    try {
        copy = fb::Query::scalar(*m_ltr,
                                 QStringLiteral("select NEW_VARIANTID from "
                                                "SP_CLONE_VARIANT(:OLD_VARIANTID, "
                                                ":OLD_END_EDUYEAR)"),
                                 {{"OLD_VARIANTID", id}, {"OLD_END_EDUYEAR", m_eduYear}})
                       .toLongLong();
        kept = m_entries->EditVariant(*m_ltr, copy, editorParams());
    } catch (...) {
        // Reloads before rethrowing so the tree no longer shows rolled-back rows.
        m_ltr->rollbackToSavepoint(ClonePoint);
        Reload();
        throw;
    }
    if (kept) {
        m_ltr->releaseSavepoint(ClonePoint);
        setChanged(true);
    } else {
        m_ltr->rollbackToSavepoint(ClonePoint);
    }
    Reload();
    // Selects the copy when it was kept, otherwise the original variant.
    GoToVariant(kept ? copy : id);
    return kept;
}

bool TVariantSelector::Delete()
{
    RequireRight(EditRight);
    const qint64 id = CurrentVariant();
    if (!id)
        return false;
    TStudyplanParams params = editorParams();
    params.VariantID = id;
    // The entry asks first and reports the outcome; there is nothing to select afterwards.
    if (!m_entries->DeleteVariant(*m_ltr, params, true))
        return false;
    setChanged(true);
    Reload();
    return true;
}

void TVariantSelector::Commit()
{
    // Retaining keeps the transaction open so the dataset stays usable; an inactive transaction
    // has nothing pending.
    if (m_ltr->isActive())
        m_ltr->commitRetaining();
    setChanged(false);
}

void TVariantSelector::Rollback()
{
    if (m_ltr->isActive())
        m_ltr->rollbackRetaining();
    setChanged(false);
    // Reloads because the rollback removed rows the tree still shows.
    Reload();
}

// Stores the choice in m_params and commits pending changes, so the chosen variant exists for the
// caller.
bool TVariantSelector::Choose()
{
    const qint64 id = CurrentVariant();
    if (!id)
        return false;
    m_params.VariantID = id;
    m_params.DisciplineID = qint16(m_disciplineId);
    if (m_ltr->isActive())
        m_ltr->commitRetaining();
    setChanged(false);
    return true;
}

bool TVariantSelector::CloseQuestion()
{
    if (!m_changed)
        return true;
    // Without an Ask handler the answer counts as No, so changes are rolled back. Any answer other
    // than Yes or No keeps the window open and returns false.
    const MsgButton answer = Ask ? Ask(LxTr("Хотите сохранить изменения?")) : MsgButton::No;
    if (answer == MsgButton::Yes)
        Commit();
    else if (answer == MsgButton::No)
        Rollback();
    else
        return false;
    return true;
}
