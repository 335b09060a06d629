/*
 * Tests the orders model against a live database through OrdersFixture, covering new orders,
 * template sections with their student links, placement and moves, rollback on failure, deletion,
 * byte-exact parameter sets, edit-right checks, template list loading and database-side ownership.
 * Each test calls start() first and then drives m_orders. Results are checked twice: through the
 * model (Row, Rows, Sections, Text) and with direct SQL through scalar(). Template answers are fed
 * through the fixture's Answers map, so each insert must come before the AddSection or NewOrder
 * call that reads it.
 */
#include "ordersfixture.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmordertemplates/corozivoza.h>
#include <velmrtf/plaintext.h>
#include <velmrtf/reader.h>
#include <velmtypelib/ilxparams.h>

#include <QTextDocument>

namespace {

// Parses the RTF bytes into a QTextDocument and returns its plain text, so tests can look for
// phrases without caring about RTF markup or escapes.
QString plain(const QByteArray &rtf)
{
    QTextDocument doc;
    rtf::Reader().read(rtf, &doc);
    return rtf::PlainText::of(&doc);
}

// Collects sortOrder values in list order; tests compare the result with 0..n-1 to show that
// positions stay contiguous after inserts and moves.
QList<int> sortOrders(const QList<NCOrderRow> &rows)
{
    QList<int> result;
    for (const NCOrderRow &r : rows)
        result << r.sortOrder;
    return result;
}

// Collects row names in list order, which is how the tests compare section order.
QStringList names(const QList<NCOrderRow> &rows)
{
    QStringList result;
    for (const NCOrderRow &r : rows)
        result << r.name;
    return result;
}

} // namespace

TEST_F(OrdersFixture, ANewOrderTakesTheFirstFreeNumberAndTheStandardSections)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Orders numbered 1 and 3 already exist, so NewOrder must fill the gap and take 2 rather than
    // the number after the highest.
    sql(QStringLiteral("insert into NCORDERS (NCORDERID, ORDERNAME, IMAGEINDEX) values "
                       "(gen_id(GEN_NCORDERS_ID, 1), 'Новый приказ 1', 45);"
                       "insert into NCORDERS (NCORDERID, ORDERNAME, IMAGEINDEX) values "
                       "(gen_id(GEN_NCORDERS_ID, 1), 'Новый приказ 3', 45)"));
    // Re-reading makes the rows inserted by raw SQL known to the model before NewOrder picks a
    // number.
    m_orders->Open();
    const int id = m_orders->NewOrder();
    const NCOrderRow *order = m_orders->Row(id);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->name, QStringLiteral("Новый приказ 2"));
    EXPECT_EQ(order->imageIndex, 45);
    // The owner comes out as SYSDBA; TheDatabaseOwnsTheRows shows that the database sets this
    // value on insert.
    EXPECT_EQ(order->userName, QStringLiteral("SYSDBA"));
    EXPECT_EQ(names(m_orders->Sections(id)),
              (QStringList{QStringLiteral("Шапка приказа"),
                           QStringLiteral("Основание"),
                           QStringLiteral("Подпись")}));
    // The three standard sections get sort orders 0, 1 and 2 with no gaps.
    EXPECT_EQ(sortOrders(m_orders->Sections(id)), (QList<int>{0, 1, 2}));
    // The head's order-level answers are the order's parameters now, in the database too.
    auto stored = CoLxParams::Create();
    // The parameters are read from the column itself rather than from the model's row, so this
    // checks what was actually stored.
    stored->LoadFromBytes(
            scalar(QStringLiteral("select PROPERTYVALUES from NCORDERS where NCORDERID = %1")
                           .arg(id))
                    .toByteArray());
    EXPECT_EQ(stored->Value(QStringLiteral("Department_DEPARTMENTID")).toInt(), 1);
    EXPECT_EQ(stored->Value(QStringLiteral("ORDERDATE")).toDate(), QDate(2026, 9, 1));
    // Each standard section is its own NCORDERS row whose PARENTID points at the order, so three
    // rows are expected.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NCORDERS where PARENTID = %1").arg(id))
                      .toInt(),
              3);
    // The order's text is its sections' joined in their order.
    const QString text = plain(m_orders->Text(id));
    // Only the relative positions of the head, grounds and signature phrases are checked, which
    // shows the sections were joined in sort order.
    EXPECT_LT(text.indexOf(QStringLiteral("ПРИКАЗ")), text.indexOf(QStringLiteral("Основание:")));
    EXPECT_LT(text.indexOf(QStringLiteral("Основание:")), text.indexOf(QStringLiteral("Ректор")));
}

TEST_F(OrdersFixture, CancellingTheHeadLeavesAnOrderWithoutSections)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // WithDialog makes NewOrder run the head's dialog. The wrapped PrepareEngine first applies the
    // fixture's answers and then makes the dialog return false, as if the user cancelled.
    m_orders->WithDialog = true;
    // The current PrepareEngine is copied by value into the new lambda. Calling
    // m_orders->PrepareEngine from inside the replacement would call the replacement itself.
    const auto answers = m_orders->PrepareEngine;
    m_orders->PrepareEngine = [answers](CoRoZivoza &engine) {
        answers(engine);
        engine.ExecDialog = [](TRzDialog &) { return false; };
    };
    const int id = m_orders->NewOrder();
    // The cancelled head still leaves the order row: the model has it, it has no sections, and the
    // table holds exactly one row.
    EXPECT_TRUE(m_orders->Row(id));
    EXPECT_TRUE(m_orders->Sections(id).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NCORDERS")).toInt(), 1);
}

TEST_F(OrdersFixture, SectionsGetTheirStudentsAndTheirPlace)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = m_orders->NewOrder();
    const QList<NCOrderRow> standard = m_orders->Sections(id);
    // The students are given with uneven spacing, and both the link rows and the stored parameter
    // come back as "101,103,104". Reason 5 is the answer that later appears as REASONID.
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("101, 103,104"));
    Answers.insert(QStringLiteral("Reason"), 5);
    int expel = 0;
    // Placing the section Before standard[1] puts it directly after the head. Its new id is
    // written to expel.
    ASSERT_TRUE(m_orders->AddSection(
            node(QStringLiteral("expel.rzt")), standard[1].id, SectionPlace::Before, &expel));
    int next = 0;
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("102"));
    ASSERT_TRUE(m_orders->AddSection(
            node(QStringLiteral("nextcourse.rzt")), expel, SectionPlace::After, &next));
    EXPECT_EQ(names(m_orders->Sections(id)),
              (QStringList{QStringLiteral("Шапка приказа"),
                           QStringLiteral("Отчисление"),
                           QStringLiteral("Перевод на следующий курс"),
                           QStringLiteral("Основание"),
                           QStringLiteral("Подпись")}));
    EXPECT_EQ(sortOrders(m_orders->Sections(id)), (QList<int>{0, 1, 2, 3, 4}));
    // list() joins the sorted STUDENTIDs with commas, so a single string compare covers both the
    // set of students and their count.
    EXPECT_EQ(scalar(QStringLiteral("select list(STUDENTID) from (select STUDENTID from "
                                    "PARTITIONSTOSTUDENTS "
                                    "where PARTITIONID = %1 order by STUDENTID)")
                             .arg(expel))
                      .toString(),
              QStringLiteral("101,103,104"));
    // A template that sets no students makes a section without student rows.
    EXPECT_EQ(scalar(QStringLiteral(
                             "select count(*) from PARTITIONSTOSTUDENTS where PARTITIONID = %1")
                             .arg(standard[1].id))
                      .toInt(),
              0);
    // props is the serialized parameter set. The Reason answer is stored under REASONID, and
    // StudentsID holds the normalised list.
    auto params = CoLxParams::Create();
    params->LoadFromBytes(m_orders->Row(expel)->props);
    EXPECT_EQ(params->Value(QStringLiteral("REASONID")).toInt(), 5);
    EXPECT_EQ(params->Value(QStringLiteral("StudentsID")).toString(),
              QStringLiteral("101,103,104"));
    // The reason phrase comes from the expel template's own text, filled from the Reason answer.
    EXPECT_TRUE(plain(m_orders->Text(expel))
                        .contains(QStringLiteral("за академическую неуспеваемость")));
    // Rows, order and database agree after reading them again.
    const QList<NCOrderRow> before = m_orders->Rows();
    // Open discards the in-memory rows and reloads them from the database, so equal names show
    // that model and table agree.
    m_orders->Open();
    EXPECT_EQ(names(m_orders->Rows()), names(before));
}

TEST_F(OrdersFixture, AFailingSectionLeavesTheOrderAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = m_orders->NewOrder();
    const QList<NCOrderRow> rows = m_orders->Rows();
    const QByteArray orderProps = m_orders->Row(id)->props;
    // Shared assertions after each rejected AddSection: the same rows, the same order parameters
    // in the model and in the column, four NCORDERS rows (the order plus three sections) and no
    // student links at all.
    const auto check = [&](const char *what) {
        EXPECT_EQ(names(m_orders->Rows()), names(rows)) << what;
        EXPECT_EQ(m_orders->Row(id)->props, orderProps) << what;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from NCORDERS")).toInt(), 4) << what;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTITIONSTOSTUDENTS")).toInt(), 0)
                << what;
        EXPECT_EQ(scalar(QStringLiteral("select PROPERTYVALUES from NCORDERS where NCORDERID = %1")
                                 .arg(id))
                          .toByteArray(),
                  orderProps)
                << what;
    };
    // Student keys that carry SQL never reach a statement.
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("101) or (1=1"));
    Answers.insert(QStringLiteral("Department"), 2); // the order's faculty would change
    // AddSection must throw an LxError that quotes the bad key. If it returns, ADD_FAILURE marks
    // the test failed and the check still runs.
    try {
        // SectionPlace::Child with the order's id puts the new section under the order itself.
        m_orders->AddSection(node(QStringLiteral("nextcourse.rzt")), id, SectionPlace::Child);
        ADD_FAILURE();
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("101) or (1=1")))
                << error.message().toStdString();
    }
    check("keys with SQL");

    // A step that fails after the section was posted takes the section back.
    sql(QStringLiteral("create exception E_TEST 'no students today';"
                       "set term ^ ;"
                       "create trigger P2S_TEST for PARTITIONSTOSTUDENTS before insert as begin "
                       "exception E_TEST; end^"
                       "set term ; ^"));
    // A valid key and department 1 are restored, so the trigger is the only thing that can fail.
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("101"));
    Answers.insert(QStringLiteral("Department"), 1);
    // Any std::exception is accepted here, not only LxError.
    EXPECT_THROW(
            m_orders->AddSection(node(QStringLiteral("nextcourse.rzt")), id, SectionPlace::Child),
            std::exception);
    // Passing the same check proves the posted section row was removed and the order's parameters
    // were left untouched.
    check("failing insert");
}

TEST_F(OrdersFixture, SectionsMoveOnlyAmongTheirOrdersSections)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int first = m_orders->NewOrder();
    const int second = m_orders->NewOrder();
    const QList<NCOrderRow> a = m_orders->Sections(first);
    const QList<NCOrderRow> b = m_orders->Sections(second);
    // CanMoveTo is true for a different section of the same order; the four false cases below
    // cover the other kinds of target and source.
    EXPECT_TRUE(m_orders->CanMoveTo(a[0].id, a[2].id));
    EXPECT_FALSE(m_orders->CanMoveTo(a[0].id, b[1].id)); // another order's section
    EXPECT_FALSE(m_orders->CanMoveTo(a[0].id, first));   // an order
    EXPECT_FALSE(m_orders->CanMoveTo(a[0].id, a[0].id)); // itself
    EXPECT_FALSE(m_orders->CanMoveTo(first, second));    // orders do not move
    // MoveSectionTo does not just refuse a move to another order's section; it throws LxError.
    EXPECT_THROW(m_orders->MoveSectionTo(a[0].id, b[1].id, false), LxError);

    // With true the head lands after the target: head, grounds, signature becomes grounds,
    // signature, head.
    m_orders->MoveSectionTo(a[0].id, a[2].id, true);
    EXPECT_EQ(names(m_orders->Sections(first)),
              (QStringList{QStringLiteral("Основание"),
                           QStringLiteral("Подпись"),
                           QStringLiteral("Шапка приказа")}));
    // MoveSection with true moves the head up one place, from last to middle, swapping it with the
    // signature.
    m_orders->MoveSection(a[0].id, true);
    EXPECT_EQ(names(m_orders->Sections(first)),
              (QStringList{QStringLiteral("Основание"),
                           QStringLiteral("Шапка приказа"),
                           QStringLiteral("Подпись")}));
    // a[1] is the grounds section, now first, so moving it up throws.
    EXPECT_THROW(m_orders->MoveSection(a[1].id, true), LxError); // already first
    // The stored SORTORDER values give the same order as the model, so each move was written to
    // the database.
    EXPECT_EQ(scalar(QStringLiteral("select list(ORDERNAME, '|') from (select ORDERNAME from "
                                    "NCORDERS where PARENTID = %1 "
                                    "order by SORTORDER)")
                             .arg(first))
                      .toString(),
              QStringLiteral("Основание|Шапка приказа|Подпись"));
    // The second order's sections are untouched by moves in the first.
    EXPECT_EQ(names(m_orders->Sections(second)),
              (QStringList{QStringLiteral("Шапка приказа"),
                           QStringLiteral("Основание"),
                           QStringLiteral("Подпись")}));
}

TEST_F(OrdersFixture, DeletingAnOrderAsksAndTheDatabaseTakesItsSectionsAndStudents)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = m_orders->NewOrder();
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("101,102"));
    int section = 0;
    ASSERT_TRUE(m_orders->AddSection(
            node(QStringLiteral("nextcourse.rzt")), id, SectionPlace::Child, &section));

    // With ConfirmAnswer false, Delete asks one question, returns false and keeps all five rows:
    // the order, three standard sections and the added one.
    ConfirmAnswer = false;
    EXPECT_FALSE(m_orders->Delete(id));
    EXPECT_EQ(Questions,
              QStringList{QStringLiteral("Вы действительно хотите удалить текущий приказ?")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NCORDERS")).toInt(), 5);

    // A section goes without a question, with its students.
    EXPECT_TRUE(m_orders->Delete(m_orders->Sections(id).first().id));
    EXPECT_EQ(Questions.size(), 1);
    ConfirmAnswer = true;
    // Once confirmed, the order goes and the counts show its sections and student links went with
    // it.
    EXPECT_TRUE(m_orders->Delete(id));
    EXPECT_TRUE(m_orders->Rows().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NCORDERS")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTITIONSTOSTUDENTS")).toInt(), 0);
}

TEST_F(OrdersFixture, ParameterSetsComeBackByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = m_orders->NewOrder();
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("101"));
    // The name mixes RTF control characters (braces, backslash), guillemets, U+00FF, U+0080 and a
    // character outside Latin-1. It must survive the parameter bytes and show up literally in the
    // RTF text.
    Answers.insert(QStringLiteral("NEWLASTNAME"),
                   QStringLiteral("Щукина-Ёлкина «{\\}» \u00ff\u0080 ✓"));
    Answers.insert(QStringLiteral("Reason"), 13);
    int section = 0;
    ASSERT_TRUE(m_orders->AddSection(
            node(QStringLiteral("surname.rzt")), id, SectionPlace::Child, &section));
    // The model's props must equal the stored column byte for byte, and again after Open reloads
    // it.
    const QByteArray props = m_orders->Row(section)->props;
    EXPECT_EQ(scalar(QStringLiteral("select PROPERTYVALUES from NCORDERS where NCORDERID = %1")
                             .arg(section))
                      .toByteArray(),
              props);
    m_orders->Open();
    EXPECT_EQ(m_orders->Row(section)->props, props);
    auto params = CoLxParams::Create();
    params->LoadFromBytes(props);
    EXPECT_EQ(params->Value(QStringLiteral("NEWLASTNAME")).toString(),
              Answers.value(QStringLiteral("NEWLASTNAME")).toString());
    // The name goes into the text as text.
    EXPECT_TRUE(plain(m_orders->Text(section))
                        .contains(QStringLiteral("«Щукина-Ёлкина «{\\}» \u00ff\u0080 ✓»")))
            << plain(m_orders->Text(section)).toStdString();
}

TEST_F(OrdersFixture, RenamingAndTextsAreChangesThatNeedTheRight)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = m_orders->NewOrder();
    const int section = m_orders->Sections(id).first().id;
    // Surrounding spaces are trimmed before the name is stored.
    m_orders->Rename(id, QStringLiteral("  Приказ о переводе  "));
    EXPECT_EQ(scalar(QStringLiteral("select ORDERNAME from NCORDERS where NCORDERID = %1").arg(id))
                      .toString(),
              QStringLiteral("Приказ о переводе"));
    // An empty name is stored as NULL, not as an empty string.
    m_orders->Rename(id, QString());
    EXPECT_TRUE(
            scalar(QStringLiteral("select ORDERNAME from NCORDERS where NCORDERID = %1").arg(id))
                    .isNull());
    // A 71-character name throws LxError.
    EXPECT_THROW(m_orders->Rename(id, QString(71, QLatin1Char('x'))), LxError);
    EXPECT_THROW(m_orders->Rename(section, QStringLiteral("x")),
                 LxError); // a section keeps its caption

    // After withoutEditRight, CanEdit reports false, and every change below must be refused.
    withoutEditRight();
    EXPECT_FALSE(m_orders->CanEdit());
    // Each change must throw an LxError that names the NCOrdersEdit right. The text change saves
    // the section's text unchanged, so only the right check can reject it.
    const QList<std::pair<const char *, std::function<void()>>> changes{
            {"new order", [&] { m_orders->NewOrder(); }},
            {"section",
             [&] {
                 m_orders->AddSection(node(QStringLiteral("grounds.rzt")), id, SectionPlace::Child);
             }},
            {"rename", [&] { m_orders->Rename(id, QStringLiteral("y")); }},
            {"text", [&] { m_orders->SaveText(section, m_orders->Text(section)); }},
            {"move", [&] { m_orders->MoveSection(section, false); }},
            {"delete", [&] { m_orders->Delete(section); }},
    };
    for (const auto &[what, change] : changes) {
        try {
            change();
            ADD_FAILURE() << what;
        } catch (const LxError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("NCOrdersEdit"))) << what;
        }
    }
    // Still four rows, so the refused NewOrder and AddSection wrote nothing.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NCORDERS")).toInt(), 4);
}

TEST_F(OrdersFixture, BrokenOrMissingTemplateListsNameTheFile)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QFile broken(m_options.filePath("Broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<Templates>\n<Order Caption=\"a\">\n</Templates>\n");
    broken.close();
    try {
        m_orders->LoadTemplates(broken.fileName());
        // FAIL ends the test at once if loading does not throw.
        FAIL();
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Broken.xml:3")))
                << error.message().toStdString();
    }
    EXPECT_THROW(m_orders->LoadTemplates(m_options.filePath("Missing.xml")), LxError);
    // A group cannot make a section.
    m_orders->LoadTemplates(m_options.filePath("Templates.xml"));
    EXPECT_EQ(m_orders->Templates().size(), 4);
    EXPECT_TRUE(m_orders->Templates()[1].templateFile.isEmpty());
    const int id = m_orders->NewOrder();
    EXPECT_THROW(m_orders->AddSection(m_orders->Templates()[1], id, SectionPlace::Child), LxError);
}

TEST_F(OrdersFixture, TheDatabaseOwnsTheRowsAndSysdbaSeesEveryonesOrders)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Another user's order, as the database would have stored it for him.
    sql(QStringLiteral("alter trigger NCORDERS_BI inactive;"
                       "insert into NCORDERS (NCORDERID, ORDERNAME, IMAGEINDEX, USERNAME) "
                       "values (gen_id(GEN_NCORDERS_ID, 1), 'Приказ Иванова', 45, 'IVANOV');"
                       "alter trigger NCORDERS_BI active"));
    m_orders->Open();
    // Orders() lists only top-level orders, and SYSDBA sees IVANOV's.
    ASSERT_EQ(m_orders->Orders().size(), 1);
    const int theirs = m_orders->Orders().first().id;
    EXPECT_EQ(m_orders->Orders().first().userName, QStringLiteral("IVANOV"));
    // A change by SYSDBA keeps the owner; a new row is SYSDBA's whatever the client sends.
    m_orders->Rename(theirs, QStringLiteral("Приказ Иванова 2"));
    // The owner is compared after trimming, and the rename by SYSDBA left it as IVANOV.
    EXPECT_EQ(
            scalar(QStringLiteral("select USERNAME from NCORDERS where NCORDERID = %1").arg(theirs))
                    .toString()
                    .trimmed(),
            QStringLiteral("IVANOV"));
    // With the trigger active, the USERNAME sent by the client is replaced with SYSDBA.
    sql(QStringLiteral("insert into NCORDERS (NCORDERID, ORDERNAME, USERNAME) values "
                       "(gen_id(GEN_NCORDERS_ID, 1), 'x', 'IVANOV')"));
    EXPECT_EQ(scalar(QStringLiteral("select USERNAME from NCORDERS where ORDERNAME = 'x'"))
                      .toString()
                      .trimmed(),
              QStringLiteral("SYSDBA"));
}

TEST_F(OrdersFixture, EveryInstalledTemplateMakesASection)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Three students get different STATUSID values before any section is made.
    sql(QStringLiteral("update STUDENTS set STATUSID = 6 where STUDENTID = 101;"
                       "update STUDENTS set STATUSID = 2 where STUDENTID = 102;"
                       "update STUDENTS set STATUSID = 4 where STUDENTID = 103"));
    const int id = m_orders->NewOrder();
    // One set of answers is used for every template in the loop below.
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("101,102,103,104,105"));
    Answers.insert(QStringLiteral("Reason"), 5);
    Answers.insert(QStringLiteral("NEWLASTNAME"), QStringLiteral("Соколова"));
    Answers.insert(QStringLiteral("NewDepartment"), 2);
    Answers.insert(QStringLiteral("NewEduform"), QStringLiteral("ВЧ"));
    // The group node at index 1 holds the nine installed section types.
    const QList<OrderTemplateNode> types = m_orders->Templates()[1].children;
    ASSERT_EQ(types.size(), 9);
    for (const OrderTemplateNode &type : types) {
        int section = 0;
        ASSERT_TRUE(m_orders->AddSection(type, id, SectionPlace::Child, &section))
                << type.templateFile.toStdString();
        const QString text = plain(m_orders->Text(section));
        // Each section's text must contain "§" and no "[[" sequence, and each section must have at
        // least one student link row.
        EXPECT_TRUE(text.contains(QStringLiteral("§"))) << type.templateFile.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("[["))) << type.templateFile.toStdString();
        EXPECT_GT(scalar(QStringLiteral(
                                 "select count(*) from PARTITIONSTOSTUDENTS where PARTITIONID = %1")
                                 .arg(section))
                          .toInt(),
                  0)
                << type.templateFile.toStdString();
    }
}
