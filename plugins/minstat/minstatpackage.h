#pragma once

#include "stattable.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace fb {
class Database;
}

// The identity of a workplace: the database's parameters and the machine's workplace name.
struct TWorkplace
{
    QString orgCode;
    QString orgName;
    QString dbCode;
    QString armName;

    // Reads OrgCode, OrgName and DBCode from PARAMETERS and the registry's "ARMName" under the
    // product key; raises LxError naming an empty DBCode or OrgCode.
    static TWorkplace FromDatabase(fb::Database &db);
};

// One workplace whose data a package holds.
struct TPackageArm
{
    QString dbCode;
    QString name;

    bool operator==(const TPackageArm &other) const = default;
};

// What info.xml of a package says.
struct TPackageInfo
{
    enum Kind { Stat, Rasp };
    Kind kind = Stat;
    QString orgCode;
    QString orgName;
    QString dbCode;
    QString armName;
    QDateTime createDate;
    QDate d1;
    QDate d2;
    int issueYear = 0;
    QList<TPackageArm> arms;

    // "Стат. данные c … по …" or "Распределение за … год."
    QString Description() const;
};

// A statistics package (the movement of the student body over a period) or a distribution
// package (a graduation year's graduates, the plan and its places), without windows: the
// packages window and velmminstat work through it.
//
// A package file is a zip of top-level .xml members: info.xml and the data as XML data packets.
// Every file operation works in a temporary folder of its own that is removed on every path; a
// save writes a temporary file renamed over the package only when complete; a failed add or
// merge leaves the package as it was.
class TMinStatPackage
{
public:
    // Asked when data of a workplace the package already holds arrives: true replaces the
    // package's rows of that workplace, false keeps them and leaves the new ones out.
    using ReplaceQuestion = std::function<bool(const TPackageArm &arm)>;
    // Asked, for a distribution package, whether the plan it holds is replaced.
    using PlanQuestion = std::function<bool()>;

    static TMinStatPackage NewStat(const QDate &d1, const QDate &d2, bool onlyNew);
    static TMinStatPackage NewRasp(int issueYear);

    // Reads and checks only info.xml of a package file; raises LxError naming the file and the
    // element at fault.
    static TPackageInfo ReadInfo(const QString &fileName);
    // Opens a package file: LxError naming the file and what is wrong.
    static TMinStatPackage Open(const QString &fileName);

    TPackageInfo::Kind Kind() const { return m_kind; }
    QDate D1() const { return m_d1; }
    QDate D2() const { return m_d2; }
    bool OnlyNew() const { return m_onlyNew; }
    int IssueYear() const { return m_issueYear; }
    QString FileName() const { return m_fileName; }
    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    const QList<TPackageArm> &Arms() const { return m_arms; }
    // The page's caption: "Статистика за период с … по …" or "Информация по распределению за …
    // год".
    QString Caption() const;
    // The name "Сохранить как" proposes.
    QString ProposedFileName() const;

    // Statistics rows (data.xml).
    TStatTable &Data() { return m_data; }
    const TStatTable &Data() const { return m_data; }
    // Distribution: graduates, plan and places (data_students.xml, data_placeplan.xml,
    // guide_appointment.xml).
    const TStatTable &Students() const { return m_students; }
    const TStatTable &PlacePlan() const { return m_placePlan; }
    const TStatTable &Appointments() const { return m_appointments; }

    // Adds the database's data of the package's period or year as the workplace's.
    void AddFromDatabase(fb::Database &db,
                         const ReplaceQuestion &replace,
                         const PlanQuestion &replacePlan = {});
    // Adds what other package files hold, workplace by workplace: each workplace already here is
    // asked about. A file that fails leaves the package as it was before the call.
    void Merge(const QStringList &files,
               const ReplaceQuestion &replace,
               const PlanQuestion &replacePlan = {});
    // Writes the package file as the given workplace saves it and remembers the name.
    void Save(const QString &fileName, const TWorkplace &self);

    // The statements the data come from.
    static QString StatSql();
    static QString StudentsSql();
    static QString PlacePlanSql();
    static QString AppointmentsSql();

private:
    struct Content
    {
        QList<TPackageArm> arms;
        TStatTable data;
        TStatTable students;
        TStatTable placePlan;
        TStatTable appointments;
    };
    Content content() const;
    void setContent(const Content &c);
    // Adds one workplace's rows; false when the user kept what the package holds.
    static bool takeArm(Content &c,
                        TPackageInfo::Kind kind,
                        const TPackageArm &arm,
                        const ReplaceQuestion &replace,
                        const PlanQuestion &replacePlan,
                        bool *takePlan);
    static void
    loadMembers(const QString &package, const QString &folder, TPackageInfo::Kind kind, Content &c);

    TPackageInfo::Kind m_kind = TPackageInfo::Stat;
    QDate m_d1;
    QDate m_d2;
    bool m_onlyNew = false;
    int m_issueYear = 0;
    QString m_fileName;
    bool m_changed = false;
    QList<TPackageArm> m_arms;
    TStatTable m_data;
    TStatTable m_students;
    TStatTable m_placePlan;
    TStatTable m_appointments;
};
