/*
 * Fills the tables of unconfirmed orders on a demo database. It first commits a fixed number of
 * applicants with random names. Then it reads Templates.xml from the orders directory and builds
 * one prepared order for each entry between the first and the last two. Each order is an NCORDERS
 * parent row with one child row per section, in the order head, type, grounds and signature. The
 * template engine renders each section, and the sections share one LxParamsObject whose values are
 * saved into the parent row after the last one. The student keys that a section ends with are
 * written to PARTITIONSTOSTUDENTS.
 */
#include "demoncorders.h"

#include "demorandom.h"
#include "russiannames.h"

#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmordertemplates/corozivoza.h>
#include <velmordertemplates/rzkeylist.h>
#include <velmordertemplates/rzplainutils.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/lxparamsobject.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

constexpr short Department = 1;
constexpr int Applicants = 12;
constexpr int StudentsPerOrder = 4;

struct TemplateEntry
{
    QString caption;
    QString file;
    // Stays -1 when the Order element has no ImageIndex attribute.
    int imageIndex = -1;
};

// Walks the Order elements depth first, in document order, so nested groups become one flat list.
// An element without a Template attribute adds no entry, but its children are still read. Throws
// LxError when the file cannot be opened or parsed.
QList<TemplateEntry> readTemplates(const QString &fileName)
{
    QFile file(fileName);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        throw LxError(u"The demo orders need %1"_s.arg(fileName));
    QList<TemplateEntry> entries;
    // The walk recurses through the std::function that the lambda captures by reference.
    const std::function<void(const QDomElement &)> read = [&](const QDomElement &parent) {
        for (QDomElement e = parent.firstChildElement(u"Order"_s); !e.isNull();
             e = e.nextSiblingElement(u"Order"_s)) {
            if (e.hasAttribute(u"Template"_s))
                entries << TemplateEntry{e.attribute(u"Caption"_s),
                                         e.attribute(u"Template"_s),
                                         e.attribute(u"ImageIndex"_s, u"-1"_s).toInt()};
            read(e);
        }
    };
    read(doc.documentElement());
    return entries;
}

void addApplicants(fb::Database &database, int year, quint64 seed)
{
    DemoRandom random(seed * 7919 + 160);
    fb::Transaction transaction(database);
    // The speciality is the lowest SPECIALITYID of the applicant's department, chosen inside the
    // insert. The DEPARTMENTID parameter is used twice.
    fb::Query insert(
            transaction,
            u"insert into STUDENTS (LASTNAME, FIRSTNAME, MIDDLENAME, SEX, BIRTHDATE, "
            "DEPARTMENTID, SPECIALITYID, EDUFORMID, EDUBASISID, STATUSID, ENTRYSCORE, "
            "COUNTRYID, OWNER, CONSENT) values (:LASTNAME, :FIRSTNAME, :MIDDLENAME, :SEX, "
            ":BIRTHDATE, :DEPARTMENTID, (select first 1 SPECIALITYID from GUIDE_SPECIALITY "
            "where DEPARTMENTID = :DEPARTMENTID order by SPECIALITYID), 'ДН', :EDUBASISID, "
            "6, :ENTRYSCORE, 1, 'SYSDBA', 1)"_s);
    for (int i = 0; i < Applicants; ++i) {
        const Sex sex = random.chance(0.6) ? Sex::Female : Sex::Male;
        const PersonName name = RussianNames::make(random, sex);
        insert.setParam(u"LASTNAME"_s, name.lastName);
        insert.setParam(u"FIRSTNAME"_s, name.firstName);
        insert.setParam(u"MIDDLENAME"_s, name.middleName);
        insert.setParam(u"SEX"_s, sex == Sex::Female ? u"Ж"_s : u"М"_s);
        // Applicants are born 17 to 19 years before the year, for example 2005 to 2007 for 2024.
        // Days stop at 28, so every month gives a valid date.
        insert.setParam(u"BIRTHDATE"_s,
                        QDate(year - 17 - random.between(0, 2),
                              random.between(1, 12),
                              random.between(1, 28)));
        // Applicants * 2 / 3 is 8, so applicants 0 to 7 go to Department and applicants 8 to 11 go
        // to department 2.
        insert.setParam(u"DEPARTMENTID"_s, i < Applicants * 2 / 3 ? Department : short(2));
        insert.setParam(u"EDUBASISID"_s, random.chance(0.7) ? u"Б"_s : u"К"_s);
        insert.setParam(u"ENTRYSCORE"_s, double(random.between(180, 300)));
        insert.execute();
    }
    transaction.commit();
}

// One prepared order: its row, then each section as the orders window adds it.
class OrderMaker
{
public:
    OrderMaker(fb::Database &database, const QString &ordersDir, const QDate &date)
        : m_database(database)
        , m_dir(ordersDir)
        , m_date(date)
    {}

    // Loads the type's template once, only to see whether it declares StudentsID. If it does, up
    // to StudentsPerOrder current students of Department who meet the parameter's condition are
    // read in a separate transaction. The order is skipped when none qualify. The order row and
    // its sections are then written in one transaction and committed together.
    void make(const QList<TemplateEntry> &standard, const TemplateEntry &type)
    {
        CoRoZivoza probe;
        probe.LoadFromFile(QDir(m_dir).filePath(type.file));
        const RzParam *students = probe.Template().Param(u"StudentsID"_s);
        QList<qint64> keys;
        if (students) {
            fb::Transaction read(m_database);
            // The parameter's condition is spliced in as raw SQL inside parentheses. An empty
            // condition adds no filter.
            fb::Query q(read,
                        u"select first %1 S.STUDENTID from STUDENTS S where S.DEPARTMENTID = %2 "
                        "and S.ARCHIVE = 0 %3 order by S.STUDENTID"_s.arg(StudentsPerOrder)
                                .arg(Department)
                                .arg(students->condition.isEmpty()
                                             ? QString()
                                             : u"and (%1)"_s.arg(students->condition)));
            q.execute();
            while (q.next())
                keys << q.value(0).toLongLong();
            read.commit();
            if (keys.isEmpty())
                return;
        }
        fb::Transaction transaction(m_database);
        const int orderId = newKey(transaction);
        fb::Query::run(
                transaction,
                u"insert into NCORDERS (NCORDERID, PARENTID, SORTORDER, ORDERNAME, IMAGEINDEX) "
                "values (:ID, 0, 0, :NAME, 45)"_s,
                {{u"ID"_s, orderId}, {u"NAME"_s, type.caption.left(70)}});
        LxParamsObject orderParams;
        // These answers fill only the parameters a section declares. Reason is replaced for the
        // enrolment, leave and surname templates.
        QVariantHash answers{{u"ORDERDATE"_s, m_date},
                             {u"Department_DEPARTMENTID"_s, int(Department)},
                             {u"StudentsID"_s, TRzKeyList::Join(keys)},
                             {u"Reason"_s, 5},
                             {u"COURSE"_s, 2},
                             {u"NEWLASTNAME"_s, u"Соколова"_s},
                             {u"NewDepartment"_s, 2},
                             {u"NewEduform"_s, u"ВЧ"_s}};
        if (type.file == u"enrol.rzt"_s)
            answers.insert(u"Reason"_s, 1);
        if (type.file == u"leave.rzt"_s)
            answers.insert(u"Reason"_s, 4);
        if (type.file == u"surname.rzt"_s)
            answers.insert(u"Reason"_s, 13);
        int sort = 0;
        // The sort values 0 to 3 fix the section order: head, the type's own section, grounds,
        // signature.
        const QList<TemplateEntry> sections{
                standard.value(0), type, standard.value(1), standard.value(2)};
        for (const TemplateEntry &entry : sections)
            addSection(transaction, orderId, sort++, entry, orderParams, answers);
        // The shared parameters are saved only after all four sections have run, so the values
        // every section added are included.
        fb::Query::run(transaction,
                       u"update NCORDERS set PROPERTYVALUES = :P where NCORDERID = :ID"_s,
                       {{u"P"_s, orderParams.params().SaveToBytes()}, {u"ID"_s, orderId}});
        transaction.commit();
    }

private:
    // Each call advances GEN_NCORDERS_ID by one. The parent row and every section take their keys
    // from it.
    static int newKey(fb::Transaction &transaction)
    {
        return fb::Query::scalar(transaction,
                                 u"select gen_id(GEN_NCORDERS_ID, 1) from RDB$DATABASE"_s)
                .toInt();
    }

    void addSection(fb::Transaction &transaction,
                    int orderId,
                    int sort,
                    const TemplateEntry &entry,
                    LxParamsObject &orderParams,
                    const QVariantHash &answers)
    {
        CoRoZivoza engine;
        TRzPlainUtils utils;
        // Every section gets the same orderParams object, so a value one section writes there is
        // visible to the sections after it.
        engine.SetVariable(u"OrderParams"_s, QVariant::fromValue<QObject *>(&orderParams));
        engine.SetVariable(u"Utils"_s, QVariant::fromValue<QObject *>(&utils));
        engine.SetVariable(u"CurDate"_s, m_date);
        engine.Database().Handle = &m_database;
        engine.LoadFromFile(QDir(m_dir).filePath(entry.file));
        ILxParams &order = orderParams.params();
        // Order-level values go in only under names the template does not declare. Declared names
        // are then filled from the answers.
        for (int i = 0; i < order.Count(); ++i)
            if (!engine.HasParam(order.Name(i)))
                engine.Params().SetValue(order.Name(i), order.ValueAt(i));
        for (auto it = answers.begin(); it != answers.end(); ++it)
            if (engine.HasParam(it.key()))
                engine.Params().SetValue(it.key(), it.value());
        engine.Run(false);
        const int id = newKey(transaction);
        fb::Query::run(
                transaction,
                u"insert into NCORDERS (NCORDERID, PARENTID, SORTORDER, ORDERNAME, ORDERFILENAME, "
                "ORDERTEXT, PROPERTYVALUES, IMAGEINDEX) values (:ID, :PARENT, :SORT, :NAME, :FILE, "
                ":TEXT, :PROPS, :ICON)"_s,
                {{u"ID"_s, id},
                 {u"PARENT"_s, orderId},
                 {u"SORT"_s, sort},
                 {u"NAME"_s, entry.caption.left(70)},
                 {u"FILE"_s, entry.file},
                 {u"TEXT"_s, QString::fromLatin1(engine.RichText())},
                 {u"PROPS"_s, engine.Params().SaveToBytes()},
                 {u"ICON"_s, entry.imageIndex}});
        // StudentsID is read back after the run, so the rows linked to the section come from the
        // section's final parameter value. Each chunk is inserted with its own statement, and only
        // IDs that exist in STUDENTS are inserted.
        const QString students = engine.Params().Value(u"StudentsID"_s).toString();
        for (const QString &chunk : TRzKeyList::Chunks(TRzKeyList::Parse(students)))
            fb::Query::run(
                    transaction,
                    u"insert into PARTITIONSTOSTUDENTS (PARTITIONID, STUDENTID) "
                    "select %1, S.STUDENTID from STUDENTS S where S.STUDENTID in (%2)"_s.arg(id)
                            .arg(chunk));
    }

    fb::Database &m_database;
    QString m_dir;
    QDate m_date;
};

} // namespace

// Checks RDB$RELATIONS for NCORDERS in a short transaction of its own.
bool DemoNCOrders::available(fb::Database &database)
{
    fb::Transaction transaction(database);
    const bool found
            = fb::Query::scalar(
                      transaction,
                      u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'NCORDERS'"_s)
                      .toInt()
              > 0;
    transaction.commit();
    return found;
}

QString DemoNCOrders::defaultOrdersDir()
{
    // The directory is fixed when the tool is built.
    return QStringLiteral(VELMOR_INSTALL_ORDERS_DIR);
}

void DemoNCOrders::make(fb::Database &database, int year, quint64 seed, const QString &ordersDir)
{
    // Without the table nothing is written, not even the applicants.
    if (!available(database))
        return;
    addApplicants(database, year, seed);
    const QList<TemplateEntry> entries
            = readTemplates(QDir(ordersDir).filePath(u"Templates.xml"_s));
    // The list needs a head and two closing entries. With exactly three entries no order is made.
    // With six entries, the types are entries 1 to 3.
    if (entries.size() < 3)
        return;
    // The list begins with the head and ends with the grounds and the signature.
    const QList<TemplateEntry> standard{
            entries.first(), entries[entries.size() - 2], entries.last()};
    // Every order is dated 30 August of the year.
    OrderMaker maker(database, ordersDir, QDate(year, 8, 30));
    for (int i = 1; i + 2 < entries.size(); ++i)
        maker.make(standard, entries[i]);
}
