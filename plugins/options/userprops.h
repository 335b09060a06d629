#pragma once

#include "rightsmodel.h"
#include "ugitem.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace fb {
class Transaction;
}

// The user dialog without its widgets: one user's row, his memberships, the users and groups
// whose students he sees, his rights and options, in the dialog's own transaction; Save is the
// dialog's OK, and destroying the object without it rolls everything back.
//
// The name is checked and upper-cased as the server's account name. The password fields start
// empty: left empty, the stored password and the server account's stay as they are. Outside
// personal mode a new user's server account is added last before the commit and dropped when
// the commit fails; an account that cannot be added is reported through Warn and the program
// user is still created. A failed Save leaves the transaction as it was before it began.
class TUserProps
{
public:
    TUserProps();
    ~TUserProps();
    TUserProps(const TUserProps &) = delete;
    TUserProps &operator=(const TUserProps &) = delete;

    // Reads an existing user; raises LxError when there is none with this UGID.
    void Open(int ugid);
    // Starts a new user with a UGID from GEN_SEC_USERSGROUPS_ID.
    void New();

    bool IsNew() const { return m_new; }
    int Ugid() const { return m_ugid; }
    fb::Transaction &Tran() const { return *m_tran; }

    QString Name;
    QString Fio;
    QString Description;
    QString Password;
    QString Repeat;
    // The OPTIONS blob as stored; the settings page replaces it and sets OptionsEdited.
    QByteArray Options;
    bool OptionsEdited = false;

    // The rights tree: LoadRights fills it from rights.cml and the stored text; until then
    // Save leaves RIGHTS as stored.
    TRightsModel &Rights() { return m_rights; }
    void LoadRights();
    void LoadRights(const QDomDocument &definition);
    const QString &StoredRights() const { return m_storedRights; }

    // Groups the user is in (member) or not; both ordered by name.
    TUgList Groups(bool member) const;
    void Join(int groupId);
    void Leave(int groupId);
    // Users and groups whose students he sees (assigned) or not, ordered by type and name.
    TUgList Access(bool assigned) const;
    void Assign(int ugid);
    void Unassign(int ugid);

    void Save();

    // Shows a warning that does not stop the save (a server account that could not be added).
    std::function<void(const QString &message)> Warn;

private:
    std::unique_ptr<fb::Transaction> m_tran;
    TRightsModel m_rights;
    bool m_rightsLoaded = false;
    bool m_new = false;
    int m_ugid = 0;
    QString m_storedRights;
};
