#pragma once

#include "fruglist.h"

#include <functional>

// The program users: properties, new user and deleting are for holders of RightsEdit, new
// users and deleting only for SYSDBA, never for SYSDBA's own row.
class TfrProgramUsers : public TfrUgList
{
    Q_OBJECT

public:
    explicit TfrProgramUsers(QWidget *parent = nullptr);
    void ShowNode(const QDomElement &node) override;
    void Refresh();

    // Opens the user dialog (0: a new user); true when it closed with OK. Tests replace it.
    std::function<bool(int ugid)> EditUser;
    // Asks a yes/no question. Tests replace it.
    std::function<bool(const QString &question)> Confirm;
    // Asks the initial password twice; false when cancelled. Tests replace it.
    std::function<bool(const QString &name, QString &password, QString &repeat)> AskPassword;
    std::function<void(const QString &message)> Inform;

private:
    void properties();
    void newUser();
    void deleteUser();
    void makeServerUser();
};
