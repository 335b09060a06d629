/*
 * Edits one curriculum variant and its modules directly in the caller's transaction, fenced by a
 * savepoint that Open sets and that Ok releases or Cancel rolls back to. Open loads the variant
 * row into a map keyed by column name, and its modules into a list kept sorted by module number.
 * Each edit first writes to the database and only then updates these copies, so a refused write
 * leaves them as they were. Values are checked and normalised before writing. Editing calls after
 * Ok or Cancel are refused, and an editor destroyed while open cancels itself.
 */
#include "varianteditor.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/dbrefusal.h>

#include <algorithm>
#include <cmath>

namespace {

// Every editor uses this one savepoint name on the caller's transaction.
const QString EditPoint = QStringLiteral("VariantEdit");
// Open and every editing call check this right first. Ok and Cancel do not check it.
const QString EditRight = QStringLiteral("StudyPlanEdit");

// Null gives an empty text and anything else is trimmed, so a value made only of spaces counts as
// empty.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

// A whole number in [low, high] from a number or a text; an empty text is null when allowed.
QVariant
wholeNumber(const QVariant &value, const QString &caption, int low, int high, bool nullable)
{
    const QString t = text(value);
    if (t.isEmpty()) {
        if (nullable)
            return {};
        throw LxError(LxTr("Не задано значение \"%1\"").arg(caption));
    }
    bool ok = false;
    // toInt rejects fractions and words, so "много" fails just like a value out of range. For
    // example, 12 for the semester delta (0 to 11) is refused, and the message gives both bounds.
    const int number = t.toInt(&ok);
    if (!ok || number < low || number > high)
        throw LxError(LxTr("\"%1\": ожидается целое число от %2 до %3, а не \"%4\"")
                              .arg(caption)
                              .arg(low)
                              .arg(high)
                              .arg(t));
    return number;
}

// The database's refusal in its own words when it has some.
[[noreturn]] void raiseRefusal(const std::exception &error)
{
    // The database's own message is used when DatabaseRefusal finds one, and the exception's
    // generic text otherwise. Either way an LxError is what leaves.
    const QString refusal = DatabaseRefusal(error);
    throw LxError(refusal.isEmpty() ? ErrorMessage(error) : refusal);
}

} // namespace

// These are the module columns SetModuleValue accepts. Their HOURS_ entries are the only hour
// columns checkedModuleValue lets through, so the derived HOURS_ALL and HOURS_AUD are refused.
// AddModule also uses the list to start every hour at zero.
const QStringList &TVariantEditor::ModuleColumns()
{
    static const QStringList columns = {"MODULETHEME",
                                        "CREDITS",
                                        "SEMESTER_DELTA",
                                        "HOURS_AUD_LECT",
                                        "HOURS_AUD_PRACT",
                                        "HOURS_AUD_LAB",
                                        "HOURS_AUD_SEMINAR",
                                        "HOURS_SELF",
                                        "HOURS_PRACT"};
    return columns;
}

// Only a reference to the transaction is kept, so it must outlive the editor; the destructor may
// still roll back in it.
TVariantEditor::TVariantEditor(fb::Transaction &transaction, const TStudyplanParams &params)
    : m_tran(transaction)
    , m_params(params)
{}

TVariantEditor::~TVariantEditor()
{
    // An editor left without OK or Cancel (a closed window, an error) drops its changes.
    if (m_open && !m_finished && m_tran.isActive()) {
        // A destructor must not throw, so a failing rollback is swallowed here. isActive is
        // checked first because a savepoint can only be returned to while its transaction runs.
        try {
            Cancel();
        } catch (const std::exception &) {
        }
    }
}

void TVariantEditor::Open(qint64 variantId)
{
    // The right is checked before the savepoint is set, so a refused user leaves the transaction
    // as it was.
    RequireRight(EditRight);
    m_tran.setSavepoint(EditPoint);
    m_open = true;
    m_finished = false;
    // An id of 0 asks for a new variant, and any other id opens the existing variant with that id.
    m_new = variantId == 0;
    try {
        if (m_new) {
            if (m_params.DisciplineID <= 0 || m_params.EduYear <= 0)
                throw LxError(LxTr("Для нового варианта нужны дисциплина и учебный год"));
            // The new id comes from SP_GEN_UID and is written as HISTORYID too, so HISTORYID
            // equals VARIANTID. The begin year is the parameters' year and the end year is left
            // open; a speciality or stream of 0 is stored as null.
            variantId = fb::Query::scalar(m_tran, QStringLiteral("select ID from SP_GEN_UID"))
                                .toLongLong();
            fb::Query::run(
                    m_tran,
                    QStringLiteral("insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, "
                                   "DISCIPLINEID, BEGIN_EDUYEAR, END_EDUYEAR, ITEMTYPE, "
                                   "SPECIALITYID, STREAM, HISTORYID) values (?ID, null, ?DID, "
                                   "?YEAR, null, 'D', ?SPECIALITY, ?STREAM, ?ID)"),
                    {{"ID", variantId},
                     {"DID", m_params.DisciplineID},
                     {"YEAR", m_params.EduYear},
                     {"SPECIALITY",
                      m_params.SpecialityID ? QVariant(m_params.SpecialityID) : QVariant()},
                     {"STREAM", m_params.Stream ? QVariant(m_params.Stream) : QVariant()}});
            fb::Query::run(m_tran,
                           // NOTR: SQL; 'Н' is the normative discipline type
                           QStringLiteral("insert into B_VARIANT_DISCIPLINE (VARIANTID, "
                                          "DISCIPLINETYPE) values (?ID, 'Н')"),
                           {{"ID", variantId}});
        }
        m_variantId = variantId;
        readVariant();
        readModules();
    } catch (const std::exception &error) {
        // Whatever part of the creation or reading already ran is rolled back, and the editor is
        // marked closed, so the destructor will not cancel again. An LxError goes out unchanged;
        // other failures become the database's refusal text.
        m_tran.rollbackToSavepoint(EditPoint);
        m_open = false;
        if (dynamic_cast<const LxError *>(&error))
            throw;
        raiseRefusal(error);
    }
}

void TVariantEditor::readVariant()
{
    // Only a discipline row (ITEMTYPE 'D') that has its discipline record is found, so a module id
    // or a deleted variant ends in the not-found error. The year labels come along as
    // L_BEGIN_EDUYEAR and L_END_EDUYEAR for YearsText.
    fb::Query q(
            m_tran,
            QStringLiteral("select BVI.VARIANTID, BVI.PARENTVARIANTID, BVI.DISCIPLINEID, "
                           "BVI.SEMESTER_DELTA, BVI.ITEMTYPE, BVI.SPECIALITYID, BVI.STREAM, "
                           "BVI.ADDINFO, BVI.HISTORYID, BVI.BEGIN_EDUYEAR, BVI.END_EDUYEAR, "
                           "BVD.DISCIPLINETYPE, (select GEY.EDUYEARSTR from GUIDE_EDUYEAR GEY "
                           "where GEY.EDUYEAR = BVI.BEGIN_EDUYEAR) as L_BEGIN_EDUYEAR, (select "
                           "GEY.EDUYEARSTR from GUIDE_EDUYEAR GEY where GEY.EDUYEAR = "
                           "BVI.END_EDUYEAR) as L_END_EDUYEAR from B_VARIANT_ITEMS BVI inner join "
                           "B_VARIANT_DISCIPLINE BVD on (BVD.VARIANTID = BVI.VARIANTID) where "
                           "BVI.VARIANTID = ?VARIANTID and BVI.ITEMTYPE = 'D'"));
    q.setParam("VARIANTID", m_variantId);
    q.execute();
    if (!q.next())
        throw LxError(LxTr("Вариант не найден: возможно, его удалил другой пользователь"));
    m_values.clear();
    // Field names are upper-cased to match the upper-cased keys that SetValue writes.
    for (int i = 0; i < q.fieldCount(); ++i)
        m_values.insert(q.fieldName(i).toUpper(), q.value(i));
    q.close();
}

void TVariantEditor::readModules()
{
    // Column 0 is the module's id and the last column is HASSHEETS; the columns in between go into
    // the module's value map. The order by number, then id, matches what sortModules keeps.
    fb::Query q(m_tran,
                QStringLiteral("select BVM.VARIANTID, BVI.SEMESTER_DELTA, BVM.MODULENUM, "
                               "BVM.MODULETHEME, BVM.CREDITS, BVM.HOURS_AUD_LECT, "
                               "BVM.HOURS_AUD_PRACT, BVM.HOURS_AUD_LAB, BVM.HOURS_AUD_SEMINAR, "
                               "BVM.HOURS_SELF, BVM.HOURS_PRACT, BVM.HOURS_ALL, BVM.HOURS_AUD, "
                               "(select first 1 1 from B_TESTLIST TL where TL.VARIANTID = "
                               "BVM.VARIANTID) as HASSHEETS from B_VARIANT_MODULE BVM inner join "
                               "B_VARIANT_ITEMS BVI on (BVI.VARIANTID = BVM.VARIANTID) where "
                               "BVI.PARENTVARIANTID = :PARENTVARIANTID order by BVM.MODULENUM, "
                               "BVM.VARIANTID"));
    q.setParam("PARENTVARIANTID", m_variantId);
    q.execute();
    m_modules.clear();
    while (q.next()) {
        Module module;
        module.id = q.value(0).toLongLong();
        for (int i = 1; i < q.fieldCount() - 1; ++i)
            module.values.insert(q.fieldName(i).toUpper(), q.value(i));
        // The subquery yields 1 when any sheet names the module and null otherwise.
        module.hasSheets = !q.value(q.fieldCount() - 1).isNull();
        m_modules << module;
    }
}

void TVariantEditor::requireOpen() const
{
    // This also refuses after a failed Open, because the catch there clears m_open.
    if (!m_open || m_finished)
        throw LxError(LxTr("Редактор варианта закрыт"));
}

QString TVariantEditor::Caption() const
{
    return m_new ? LxTr("Добавить вариант") : LxTr("Изменить вариант");
}

void TVariantEditor::SetValue(const QString &column, const QVariant &value)
{
    RequireRight(EditRight);
    requireOpen();
    // Names are compared upper-cased, so any spelling of the four accepted fields works. Every
    // other name is refused before anything is written.
    const QString name = column.toUpper();
    QVariant checked;
    QString sql;
    if (name == QLatin1String("SPECIALITYID")) {
        // A speciality must be 1 to 32767 and a stream 0 to 32767. For both, an empty text writes
        // null.
        checked = wholeNumber(value, LxTr("Специальность"), 1, 32767, true);
        sql = QStringLiteral("update B_VARIANT_ITEMS set SPECIALITYID = ?V where VARIANTID = ?ID");
    } else if (name == QLatin1String("STREAM")) {
        checked = wholeNumber(value, LxTr("Поток"), 0, 32767, true);
        sql = QStringLiteral("update B_VARIANT_ITEMS set STREAM = ?V where VARIANTID = ?ID");
    } else if (name == QLatin1String("ADDINFO")) {
        const QString t = text(value);
        if (t.size() > 150)
            throw LxError(LxTr("\"Доп. инфо\": не длиннее 150 знаков"));
        // An empty note is stored as null, not as an empty string.
        checked = t.isEmpty() ? QVariant() : QVariant(t);
        sql = QStringLiteral("update B_VARIANT_ITEMS set ADDINFO = ?V where VARIANTID = ?ID");
    } else if (name == QLatin1String("DISCIPLINETYPE")) {
        const QString t = text(value);
        if (t.isEmpty())
            throw LxError(LxTr("Не задан тип дисциплины"));
        checked = t;
        // The discipline type is kept in B_VARIANT_DISCIPLINE, not in the variant's own row.
        sql = QStringLiteral(
                "update B_VARIANT_DISCIPLINE set DISCIPLINETYPE = ?V where VARIANTID = ?ID");
    } else {
        throw LxError(LxTr("Поле \"%1\" варианта не изменяется").arg(column));
    }
    try {
        fb::Query::run(m_tran, sql, {{"V", checked}, {"ID", m_variantId}});
    } catch (const LxError &error) {
        raiseRefusal(error);
    }
    // The cache changes only after the update succeeded, because raiseRefusal never returns.
    m_values.insert(name, checked);
}

QString TVariantEditor::YearsText() const
{
    const QString unknown = LxTr("неизвестно");
    const QString first = text(Value("L_BEGIN_EDUYEAR"));
    const QString last = text(Value("L_END_EDUYEAR"));
    // Either label may be missing, for example the end year of an open-ended variant, and then the
    // word for unknown is shown in its place.
    return (first.isEmpty() ? unknown : first) + QStringLiteral(" - ")
           + (last.isEmpty() ? unknown : last);
}

QStringList TVariantEditor::AddInfoValues() const
{
    // These are the distinct non-null notes of all discipline variants, sorted, offered as choices
    // for ADDINFO.
    fb::Query q(m_tran,
                QStringLiteral("select distinct ADDINFO from B_VARIANT_ITEMS where ITEMTYPE = "
                               "'D' and ADDINFO is not null order by 1"));
    q.execute();
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

bool TVariantEditor::Used() const
{
    // RDB$DATABASE holds one row, so the select returns a row only when one of the three exists
    // tests holds, and isValid tells the two cases apart. Sheets are looked for on the variant's
    // modules.
    return fb::Query::scalar(
                   m_tran,
                   QStringLiteral(
                           "select 1 from RDB$DATABASE where exists (select 1 from "
                           "B_STUDYPLAN_ITEMS where VARIANTID = ?ID) or exists (select 1 from "
                           "STUDENT2VARIANT where VARIANTID = ?ID) or exists (select 1 from "
                           "B_TESTLIST TL inner join B_VARIANT_ITEMS MI on MI.VARIANTID = "
                           "TL.VARIANTID where MI.PARENTVARIANTID = ?ID)"),
                   {{"ID", m_variantId}})
            .isValid();
}

QString TVariantEditor::UsageReport() const
{
    const QString indent = QStringLiteral("   ");
    QStringList plans;
    // Each curriculum becomes one indented line, and it keeps only the labelled parts that are not
    // empty. A curriculum with no parts at all gets a fixed no-information line.
    fb::Query q(m_tran,
                QStringLiteral("select GEY.EDUYEARSTR, T.SEMESTER, GS.SPECIALITY, T.STREAM, "
                               "T.ABOUT from B_STUDYPLAN_ITEMS I inner join B_STUDYPLAN_TITLE T "
                               "on T.STUDYPLANID = I.STUDYPLANID left join GUIDE_EDUYEAR GEY on "
                               "GEY.EDUYEAR = T.EDUYEAR left join GUIDE_SPECIALITY GS on "
                               "GS.SPECIALITYID = T.SPECIALITYID where I.VARIANTID = ?ID order by "
                               "T.EDUYEAR, T.SEMESTER, T.STUDYPLANID"));
    q.setParam("ID", m_variantId);
    q.execute();
    const QStringList labels = {
            LxTr("уч.год:"), LxTr("семестр:"), LxTr("спец.:"), LxTr("поток:"), LxTr("доп.инф.:")};
    while (q.next()) {
        QStringList parts;
        // Label i belongs to column i of the query, and the five labels cover the five selected
        // columns.
        for (int i = 0; i < labels.size(); ++i)
            if (!text(q.value(i)).isEmpty())
                parts << labels[i] + QLatin1Char(' ') + text(q.value(i));
        plans << indent + (parts.isEmpty() ? LxTr("Нет информации о плане") : parts.join("; "));
    }
    QStringList years;
    // The distinct years of the students' assignments are ordered by year number but shown by
    // their labels.
    fb::Query y(m_tran,
                QStringLiteral("select distinct GEY.EDUYEAR, GEY.EDUYEARSTR from STUDENT2VARIANT "
                               "S2V inner join GUIDE_EDUYEAR GEY on GEY.EDUYEAR = S2V.EDUYEAR "
                               "where S2V.VARIANTID = ?ID order by 1"));
    y.setParam("ID", m_variantId);
    y.execute();
    while (y.next())
        years << y.value(1).toString();
    const int sheets = fb::Query::scalar(m_tran,
                                         QStringLiteral("select count(*) from B_TESTLIST TL "
                                                        "inner join B_VARIANT_ITEMS MI on "
                                                        "MI.VARIANTID = TL.VARIANTID where "
                                                        "MI.PARENTVARIANTID = ?ID"),
                                         {{"ID", m_variantId}})
                               .toInt();
    // The blocks are the curricula and the years, or the not-used line when both are missing, and
    // then always the sheet count; they are joined by a blank line. An unused variant with no
    // sheets therefore reads as two blocks.
    QStringList blocks;
    if (!plans.isEmpty())
        blocks << LxTr("Вариант используется в следующих учебных планах:") + QLatin1Char('\n')
                          + plans.join(QLatin1Char('\n'));
    if (!years.isEmpty())
        blocks << LxTr("Вариант используется в следующих учебных годах:") + QLatin1Char('\n')
                          + indent + years.join(QStringLiteral(", "));
    if (blocks.isEmpty())
        blocks << LxTr("Вариант не использовался");
    // LxTrN picks the plural form by the count before FormatText puts the number in.
    blocks << (sheets > 0 ? FormatText(
                       LxTrN("найдено ведомостей: %d", "найдено ведомостей: %d", sheets),
                       {QString::number(sheets)})
                          : LxTr("ведомостей не найдено"));
    return blocks.join(QStringLiteral("\n\n"));
}

QString TVariantEditor::UsageWarning() const
{
    // A new variant or an unused one needs no warning, so the result is empty.
    if (m_new || !Used())
        return {};
    return LxTr("Внимание! Изменения варианта будут применены во всех случаях его использования:")
           + QLatin1Char('\n') + UsageReport();
}

qint64 TVariantEditor::ModuleId(int index) const
{
    // An index out of range gives 0 instead of throwing.
    return index >= 0 && index < m_modules.size() ? m_modules[index].id : 0;
}

QVariant TVariantEditor::ModuleValue(int index, const QString &column) const
{
    if (index < 0 || index >= m_modules.size())
        return {};
    const QString name = column.toUpper();
    const auto &v = m_modules[index].values;
    // The totals are worked out from the cached parts, so they follow each SetModuleValue at once.
    // HOURS_ALL adds the lecture, practical, lab, seminar and self-study hours but not
    // HOURS_PRACT. HOURS_AUD drops the self-study hours as well.
    if (name == QLatin1String("HOURS_ALL"))
        return v.value("HOURS_AUD_LECT").toInt() + v.value("HOURS_AUD_PRACT").toInt()
               + v.value("HOURS_AUD_LAB").toInt() + v.value("HOURS_AUD_SEMINAR").toInt()
               + v.value("HOURS_SELF").toInt();
    if (name == QLatin1String("HOURS_AUD"))
        return v.value("HOURS_AUD_LECT").toInt() + v.value("HOURS_AUD_PRACT").toInt()
               + v.value("HOURS_AUD_LAB").toInt() + v.value("HOURS_AUD_SEMINAR").toInt();
    // Any other name is read from the cache; an unknown name gives an invalid QVariant.
    return v.value(name);
}

bool TVariantEditor::ModuleHasSheets(int index) const
{
    return index >= 0 && index < m_modules.size() && m_modules[index].hasSheets;
}

// This checks and normalises one module value without writing it. Anything it does not know,
// MODULENUM and the hour totals included, is refused, so SetModuleValue only ever puts a name from
// this list into its SQL.
QVariant TVariantEditor::checkedModuleValue(const Module &module,
                                            const QString &column,
                                            const QVariant &value) const
{
    if (column == QLatin1String("MODULETHEME")) {
        const QString t = text(value);
        if (t.isEmpty())
            throw LxError(LxTr("Не задано название модуля"));
        if (t.size() > 500)
            throw LxError(LxTr("Название модуля не длиннее 500 знаков"));
        return t;
    }
    if (column == QLatin1String("CREDITS")) {
        QString t = text(value);
        // A decimal comma is accepted, so "1,5" becomes 1.5.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double credits = t.toDouble(&ok);
        // Only half steps pass, so twice the value must be whole. For example, 0.3 doubles to 0.6
        // and is refused, while 2.5 doubles to 5 and passes. The 1e-9 tolerance absorbs binary
        // rounding.
        if (!ok || credits < 0 || credits > 100
            || std::fabs(credits * 2 - std::round(credits * 2)) > 1e-9)
            throw LxError(LxTr("Кредиты: ожидается число от 0 до 100 с шагом 0,5, а не \"%1\"")
                                  .arg(text(value)));
        return credits;
    }
    if (column == QLatin1String("SEMESTER_DELTA")) {
        // The flag comes from readModules, so a sheet created after Open is not seen here.
        if (module.hasSheets)
            throw LxError(LxTr("Семестр итогового контроля модуля, на который есть ведомости, "
                               "не изменяется"));
        return wholeNumber(value, LxTr("Семестр итогового модульного контроля"), 0, 11, false);
    }
    if (column.startsWith(QLatin1String("HOURS_")) && ModuleColumns().contains(column))
        return wholeNumber(value, LxTr("Количество часов"), 0, 32767, false);
    throw LxError(LxTr("Поле \"%1\" модуля не изменяется").arg(column));
}

void TVariantEditor::SetModuleValue(int index, const QString &column, const QVariant &value)
{
    RequireRight(EditRight);
    requireOpen();
    if (index < 0 || index >= m_modules.size())
        throw LxError(LxTr("Нет такого модуля"));
    Module &module = m_modules[index];
    const QString name = column.toUpper();
    const QVariant checked = checkedModuleValue(module, name, value);
    // The semester delta lives on the module's own row in B_VARIANT_ITEMS. Every other column is
    // in B_VARIANT_MODULE.
    const QString sql = name == QLatin1String("SEMESTER_DELTA")
                                ? QStringLiteral("update B_VARIANT_ITEMS set SEMESTER_DELTA = ?V "
                                                 "where VARIANTID = ?ID")
                                : QStringLiteral("update B_VARIANT_MODULE set %1 = ?V where "
                                                 "VARIANTID = ?ID")
                                          .arg(name);
    try {
        fb::Query::run(m_tran, sql, {{"V", checked}, {"ID", module.id}});
    } catch (const LxError &error) {
        raiseRefusal(error);
    }
    // As in SetValue, the cache is updated only once the write succeeded.
    module.values.insert(name, checked);
}

// This returns the smallest positive number no module holds, so a gap is filled before the end is
// extended. Numbers 1, 2, 4 give 3, and 1, 2, 3 give 4.
int TVariantEditor::NextModuleNumber() const
{
    QList<int> numbers;
    for (const Module &m : m_modules)
        numbers << m.values.value("MODULENUM").toInt();
    int number = 1;
    while (numbers.contains(number))
        ++number;
    return number;
}

int TVariantEditor::MissingModuleNumber() const
{
    // This looks for the first number from 1 up to the largest held that no module has. A result
    // of 0 means there is no gap, and that includes a variant with no modules.
    int largest = 0;
    for (const Module &m : m_modules)
        largest = std::max(largest, m.values.value("MODULENUM").toInt());
    for (int number = 1; number <= largest; ++number) {
        bool found = false;
        for (const Module &m : m_modules)
            found = found || m.values.value("MODULENUM").toInt() == number;
        if (!found)
            return number;
    }
    return 0;
}

void TVariantEditor::sortModules()
{
    // A stable sort keeps modules with equal numbers in their present order.
    std::stable_sort(m_modules.begin(), m_modules.end(), [](const Module &a, const Module &b) {
        return a.values.value("MODULENUM").toInt() < b.values.value("MODULENUM").toInt();
    });
}

int TVariantEditor::AddModule()
{
    RequireRight(EditRight);
    requireOpen();
    // The number is taken before the insert, so it is also the key used below to find the new
    // module again.
    const int number = NextModuleNumber();
    try {
        const qint64 id = fb::Query::scalar(m_tran, QStringLiteral("select ID from SP_GEN_UID"))
                                  .toLongLong();
        // The module is stored as an 'M' item under the variant, with the variant's discipline and
        // a semester delta of 0. Its B_VARIANT_MODULE row gets the default theme.
        fb::Query::run(m_tran,
                       QStringLiteral("insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, "
                                      "DISCIPLINEID, SEMESTER_DELTA, ITEMTYPE) values (?ID, "
                                      "?PARENT, ?DID, 0, 'M')"),
                       {{"ID", id}, {"PARENT", m_variantId}, {"DID", Value("DISCIPLINEID")}});
        fb::Query::run(m_tran,
                       QStringLiteral("insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, "
                                      "MODULETHEME) values (?ID, ?NUM, ?THEME)"),
                       {{"ID", id}, {"NUM", number}, {"THEME", LxTr("Тема модуля")}});
        Module module;
        module.id = id;
        // The cache mirrors the rows just inserted, with zero credits and zero in every HOURS_
        // column of ModuleColumns, so no reread is needed.
        module.values = {{"SEMESTER_DELTA", 0},
                         {"MODULENUM", number},
                         {"MODULETHEME", LxTr("Тема модуля")},
                         {"CREDITS", 0.0}};
        for (const QString &c : ModuleColumns())
            if (c.startsWith(QLatin1String("HOURS_")))
                module.values.insert(c, 0);
        m_modules << module;
    } catch (const LxError &error) {
        raiseRefusal(error);
    }
    // raiseRefusal never returns, so the sorting runs only after both inserts succeeded.
    sortModules();
    // The new module may land before the end of the list when it filled a gap; with numbers 1, 2,
    // 4 it gets index 2.
    for (int i = 0; i < m_modules.size(); ++i)
        if (m_modules[i].values.value("MODULENUM").toInt() == number)
            return i;
    return -1;
}

void TVariantEditor::DeleteModule(int index)
{
    RequireRight(EditRight);
    requireOpen();
    if (index < 0 || index >= m_modules.size())
        throw LxError(LxTr("Нет такого модуля"));
    try {
        // Only the module's B_VARIANT_ITEMS row is deleted here. When a sheet names the module,
        // the database refuses, and the message then names FK_B_TESTLIST_VARIANT.
        fb::Query::run(m_tran,
                       QStringLiteral("DELETE FROM B_VARIANT_ITEMS WHERE VARIANTID = :VARIANTID"),
                       {{"VARIANTID", m_modules[index].id}});
    } catch (const LxError &error) {
        raiseRefusal(error);
    }
    // The entry leaves the list only after the delete succeeded.
    m_modules.removeAt(index);
}

int TVariantEditor::MoveModule(int index, bool down)
{
    RequireRight(EditRight);
    requireOpen();
    // An index out of range, or moving module 1 up to a target of 0, changes nothing and returns
    // the same index.
    if (index < 0 || index >= m_modules.size())
        return index;
    const int number = m_modules[index].values.value("MODULENUM").toInt();
    const int target = down ? number + 1 : number - 1;
    if (target < 1)
        return index;
    // The module takes the target number; a module holding it takes this one's. Moving the
    // last module down leaves a gap that OK refuses.
    int other = -1;
    for (int i = 0; i < m_modules.size(); ++i)
        if (i != index && m_modules[i].values.value("MODULENUM").toInt() == target)
            other = i;
    const qint64 movedId = m_modules[index].id;
    try {
        // One statement runs twice: first the moved module takes the target, then the module
        // holding the target takes the old number. For example, with modules 1, 2, 3, 4, moving
        // index 3 up turns 4 into 3 and 3 into 4; after sorting, the moved module sits at index 2.
        fb::Query renumber(m_tran,
                           QStringLiteral("update B_VARIANT_MODULE set MODULENUM = ?NUM where "
                                          "VARIANTID = ?ID"));
        renumber.setParam("NUM", target);
        renumber.setParam("ID", movedId);
        renumber.execute();
        if (other >= 0) {
            renumber.setParam("NUM", number);
            renumber.setParam("ID", m_modules[other].id);
            renumber.execute();
        }
    } catch (const LxError &error) {
        raiseRefusal(error);
    }
    // The cache is swapped only after both updates succeeded.
    m_modules[index].values.insert("MODULENUM", target);
    if (other >= 0)
        m_modules[other].values.insert("MODULENUM", number);
    sortModules();
    // The moved module is found again by its id, because its list position changed in the sort.
    for (int i = 0; i < m_modules.size(); ++i)
        if (m_modules[i].id == movedId)
            return i;
    return index;
}

void TVariantEditor::Ok()
{
    requireOpen();
    // A variant must keep at least one module and numbers without gaps. On refusal the editor
    // stays open so the caller can still fix the problem.
    if (m_modules.isEmpty())
        throw LxError(LxTr("В варианте нет ни одного модуля"));
    const int missing = MissingModuleNumber();
    if (missing)
        throw LxError(LxTr("Пропущен модуль № %1").arg(missing));
    // Releasing the savepoint keeps the changes inside the caller's transaction; whether they are
    // committed is up to the caller.
    m_tran.releaseSavepoint(EditPoint);
    m_finished = true;
}

void TVariantEditor::Cancel()
{
    // Cancel does nothing when the editor was never opened or is already finished, so calling it
    // again, as the destructor may, is harmless.
    if (!m_open || m_finished)
        return;
    // The editor is marked finished before the rollback, so if the rollback throws, the destructor
    // does not try it again.
    m_finished = true;
    if (m_tran.isActive())
        m_tran.rollbackToSavepoint(EditPoint);
}
