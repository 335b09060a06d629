/*
 * Points students who came from one type of country at other countries of that type, for the
 * statistics demo. It collects the type's COUNTRYID values and the students whose STUDENTID leaves
 * 7 when divided by 60, then assigns the countries to those students in turn.
 */
#include "demominstat.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QList>

void DemoMinStat::make(fb::Transaction &transaction)
{
    // Nothing changes when SP_EXP_MIN_COMMON is missing from RDB$PROCEDURES, or when no country of
    // the type exists.
    if (fb::Query::scalar(transaction,
                          QStringLiteral("select count(*) from RDB$PROCEDURES where "
                                         "RDB$PROCEDURE_NAME = 'SP_EXP_MIN_COMMON'"))
                .toInt()
        == 0)
        return;
    QList<int> countries;
    fb::Query guide(transaction,
                    QStringLiteral("select COUNTRYID from GUIDE_COUNTRY where "
                                   "COUNTRYTYPE = 'ЗАК' order by COUNTRYID"));
    guide.execute();
    while (guide.next())
        countries << guide.value(0).toInt();
    if (countries.isEmpty())
        return;
    QList<qint64> students;
    fb::Query chosen(transaction,
                     QStringLiteral("select STUDENTID from STUDENTS where "
                                    "mod(STUDENTID, 60) = 7 order by STUDENTID"));
    chosen.execute();
    while (chosen.next())
        students << chosen.value(0).toLongLong();
    fb::Query update(transaction,
                     QStringLiteral("update STUDENTS set COUNTRYID = :C where STUDENTID = :S"));
    for (qsizetype i = 0; i < students.size(); ++i) {
        // Both lists are sorted by ID, so the result repeats from run to run; with three countries
        // the fourth student gets the first country again.
        update.setParam("C", countries.at(i % countries.size()));
        update.setParam("S", students.at(i));
        update.execute();
    }
}
