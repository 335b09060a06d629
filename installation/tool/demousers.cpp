/*
 * Adds the demo's groups and users to the security tables. add() inserts each group with its
 * rights. It then takes each user in turn: it inserts the user's row, links it to his group by
 * name and grants him both database roles. A user with a faculty also becomes the owner of that
 * faculty's students. The groups go in before the users because the linking query finds the user
 * and the group by their names.
 */
#include "demousers.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmtypelib/ilxparams.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A group row: its name, its description and the right IDs it is granted.
struct DemoGroup
{
    QString name;
    QString description;
    QStringList rights;
};

// group must equal the name of one DemoGroup; department is a DEPARTMENTID.
struct DemoUser
{
    QString name;
    QString fio;
    QString group;
    int department; // 0: none, and no students of his own
};

// Builds a RIGHTS text with one "ID=1" per right, joined by CR LF. For example, {"A", "B"} gives
// "A=1\r\nB=1", and an empty list gives an empty string. Unlike Installer::allRights, it keeps
// duplicates.
QString rightsText(const QStringList &granted)
{
    QStringList lines;
    for (const QString &id : granted)
        lines << id + u"=1"_s;
    return lines.join(u"\r\n"_s);
}

} // namespace

void DemoUsers::add(fb::Transaction &transaction, const QByteArray &settings)
{
    const DemoGroup groups[] = {
            {u"Деканаты"_s,
             u"Работа со студентами своего факультета"_s,
             {u"StudentsArchive"_s,
              u"StudentsArchiveView"_s,
              u"StudentsHistory"_s,
              u"DossierView"_s,
              u"DossierEdit"_s,
              u"DossierInsert"_s,
              u"OrdersView"_s,
              u"OrdersEdit"_s,
              u"OrdersConfirm"_s,
              u"MarkBookView"_s,
              u"MarkBookEdit"_s,
              u"TestListEdit"_s,
              u"StudyPlanView"_s,
              u"StudyPlanDeliver"_s,
              u"ProtocolsView"_s,
              u"ProtocolsEdit"_s,
              u"PlacePlanView"_s,
              u"MinStatView"_s}},
            {u"Методисты"_s,
             u"Учебные планы и успеваемость"_s,
             {u"StudentsArchiveView"_s,
              u"DossierView"_s,
              u"MarkBookView"_s,
              u"StudyPlanView"_s,
              u"StudyPlanEdit"_s,
              u"StudyPlanDeliver"_s,
              u"ProtocolsView"_s,
              u"MinStatView"_s}},
    };
    // The department numbers are used both in the user's OPTIONS and to match
    // STUDENTS.DEPARTMENTID.
    const DemoUser users[] = {
            {u"DEKANAT_LF"_s, u"Деканат лечебного факультета"_s, u"Деканаты"_s, 1},
            {u"DEKANAT_PF"_s, u"Деканат педиатрического факультета"_s, u"Деканаты"_s, 2},
            {u"METODIST"_s, u"Методист учебного отдела"_s, u"Методисты"_s, 0},
    };
    for (const DemoGroup &group : groups)
        fb::Query::run(transaction,
                       u"insert into SEC_USERSGROUPS (UGNAME, RTYPE, DESCRIPTION, RIGHTS) "
                       "values (?UGNAME, 'G', ?DESCRIPTION, ?RIGHTS)"_s,
                       {{u"UGNAME"_s, group.name},
                        {u"DESCRIPTION"_s, group.description},
                        {u"RIGHTS"_s, rightsText(group.rights)}});
    for (const DemoUser &user : users) {
        QVariant options;
        // Only a user with a faculty gets an OPTIONS blob, which holds his department and the FIO
        // declension flag; for the others OPTIONS is stored as NULL.
        if (user.department) {
            const std::unique_ptr<ILxParams> params = CoLxParams::Create();
            params->SetValue(u"Department_ID"_s, user.department);
            params->SetValue(u"DeclentionFIO"_s, true);
            options = params->SaveToBytes();
        }
        // Empty settings are stored as NULL, not as an empty blob.
        fb::Query::run(
                transaction,
                u"insert into SEC_USERSGROUPS (UGNAME, RTYPE, FIO, PASSWD, OPTIONS, SETTINGS) "
                "values (?UGNAME, 'U', ?FIO, 'ZGVtbw==', ?OPTIONS, ?SETTINGS)"_s, // Base64 of
                                                                                  // "demo"
                {{u"UGNAME"_s, user.name},
                 {u"FIO"_s, user.fio},
                 {u"OPTIONS"_s, options},
                 {u"SETTINGS"_s, settings.isEmpty() ? QVariant() : QVariant(settings)}});
        // An insert from a select: if either name matches no row, nothing is inserted and no error
        // is raised.
        fb::Query::run(transaction,
                       u"insert into SEC_USERSTOGROUPS (USERID, GROUPID) select U.UGID, G.UGID "
                       "from SEC_USERSGROUPS U, SEC_USERSGROUPS G "
                       "where U.UGNAME = ?USERNAME and G.UGNAME = ?GROUPNAME"_s,
                       {{u"USERNAME"_s, user.name}, {u"GROUPNAME"_s, user.group}});
        // GRANT takes no parameters, so the user name is placed into the text as a quoted
        // identifier and must match the row's name exactly.
        for (const char *role : {"VELMOR_OPERATOR", "VELMOR_REPLICATOR"})
            fb::Query::run(transaction,
                           u"grant %1 to \"%2\""_s.arg(QLatin1String(role), user.name));
        // Marks every student of the faculty, archived ones included, so it only has an effect
        // once the demo students exist.
        if (user.department)
            fb::Query::run(
                    transaction,
                    u"update STUDENTS set OWNER = ?OWNER where DEPARTMENTID = ?DEPARTMENTID"_s,
                    {{u"OWNER"_s, user.name}, {u"DEPARTMENTID"_s, user.department}});
    }
}
