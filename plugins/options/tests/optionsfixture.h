#pragma once

#include "pluginfixture.h"

#include <QDomDocument>
#include <QString>
#include <QVariant>

#include <velmfb/database.h>

#include <memory>

// The administration on the real host: the register fixture's personal installation with the
// shipped rights (rights.cml) and options.xml, logged in as SYSDBA, plus a group "Деканаты"
// (UGID 10) and a user PETROV (UGID 11, password "petrov") in it.
class OptionsFixture : public RegisterFixture
{
public:
    // Writes the shipped rights.xml as the installation's rights.cml into the folder.
    static void writeRights(const QString &folder);

protected:
    void SetUp() override;
    // The shipped rights definition as a document.
    static QDomDocument rightsDefinition();

    QVariant scalar(const QString &sql);
    int journalRows(const QString &action);
    // A second connection of a user (embedded: no password asked) with the operator role.
    std::unique_ptr<fb::Database> connectAs(const QString &user);
};
