#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QDomElement;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The rights of the connected user: the action names rights.cml governs and those the rights
// rows of the user and his groups allow. The rows are read in the data module's user
// transaction.
class TDMRights
{
public:
    explicit TDMRights(fb::Transaction &usersTran);
    ~TDMRights();
    TDMRights(const TDMRights &) = delete;
    TDMRights &operator=(const TDMRights &) = delete;

    // (Re)loads AllRights and AllowedRights. A failure is logged, never raised; the rights
    // are then not loaded and nothing is allowed.
    void Update();
    // Whether the user of this name may run the action: nothing before the rights are
    // loaded, everything for SYSDBA and for actions that no right governs.
    bool HasRight(const QString &userName, const QString &actionName) const;
    // Forgets that the rights were loaded (a login that failed after loading them).
    void Unload() { m_loaded = false; }
    // Closes the rows (the connection is about to close).
    void Close();

    bool Loaded() const { return m_loaded; }
    // Every action name that rights.cml governs (may hold duplicates).
    const QStringList &AllRights() const { return m_allRights; }
    // Sorted, no duplicates (case-insensitive).
    const QStringList &AllowedRights() const { return m_allowedRights; }

private:
    friend class TDMTestHooks;

    void ApplyRows(const QDomElement &actions);

    fb::Transaction &m_usersTran;
    std::unique_ptr<fb::DataSet> m_rows; // dsRights: the rows of the user and his groups
    QStringList m_allRights;
    QStringList m_allowedRights;
    bool m_loaded = false;
};
