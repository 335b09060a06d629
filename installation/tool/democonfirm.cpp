#include "democonfirm.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

using namespace Qt::StringLiterals;

void DemoConfirm::make(fb::Transaction &transaction)
{
    // The reason of an order without one of its own: by the kind of movement (admission by the
    // entrance examinations, the next course by the curriculum fulfilled, graduation by the
    // education received), else "by personal application".
    fb::Query::run(
            transaction,
            u"insert into STUDENTTOORDER (STUDENTID, ORDERID, REASONID) "
            "select X.STUDENTID, X.ORDERID, coalesce("
            "(select first 1 M.REASONID from HS_MOVEMENT M where M.STUDENTID = X.STUDENTID "
            "and M.ORDERID = X.ORDERID), "
            "(select first 1 case M.MOVEMENTID when 1 then 1 when 2 then 1 when 3 then 2 "
            "when 11 then 8 else 14 end from HS_MOVEMENT M where M.STUDENTID = X.STUDENTID "
            "and M.ORDERID = X.ORDERID), 14) "
            "from (select STUDENTID, ORDERID from HS_MOVEMENT where ORDERID is not null "
            "union select STUDENTID, ORDERID from HS_STATUS where ORDERID is not null "
            "union select STUDENTID, ORDERID from HS_COURSE where ORDERID is not null "
            "union select STUDENTID, ORDERID from HS_FIO where ORDERID is not null "
            "union select STUDENTID, ORDERID from HS_DEPARTMENT where ORDERID is not null "
            "union select STUDENTID, ORDERID from HS_SPECIALITY where ORDERID is not null "
            "union select STUDENTID, ORDERID from HS_GROUPNUM where ORDERID is not null "
            "union select STUDENTID, ORDERID from HS_EDUFORM where ORDERID is not null "
            "union select STUDENTID, ORDERID from HS_EDUBASIS where ORDERID is not null) X "
            "where not exists (select 1 from STUDENTTOORDER T where T.STUDENTID = X.STUDENTID "
            "and T.ORDERID = X.ORDERID)"_s);
}
