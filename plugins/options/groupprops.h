#pragma once

#include "rightsmodel.h"
#include "ugitem.h"

#include <QString>

#include <memory>

namespace fb {
class Transaction;
}

// The group dialog without its widgets: one group's row and rights in the dialog's own
// transaction; Save is the dialog's OK, and destroying the object without it rolls back.
class TGroupProps
{
public:
    TGroupProps();
    ~TGroupProps();
    TGroupProps(const TGroupProps &) = delete;
    TGroupProps &operator=(const TGroupProps &) = delete;

    // Raises LxError when there is no group with this UGID.
    void Open(int ugid);
    void New();

    bool IsNew() const { return m_new; }
    int Ugid() const { return m_ugid; }

    QString Name;
    QString Description;

    TRightsModel &Rights() { return m_rights; }
    void LoadRights();
    void LoadRights(const QDomDocument &definition);
    const QString &StoredRights() const { return m_storedRights; }

    // The users of the group, ordered by name.
    TUgList Members() const;

    void Save();

private:
    std::unique_ptr<fb::Transaction> m_tran;
    TRightsModel m_rights;
    bool m_rightsLoaded = false;
    bool m_new = false;
    int m_ugid = 0;
    QString m_storedRights;
};
