/*
 * Prepares the test database for the statistics tests and provides helpers that write rows through
 * their own transaction, committed at once. SetUp stores the installation codes and organisation
 * name in PARAMETERS and a workplace name in the test registry. addStudent and addHistory insert
 * register and history rows. savedStatPackage builds a package from the database and saves it into
 * the fixture's temporary directory. Because each helper commits, its rows are visible to the next
 * helper and to code that opens its own transaction.
 */
#include "minstatfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

void MinStatFixture::SetUp()
{
    setParameter(QStringLiteral("DBCode"), QStringLiteral("01"));
    setParameter(QStringLiteral("OrgCode"), QStringLiteral("123"));
    setParameter(QStringLiteral("OrgName"), QStringLiteral("Медицинский университет"));
    m_registry.Set(QStringLiteral("ARMName"), QStringLiteral("Деканат лечебного факультета"));
}

void MinStatFixture::setParameter(const QString &name, const QVariant &value)
{
    fb::Transaction tr(m_db.database());
    tr.start();
    // The statement only updates, so the name must already be a row of PARAMETERS; this helper
    // inserts nothing.
    fb::Query::run(
            tr,
            QStringLiteral("update PARAMETERS set PARAMETERVALUE = :V where PARAMETERNAME = :N"),
            {{QStringLiteral("V"), value}, {QStringLiteral("N"), name}});
    tr.commit();
}

void MinStatFixture::addStudent(const Student &s)
{
    fb::Transaction tr(m_db.database());
    tr.start();
    // Every student gets the same first name, faculty, speciality and owner. The last name is
    // built from the id, so id 2 gives "Студент2". Null QVariants for country and admission are
    // bound as they are.
    fb::Query::run(
            tr,
            QStringLiteral(
                    "insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME, SEX, COURSE, "
                    "EDUFORMID, EDUBASISID, STATUSID, DEPARTMENTID, SPECIALITYID, COUNTRYID, "
                    "ADMISSIONDATE, OWNER) values (:ID, :L, 'Имя', :SEX, :COURSE, :FORM, "
                    ":BASIS, :STATUS, 1, 1, :COUNTRY, :ADM, 'SYSDBA')"),
            {{QStringLiteral("ID"), s.id},
             {QStringLiteral("L"), QStringLiteral("Студент%1").arg(s.id)},
             {QStringLiteral("SEX"), s.sex},
             {QStringLiteral("COURSE"), s.course},
             {QStringLiteral("FORM"), s.eduForm},
             {QStringLiteral("BASIS"), s.eduBasis},
             {QStringLiteral("STATUS"), s.status},
             {QStringLiteral("COUNTRY"), s.country},
             {QStringLiteral("ADM"), s.admission}});
    tr.commit();
}

void MinStatFixture::addHistory(const QString &table,
                                qint64 student,
                                const QDate &date,
                                const QString &column,
                                const QVariant &value)
{
    fb::Transaction tr(m_db.database());
    tr.start();
    // The table and column names are spliced into the text because placeholders can bind only
    // values; callers pass fixed names.
    fb::Query::run(tr,
                   QStringLiteral("insert into %1 (STUDENTID, BEGINDATE, %2) values (:S, :D, :V)")
                           .arg(table, column),
                   {{QStringLiteral("S"), student},
                    {QStringLiteral("D"), date},
                    {QStringLiteral("V"), value}});
    tr.commit();
}

QString MinStatFixture::savedStatPackage(const QString &name, const QString &dbCode)
{
    // Switching DBCode before the package is built gives the package that workplace code, so two
    // calls with different codes act as two workplaces over the same students. DBCode is set back
    // to 01 afterwards so later helpers see the SetUp state.
    setParameter(QStringLiteral("DBCode"), dbCode);
    TMinStatPackage package = TMinStatPackage::NewStat(d(2024, 9, 1), d(2025, 8, 31), false);
    package.AddFromDatabase(m_db.database(), {});
    const QString file = path(name);
    package.Save(file, TWorkplace::FromDatabase(m_db.database()));
    setParameter(QStringLiteral("DBCode"), QStringLiteral("01"));
    return file;
}
