/*
 * Provides the test doubles and helpers for the curriculum tests. TestVariantEntries forwards each
 * selector or editor call to a function the test can set, answers false when none is set, and
 * counts selects and edits. BStudyPlanFixture::SetUp builds on the register fixture: it installs
 * rights, adds the operator and seeds the disciplines, the variants with their modules and one
 * curriculum. A test must call start or startOperator before it touches the window or the plans.
 * The SQL helpers each run in a transaction of their own, and the remaining helpers prepare the
 * register selection and the selector's answer.
 */
#include "bstudyplanfixture.h"

#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <studentgrid.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QItemSelectionModel>

bool TestVariantEntries::SelectVariant(TStudyplanParams &params)
{
    // The call is counted before it is forwarded, so it counts even when no Select function is
    // set.
    ++Selects;
    return Select ? Select(params) : false;
}

bool TestVariantEntries::EditVariant(fb::Transaction &transaction,
                                     qint64 &variantId,
                                     const TStudyplanParams &params)
{
    ++Edits;
    return Edit ? Edit(transaction, variantId, params) : false;
}

bool TestVariantEntries::DeleteVariant(fb::Transaction &transaction,
                                       const TStudyplanParams &params,
                                       bool ask)
{
    // Deletes are forwarded but never counted.
    return Delete ? Delete(transaction, params, ask) : false;
}

// Only std::exception is caught and turned into text with ErrorMessage; any other thrown type
// propagates to the test.
QString MessageOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        return ErrorMessage(error);
    }
    return {};
}

void BStudyPlanFixture::SetUp()
{
    // The base setup comes first. A fatal failure while installing rights stops SetUp before the
    // operator and the data are added.
    RegisterFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(installRights());
    addOperator();
    // Rows with ITEMTYPE 'D' are variants. Rows with 'M' are modules that point to their variant
    // through PARENTVARIANTID, and this is the pair the variant tree model is keyed on.
    sql(QStringLiteral(
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(1, 'Анатомия', 'Н', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(2, 'Биология', 'Н', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(3, 'Химия', 'Н', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(4, 'Латинский язык', 'Н', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(5, 'Философия', 'Н', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(6, 'Этика', 'Н', 1);\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE, "
            "HISTORYID) values (100, 1, 2024, 'D', 100);\n"
            "insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (100, 'Н');\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, DISCIPLINEID, "
            "SEMESTER_DELTA, ITEMTYPE) values (101, 100, 1, 0, 'M');\n"
            "insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME, CREDITS, "
            "HOURS_AUD_LECT, HOURS_AUD_PRACT, HOURS_SELF, HOURS_PRACT) values (101, 1, 'Кости', "
            "3, 30, 30, 30, 6);\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, DISCIPLINEID, "
            "SEMESTER_DELTA, ITEMTYPE) values (102, 100, 1, 1, 'M');\n"
            "insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME, CREDITS, "
            "HOURS_AUD_LAB, HOURS_SELF) values (102, 2, 'Мышцы', 2.5, 45, 30);\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, END_EDUYEAR, "
            "ITEMTYPE, HISTORYID) values (110, 2, 2024, 2025, 'D', 110);\n"
            "insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (110, 'Н');\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, DISCIPLINEID, ITEMTYPE) "
            "values (112, 110, 2, 'M');\n"
            "insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME, CREDITS, "
            "HOURS_SELF) values (112, 1, 'Клетка', 4, 120);\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE, "
            "HISTORYID) values (111, 2, 2026, 'D', 110);\n"
            "insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (111, 'Н');\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE, "
            "HISTORYID) values (120, 3, 2025, 'D', 120);\n"
            "insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (120, 'Н');\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE, "
            "HISTORYID) values (130, 4, 2025, 'D', 130);\n"
            "insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (130, 'Е');\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE, "
            "HISTORYID) values (140, 5, 2025, 'D', 140);\n"
            "insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (140, 'Е');\n"
            "insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, ITEMTYPE, "
            "HISTORYID) values (150, 6, 2025, 'D', 150);\n"
            "insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (150, 'Е');\n"
            "insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER, SPECIALITYID, STREAM, "
            "ABOUT) values (500, 2025, 1, 1, 2, 'основной');\n"
            "insert into B_STUDYPLAN_ITEMS (STUDYPLANID, VARIANTID) values (500, 100);\n"
            "insert into B_STUDYPLAN_ITEMS (STUDYPLANID, VARIANTID) values (500, 110);"));
}

void BStudyPlanFixture::start(const QString &user, const QString &groupRights)
{
    // Wrapping the call passes a fatal failure inside startAs on to the caller, who must wrap this
    // call in turn.
    ASSERT_NO_FATAL_FAILURE(startAs(user, groupRights));
}

void BStudyPlanFixture::startOperator()
{
    // The group rights are CRLF-separated name=1 lines granting view, edit, confirm and deliver.
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("PETROV"),
                                  QStringLiteral("StudyPlanView=1\r\nStudyPlanEdit=1\r\n"
                                                 "StudyPlanConfirm=1\r\nStudyPlanDeliver=1")));
}

QVariant BStudyPlanFixture::scalar(const QString &sql)
{
    // Each helper opens its own transaction and commits it after reading, so it sees what the code
    // under test has committed and leaves no transaction open.
    fb::Transaction transaction(m_db.database());
    const QVariant value = fb::Query::scalar(transaction, sql);
    transaction.commit();
    return value;
}

QStringList BStudyPlanFixture::rows(const QString &sql)
{
    fb::Transaction transaction(m_db.database());
    fb::Query query(transaction, sql);
    query.execute();
    QStringList out;
    while (query.next()) {
        QStringList values;
        // Every value is converted with toString, so a null becomes an empty field; a row (100, 1)
        // becomes "100:1".
        for (int i = 0; i < query.fieldCount(); ++i)
            values << query.value(i).toString();
        out << values.join(QLatin1Char(':'));
    }
    transaction.commit();
    return out;
}

QStringList BStudyPlanFixture::journal()
{
    // A child row names its parent by PARENTID and carries no module name.
    QStringList out;
    // The first column is 1 for rows without a module name, which are the child rows. Those lines
    // are indented by two spaces, and mid(2) strips the flag and its colon, so "1:*:text" becomes
    // "  *:text".
    for (const QString &row : rows(QStringLiteral(
                 "select case when A.MODULENAME is null then 1 else 0 end, A.ACTIONTYPE || ':' || "
                 "A.ACTIONINFO from JOURNAL_ACTIONS A where A.MODULENAME = 'Учебный план' or "
                 "A.PARENTID in (select P.ID from JOURNAL_ACTIONS P where P.MODULENAME = "
                 "'Учебный план') order by A.ID")))
        out << (row.startsWith(QLatin1Char('1')) ? QStringLiteral("  ") : QString()) + row.mid(2);
    return out;
}

void BStudyPlanFixture::mark(const QList<int> &rows)
{
    // The rows are added to the grid's existing selection without clearing it; m_window must
    // exist, so call this only after start.
    QItemSelectionModel *selection = m_window->Grid()->selectionModel();
    for (int row : rows)
        selection->select(m_window->Grid()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void BStudyPlanFixture::choose(qint64 variant, int discipline)
{
    // The values are captured by copy, and any earlier Select is replaced; each later selector
    // call writes them into the parameters and reports a choice.
    Entries.Select = [variant, discipline](TStudyplanParams &p) {
        p.VariantID = variant;
        p.DisciplineID = qint16(discipline);
        return true;
    };
}
