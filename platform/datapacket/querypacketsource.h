#pragma once

#include "packetsource.h"
#include "velmpacket_global.h"

#include <QStringList>

#include <vector>

namespace fb {
class Query;
}

// The rows of an executed select as DS2XML reads them, fetched one at a time (nothing is
// kept), leaving out the columns named in excluded (compared without regard to case).
// BIGINT and NUMERIC values are read as their exact digits.
class VELMPACKET_EXPORT TQueryPacketSource : public TPacketSource
{
public:
    explicit TQueryPacketSource(fb::Query &query, const QStringList &excluded = {});

    QList<TPacketField> Fields() const override { return m_fields; }
    bool Next() override;
    bool IsNull(int field) const override;
    QVariant Value(int field) const override;

private:
    fb::Query &m_query;
    QList<TPacketField> m_fields;
    std::vector<int> m_columns; // the query's column of each field
};
