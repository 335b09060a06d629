/*
 * Builds a given number of invented students from one seeded random source and writes them into
 * STUDENTS and nine history tables, then hands the same transaction to the other demo fillers.
 * run() reserves a block of keys, prepares one TableWriter per table, and asks StudentMaker::make
 * for each student. make returns a DemoStudent: a map of STUDENTS values by column name plus dated
 * history rows, each carrying an order request. run puts the values into column order and resolves
 * each request through DemoOrders when that table exists. Every value comes from the shared
 * DemoRandom in the order the calls draw it, so reordering any draw changes every later student
 * for the same seed.
 */
#include "demogenerator.h"

#include "demobcard.h"
#include "demobplan.h"
#include "democonfirm.h"
#include "demomarkbook.h"
#include "demominstat.h"
#include "demoncorders.h"
#include "demoorders.h"
#include "demophoto.h"
#include "demoplaceplans.h"
#include "demoprotocols.h"
#include "demorandom.h"
#include "demostudyplan.h"
#include "demotestlists.h"
#include "russiannames.h"

#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QStringList>
#include <QVariant>

#include <array>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Students committed together; the generator keeps no more than this many in one transaction.
constexpr int BatchSize = 5000;
// run reports progress after every this many students, and once more after the last one.
constexpr int ProgressStep = 1000;
// About this many students, spread over the register, get a drawn photograph.
constexpr int PhotoCount = 300;

// "Held since admission" in the history tables.
const QDate SinceAdmission(1900, 1, 1);

// Specialities of the reference data, with their share of the students and of the forms of
// study (day, evening, extramural).
struct Speciality
{
    // Written as SPECIALITYID and used as the key of the record-book counter.
    short id;
    // Faculty id: written as DEPARTMENTID, used as the group number's second part and as the
    // faculty of every order.
    short department;
    // Number of courses. It caps the course reached, and admission plus this number is the
    // graduation year.
    short courses;
    // Relative weight for weighted(). The ten shares add up to 100, which groupsPerCourse reads as
    // a percentage.
    double share;
    // Weights of day, evening and extramural study, in the order of formCodes. A weight of 0 gives
    // the form no share.
    std::array<double, 3> forms;
    int groupBase; // first group number of the speciality inside its faculty
    // Three POSTID candidates; addPlacement draws one with equal chance.
    std::array<short, 3> posts;
};

// Specialities 7, 8 and 9 share faculty 7. Their groupBase of 0, 30 and 60 keeps their group
// numbers apart, because groupsPerCourse never gives more than 29 groups: the ranges are 01–29,
// 31–59 and 61–89.
const Speciality specialities[] = {
        {1, 1, 6, 34, {1, 0, 0}, 0, {1, 3, 1}},
        {2, 2, 6, 15, {1, 0, 0}, 0, {2, 2, 3}},
        {3, 3, 5, 12, {1, 0, 0}, 0, {4, 4, 4}},
        {4, 4, 5, 12, {0.75, 0, 0.25}, 0, {5, 5, 5}},
        {5, 5, 6, 8, {1, 0, 0}, 0, {6, 7, 6}},
        {6, 6, 4, 9, {0.4, 0.3, 0.3}, 0, {8, 8, 8}},
        {7, 7, 6, 2.5, {1, 0, 0}, 0, {9, 9, 9}},
        {8, 7, 6, 1.5, {1, 0, 0}, 30, {9, 9, 9}},
        {9, 7, 6, 2, {1, 0, 0}, 60, {9, 9, 9}},
        {10, 8, 6, 4, {1, 0, 0}, 0, {3, 3, 3}},
};

// EDUFORMID values, indexed by the form that make draws.
const char16_t *const formCodes[] = {u"ДН", u"ВЧ", u"ЗЧ"};
// Group-number endings, indexed the same way; day groups get none.
const char16_t *const formSuffixes[] = {u"", u"в", u"з"};

// Regions of the reference data with a town of each and the passport office's name.
struct Region
{
    short id;
    // Relative weight for weighted(); these add up to 98, not 100.
    double share;
    const char16_t *town;
    const char16_t *passportOffice;
};

// Region 1 is handled apart from the rest: its students never get a hostel, and their current
// address is their home address.
const Region regions[] = {
        {1, 30, u"г. Москва", u"ГУ МВД России по г. Москве"},
        {2, 18, u"г. Подольск", u"ГУ МВД России по Московской области"},
        {3,
         3,
         u"г. Санкт-Петербург",
         u"ГУ МВД России по г. Санкт-Петербургу и Ленинградской области"},
        {4, 2, u"г. Гатчина", u"ГУ МВД России по г. Санкт-Петербургу и Ленинградской области"},
        {5, 4, u"г. Тверь", u"УМВД России по Тверской области"},
        {6, 4, u"г. Тула", u"УМВД России по Тульской области"},
        {7, 3, u"г. Калуга", u"УМВД России по Калужской области"},
        {8, 3, u"г. Рязань", u"УМВД России по Рязанской области"},
        {9, 3, u"г. Владимир", u"УМВД России по Владимирской области"},
        {10, 3, u"г. Ярославль", u"УМВД России по Ярославской области"},
        {11, 2, u"г. Смоленск", u"УМВД России по Смоленской области"},
        {12, 2, u"г. Брянск", u"УМВД России по Брянской области"},
        {13, 2, u"г. Курск", u"УМВД России по Курской области"},
        {14, 3, u"г. Воронеж", u"ГУ МВД России по Воронежской области"},
        {15, 2, u"г. Белгород", u"УМВД России по Белгородской области"},
        {16, 3, u"г. Нижний Новгород", u"ГУ МВД России по Нижегородской области"},
        {17, 3, u"г. Казань", u"МВД по Республике Татарстан"},
        {18, 3, u"г. Краснодар", u"ГУ МВД России по Краснодарскому краю"},
        {19, 3, u"г. Ростов-на-Дону", u"ГУ МВД России по Ростовской области"},
        {20, 2, u"г. Махачкала", u"МВД по Республике Дагестан"},
};

const char16_t *const streets[]
        = {u"ул. Ленина",       u"ул. Советская", u"ул. Мира",        u"ул. Гагарина",
           u"пр-т Победы",      u"ул. Садовая",   u"ул. Пушкина",     u"ул. Молодёжная",
           u"ул. Школьная",     u"ул. Лесная",    u"ул. Центральная", u"ул. Набережная",
           u"ул. Кирова",       u"ул. Чехова",    u"ул. Строителей",  u"ул. Комсомольская",
           u"ул. Первомайская", u"ул. Полевая",   u"ул. Гоголя",      u"ул. Заречная"};

const char16_t *const mailDomains[]
        = {u"mail.ru", u"yandex.ru", u"gmail.com", u"bk.ru", u"inbox.ru", u"list.ru"};

// Templates with %1 get a number from addPlacement; the others are used as they stand.
const char16_t *const employers[] = {u"ГБУЗ «Городская поликлиника № %1»",
                                     u"ГБУЗ «Городская клиническая больница № %1»",
                                     u"ГБУЗ «Центральная районная больница»",
                                     u"ГБУЗ «Детская городская поликлиника № %1»",
                                     u"ООО «Медицинский центр «Здоровье»"};

// Reasons and kinds of movement of the reference data.
enum Movement : short {
    // These numbers are written straight into the history rows, so each must equal an id in the
    // reference tables.
    mvAdmission = 1,
    mvNextCourse = 3,
    mvToBudget = 6,
    mvLeave = 7,
    mvExpulsion = 10,
    mvGraduation = 11,
    mvNameChange = 12
};
enum Reason : short {
    rsEntrance = 1,
    rsCurriculumDone = 2,
    rsOwnWish = 3,
    rsHealth = 4,
    rsFailure = 5,
    rsContract = 6,
    rsTransfer = 7,
    rsGraduated = 8,
    rsFamily = 10,
    rsChildBirth = 11,
    rsMarriage = 13,
    rsApplication = 14
};
enum Status : short {
    // DemoMarkBook repeats two of these numbers (4 and 5) as its own constants.
    stStudying = 1,
    stLeave = 2,
    stChildLeave = 3,
    stExpelled = 4,
    stGraduate = 5
};

// The history tables and their value columns.
enum History {
    // Each value indexes both historyTables and the writers that run builds, so both must keep
    // this order.
    hsMovement,
    hsFio,
    hsDepartment,
    hsSpeciality,
    hsCourse,
    hsGroup,
    hsForm,
    hsBasis,
    hsStatus,
    // The number of history tables; it sizes historyTables.
    HistoryCount
};

struct HistoryTable
{
    const char *name;
    const char *columns;
};

// run puts STUDENTID, BEGINDATE and ORDERID before these columns. A HistoryRow's values must give
// the listed columns in this order; HS_FIO, for example, takes four values.
const HistoryTable historyTables[HistoryCount] = {
        {"HS_MOVEMENT", "MOVEMENTID,REASONID"},
        {"HS_FIO", "LASTNAME,FIRSTNAME,MIDDLENAME,FIO"},
        {"HS_DEPARTMENT", "DEPARTMENTID"},
        {"HS_SPECIALITY", "SPECIALITYID"},
        {"HS_COURSE", "COURSE"},
        {"HS_GROUPNUM", "GROUPNUM"},
        {"HS_EDUFORM", "EDUFORMID"},
        {"HS_EDUBASIS", "EDUBASISID"},
        {"HS_STATUS", "STATUSID"},
};

// run splits this at commas to get the insert's column list. A column that the student never set
// is written as null, and a set() under a name not listed here is ignored.
const char *const studentColumns
        = "STUDENTID,LASTNAME,FIRSTNAME,MIDDLENAME,FIO,FIOLAT,SEX,BIRTHDATE,BIRTHADDRESS,COUNTRYID,"
          "REGIONID,IDCODE,SNILS,FAMILYSTATUS,PASSPORTSERIES,PASSPORTNUM,PASSPORTGIVEDATE,"
          "PASSPORTGIVEPLACE,ADDRESSBEFORE,ADDRESSNOW,ADDRESSOFPARENTS,PHONE,EMAIL,HOSTEL,"
          "DEPARTMENTID,SPECIALITYID,COURSE,GROUPNUM,EDUFORMID,EDUBASISID,STATUSID,RECORDBOOKNUM,"
          "ADMISSIONDATE,ADMISSIONORDER,GRADUATIONDATE,ENTRYSCORE,PREVEDUCATION,PREVEDUDOCUMENT,"
          "DIRECTIONPLACEID,DIRECTIONPLACETYPE,POSTID,HOSPITALTYPEID,HOSPITALSTATUSID,MINISTRYID,"
          "HOSPITAL,HABITATION,CONSENT,OWNER,ARCHIVE,PHOTO";

// One prepared insert into a table, its values given in column order.
class TableWriter
{
public:
    // Builds "insert into T (A, B) values (?A, ?B)" and prepares it once, so each later insert
    // only binds values and executes.
    TableWriter(fb::Transaction &transaction, const QString &table, const QStringList &columns)
        : m_query(transaction)
    {
        QStringList params;
        for (const QString &column : columns)
            params << u'?' + column;
        m_query.setSql(u"insert into %1 (%2) values (%3)"_s.arg(
                table, columns.join(u", "), params.join(u", ")));
        m_query.prepare();
    }

    // Binds by position, so values must follow the constructor's column order.
    void insert(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.setParam(i, values[i]);
        m_query.execute();
    }

private:
    fb::Query m_query;
};

struct HistoryRow
{
    // Picks the writer; the date becomes BEGINDATE.
    History table;
    QDate date;
    QVariantList values;
    // Left default-constructed for rows that were entered by hand (those dated SinceAdmission);
    // run passes it to DemoOrders::find to get ORDERID.
    DemoOrders::Request order;
};

// Everything about one student: the STUDENTS values by column name and the history rows.
struct DemoStudent
{
    // Keyed by column name. A later set() replaces an earlier one: FAMILYSTATUS is set to 1 in
    // addPerson and becomes 2 on a change of surname.
    std::map<QString, QVariant> fields;
    // Kept in the order make adds the rows, and inserted in that order.
    std::vector<HistoryRow> history;

    void set(const QString &column, const QVariant &value) { fields[column] = value; }
    void add(History table,
             const QDate &date,
             const QVariantList &values,
             const DemoOrders::Request &order = {})
    {
        history.push_back({table, date, values, order});
    }
};

// Draws count decimal digits one by one, so leading zeros stay; a count of 3 can give "042".
QString digits(DemoRandom &random, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + random.between(0, 9));
    return s;
}

// A day from "from" up to days-1 days later; days must be at least 1.
QDate randomDay(DemoRandom &random, const QDate &from, int days)
{
    return from.addDays(random.between(0, days - 1));
}

// Makes one student after another from the random source.
class StudentMaker
{
public:
    // Copies the shares once so that every weighted() draw reuses them. total is needed only for
    // the group count.
    StudentMaker(DemoRandom &random, int year, int total)
        : m_random(random)
        , m_year(year)
        , m_total(total)
    {
        for (const Speciality &s : specialities)
            m_specialityShares.push_back(s.share);
        for (const Region &r : regions)
            m_regionShares.push_back(r.share);
    }

    DemoStudent make(qint64 id);

private:
    QString groupNumber(const Speciality &speciality, int course, int form, int group) const;
    int groupsPerCourse(const Speciality &speciality) const;
    void addPerson(DemoStudent &s, Sex sex, const PersonName &name, int admissionYear);
    void addPlacement(DemoStudent &s, const Speciality &speciality);

    DemoRandom &m_random;
    int m_year;
    int m_total;
    std::vector<double> m_specialityShares;
    std::vector<double> m_regionShares;
    // The key is admission year × 100 + faculty; admission 2021 in faculty 3 gives 202103.
    std::map<int, int> m_recordBooks; // last record book number by admission year and faculty
};

// Aims at about 25 students per group. With 10000 students, speciality 1 (share 34, 6 courses) has
// 566.7 per course; 566.7 / 25 + 0.5 = 23.2, giving 23 groups. The limit of 29 keeps the number
// within two digits and below the next groupBase.
int StudentMaker::groupsPerCourse(const Speciality &speciality) const
{
    const double perCourse = m_total * speciality.share / 100.0 / speciality.courses;
    return std::clamp(int(perCourse / 25.0 + 0.5), 1, 29);
}

// For course 2, faculty 6, group 3 and the evening form, the pieces are 2, 6, 03 and "в", giving
// "2603в".
QString
StudentMaker::groupNumber(const Speciality &speciality, int course, int form, int group) const
{
    // Course, faculty and the group's number: 3104 is the fourth group of the third course of
    // the first faculty; evening and extramural groups carry a letter.
    return u"%1%2%3%4"_s.arg(course)
            .arg(speciality.department)
            .arg(speciality.groupBase + group, 2, 10, QChar(u'0'))
            .arg(QString::fromUtf16(formSuffixes[form]));
}

// The age is 17 to 21. The birthday is drawn from the 365 days starting 2 September, age+1 years
// before admission, so the student has exactly that age on 1 September of the admission year. For
// admission in 2021 at 18, the birthday lies between 2 Sep 2002 and 1 Sep 2003.
void StudentMaker::addPerson(DemoStudent &s, Sex sex, const PersonName &name, int admissionYear)
{
    DemoRandom &r = m_random;
    const int age = r.weighted({40, 40, 10, 5, 5}) + 17;
    const QDate birth = randomDay(r, QDate(admissionYear - age - 1, 9, 2), 365);
    // A foreign student (5%) gets a country from 2 to 9, no region, and no identity code, SNILS or
    // passport.
    const bool foreign = r.chance(0.05);
    const Region &region = regions[r.weighted(m_regionShares)];
    const QString town = QString::fromUtf16(region.town);
    const QString home = u"%1, %2, д. %3, кв. %4"_s.arg(town, QString::fromUtf16(r.pick(streets)))
                                 .arg(r.between(1, 120))
                                 .arg(r.between(1, 250));

    s.set(u"SEX"_s, sex == Sex::Male ? u"М"_s : u"Ж"_s);
    s.set(u"BIRTHDATE"_s, birth);
    s.set(u"BIRTHADDRESS"_s, town);
    s.set(u"COUNTRYID"_s, foreign ? r.between(2, 9) : 1);
    s.set(u"REGIONID"_s, foreign ? QVariant() : QVariant(region.id));
    s.set(u"FIOLAT"_s, RussianNames::transliterate(name.lastName + u' ' + name.firstName));
    if (!foreign) {
        s.set(u"IDCODE"_s, u"77"_s + digits(r, 10));
        s.set(u"SNILS"_s,
              u"%1-%2-%3 %4"_s.arg(digits(r, 3), digits(r, 3), digits(r, 3), digits(r, 2)));
        // The passport is issued within 90 days after the 20th birthday if the student is at least
        // 20, otherwise after the 14th.
        const QDate issued = randomDay(r, birth.addYears(age >= 20 ? 20 : 14), 90);
        s.set(u"PASSPORTSERIES"_s, digits(r, 4));
        s.set(u"PASSPORTNUM"_s, digits(r, 6));
        s.set(u"PASSPORTGIVEDATE"_s, issued);
        s.set(u"PASSPORTGIVEPLACE"_s, QString::fromUtf16(region.passportOffice));
    }
    // Only students from outside region 1 can get a hostel, with a chance of 60%.
    const bool hostel = region.id != 1 && r.chance(0.6);
    s.set(u"HOSTEL"_s, hostel ? 1 : 0);
    s.set(u"ADDRESSBEFORE"_s, home);
    s.set(u"ADDRESSOFPARENTS"_s, home);
    // The current address is the hostel if there is one, the home address for region 1, and
    // otherwise a random address in Moscow.
    s.set(u"ADDRESSNOW"_s,
          hostel ? u"г. Москва, ул. Вавилова, д. 7, общежитие № %1, комн. %2"_s.arg(r.between(1, 4))
                           .arg(r.between(101, 940))
          : region.id == 1
                  ? home
                  : u"г. Москва, %1, д. %2, кв. %3"_s.arg(QString::fromUtf16(r.pick(streets)))
                            .arg(r.between(1, 120))
                            .arg(r.between(1, 250)));
    s.set(u"PHONE"_s,
          u"+7 9%1 %2-%3-%4"_s.arg(digits(r, 2), digits(r, 3), digits(r, 2), digits(r, 2)));
    s.set(u"EMAIL"_s,
          u"%1.%2%3@%4"_s.arg(RussianNames::transliterate(name.firstName).toLower(),
                              RussianNames::transliterate(name.lastName).toLower(),
                              digits(r, 2),
                              QString::fromUtf16(r.pick(mailDomains))));
    // The default family status; make changes it to 2 when a surname changes.
    s.set(u"FAMILYSTATUS"_s, 1);
    s.set(u"CONSENT"_s, 1);
}

// Called only for graduates. Post 5 means pharmacy and posts 6 and 7 mean hygiene; each chooses
// its own hospital type and hospital name. Post 4 gets type 6, and the other posts get 1 or 2.
void StudentMaker::addPlacement(DemoStudent &s, const Speciality &speciality)
{
    DemoRandom &r = m_random;
    const short post = speciality.posts[r.between(0, 2)];
    const bool pharmacy = post == 5;
    const bool hygiene = post == 6 || post == 7;
    s.set(u"POSTID"_s, post);
    s.set(u"HOSPITALTYPEID"_s, pharmacy ? 4 : hygiene ? 5 : post == 4 ? 6 : r.between(1, 2));
    // Gives 1, 2 or 4; the third value has weight 0.
    s.set(u"HOSPITALSTATUSID"_s, r.weighted({70, 20, 0, 10}) + 1);
    s.set(u"MINISTRYID"_s, hygiene ? 3 : r.chance(0.1) ? 2 : 1);
    QString employer = QString::fromUtf16(r.pick(employers));
    // Drawn even when the template has no %1, which keeps the number of draws the same for every
    // graduate. For a pharmacy, number % 90 + 1 maps it to 1–90.
    const int number = r.between(1, 220);
    if (employer.contains(u"%1"_s))
        employer = employer.arg(number);
    s.set(u"HOSPITAL"_s,
          pharmacy ? u"ГУП «Областная фармация», аптека № %1"_s.arg(number % 90 + 1)
          : hygiene ? u"ФБУЗ «Центр гигиены и эпидемиологии»"_s
                    : employer);
    s.set(u"HABITATION"_s, r.chance(0.3) ? 1 : 0);
}

// First draws the speciality, form, sex and name, then the student's fate. The fate fixes the
// course and the admission year; everything after that is dated from them.
DemoStudent StudentMaker::make(qint64 id)
{
    DemoRandom &r = m_random;
    DemoStudent s;
    const Speciality &speciality = specialities[r.weighted(m_specialityShares)];
    const int form = r.weighted({speciality.forms[0], speciality.forms[1], speciality.forms[2]});
    const Sex sex = r.chance(0.7) ? Sex::Female : Sex::Male;
    PersonName name = RussianNames::make(r, sex);

    // The student's fate: studying now, on leave, expelled or graduated.
    const int fate = r.weighted({83, 4, 1, 6, 6});
    const int courses = speciality.courses;
    int course = 0;    // the course reached
    int admission = 0; // year of admission
    switch (fate) {
    case 0:
    case 1:
    case 2:
        // The course is 1 to 6, capped at the speciality's courses. With year 2024 and course 3,
        // admission is 2022, or 2021 when the student is on leave.
        course = std::min(r.weighted({20, 18, 17, 16, 15, 14}) + 1, courses);
        // A year of leave delays the course by one year.
        admission = m_year - course + 1 - (fate == 0 ? 0 : 1);
        break;
    case 3:
        // The expelled left within courses+1 years. The course lies between 1 and the years
        // passed, so admission in 2023 for year 2024 can only give course 1.
        admission = m_year - r.between(1, courses + 1);
        course = r.between(1, std::min(m_year - admission, courses));
        break;
    default:
        // Graduates finished at the latest in June of m_year: for year 2024 and 6 courses,
        // admission is 2014 to 2018.
        admission = m_year - courses - r.between(0, 4);
        course = courses;
        break;
    }
    const QDate admitted(admission, 9, 1);
    const int groups = groupsPerCourse(speciality);
    // One group number is used for every course, so the student stays with the same group from
    // year to year.
    const int group = r.between(1, groups);
    // 55% of day students are on the budget and 30% of the others; basis can still change to
    // budget further down.
    const bool budget = r.chance(form == 0 ? 0.55 : 0.3);
    QString basis = budget ? u"Б"_s : u"К"_s;

    addPerson(s, sex, name, admission);
    s.set(u"STUDENTID"_s, id);
    s.set(u"DEPARTMENTID"_s, speciality.department);
    s.set(u"SPECIALITYID"_s, speciality.id);
    s.set(u"EDUFORMID"_s, QString::fromUtf16(formCodes[form]));
    s.set(u"ADMISSIONDATE"_s, admitted);
    s.set(u"ADMISSIONORDER"_s, DemoOrders::admissionNumber(admission, speciality.department));
    s.set(u"ENTRYSCORE"_s, double(budget ? r.between(210, 300) : r.between(160, 260)));
    const int schoolNumber = r.between(1, 150);
    const QString town = s.fields[u"BIRTHADDRESS"_s].toString();
    // Evening and extramural students of speciality 6 come from a medical college; everyone else
    // comes from a school.
    if (speciality.id == 6 && form != 0) {
        s.set(u"PREVEDUCATION"_s,
              u"ГБПОУ «Медицинский колледж № %1», %2"_s.arg(r.between(1, 9)).arg(town));
        s.set(u"PREVEDUDOCUMENT"_s,
              u"Диплом о среднем профессиональном образовании № %1"_s.arg(digits(r, 14)));
    } else {
        s.set(u"PREVEDUCATION"_s,
              (r.chance(0.25) ? u"МАОУ «Гимназия № %1», %2"_s
                              : u"МБОУ «Средняя общеобразовательная школа № %1», %2"_s)
                      .arg(schoolNumber)
                      .arg(town));
        s.set(u"PREVEDUDOCUMENT"_s,
              u"Аттестат о среднем общем образовании № %1"_s.arg(digits(r, 14)));
    }
    if (budget && r.chance(0.12)) {
        const int place = r.between(1, 8);
        s.set(u"DIRECTIONPLACEID"_s, place);
        // Places 6, 7 and 8 get types 3, 2 and 4; places 1 to 5 get type 1.
        s.set(u"DIRECTIONPLACETYPE"_s, place == 6 ? 3 : place == 7 ? 2 : place == 8 ? 4 : 1);
    }
    // Counts from 1 within each admission year and faculty. The third student admitted to faculty
    // 3 in 2021 gets "21", "3" and "0003", giving "2130003".
    const int book = ++m_recordBooks[admission * 100 + speciality.department];
    s.set(u"RECORDBOOKNUM"_s,
          u"%1%2%3"_s.arg(admission % 100, 2, 10, QChar(u'0'))
                  .arg(speciality.department)
                  .arg(book, 4, 10, QChar(u'0')));

    // The order of the student's faculty of a kind, signed on a date, taking effect on another.
    const auto order = [&](DemoOrders::Kind kind, const QDate &signedOn, const QDate &effective) {
        // Every order belongs to the speciality's faculty.
        return DemoOrders::Request{kind, speciality.department, signedOn, effective};
    };

    // Admission and one transfer a year, after the summer session. What a student held since
    // admission was entered by hand.
    s.add(hsMovement,
          admitted,
          {mvAdmission, rsEntrance},
          order(DemoOrders::Admission,
                DemoOrders::admissionSigned(admission, speciality.department),
                admitted));
    // These rows pass no order, so the request stays default and they count as entered by hand.
    s.add(hsDepartment, SinceAdmission, {speciality.department});
    s.add(hsSpeciality, SinceAdmission, {speciality.id});
    s.add(hsForm, SinceAdmission, {QString::fromUtf16(formCodes[form])});
    s.add(hsStatus, SinceAdmission, {stStudying});
    // Course 1 is dated SinceAdmission and has no order. Each later course starts on 1 September,
    // by an order signed on the working day near 28 + faculty % 3 June; faculty 4 gives 29 June.
    for (int c = 1; c <= course; ++c) {
        const QDate date = c == 1 ? SinceAdmission : QDate(admission + c - 1, 9, 1);
        const DemoOrders::Request transfer
                = c == 1 ? DemoOrders::Request()
                         : order(DemoOrders::NextCourse,
                                 DemoOrders::workday(
                                         QDate(date.year(), 6, 28 + speciality.department % 3)),
                                 date);
        s.add(hsCourse, date, {c}, transfer);
        s.add(hsGroup, date, {groupNumber(speciality, c, form, group)}, transfer);
        if (c > 1)
            s.add(hsMovement, date, {mvNextCourse, rsCurriculumDone}, transfer);
    }

    // Some contract students move to a budget place after a winter session.
    const int yearsDone = std::min(m_year - admission, course) - 1;
    // Only for students still studying who have at least one winter behind them in an earlier
    // course. With year 2024, admission in 2021 and course 4, yearsDone is min(3, 4) - 1 = 2, so
    // the move falls on 1 Feb 2022 or 1 Feb 2023.
    if (!budget && fate == 0 && yearsDone >= 1 && r.chance(0.08)) {
        const QDate date(admission + r.between(1, yearsDone), 2, 1);
        const DemoOrders::Request toBudget
                = order(DemoOrders::ToBudget, DemoOrders::workday(QDate(date.year(), 1, 29)), date);
        // The contract row since admission stays, so the history shows contract until the transfer
        // date.
        s.add(hsBasis, SinceAdmission, {basis});
        basis = u"Б"_s;
        s.add(hsBasis, date, {basis}, toBudget);
        s.add(hsMovement, date, {mvToBudget, rsApplication}, toBudget);
    } else {
        s.add(hsBasis, SinceAdmission, {basis});
    }

    // Some women change their surname on marriage, in a summer holiday.
    PersonName current = name;
    // The name at admission is always written; a marriage adds a second row.
    s.add(hsFio, SinceAdmission, {name.lastName, name.firstName, name.middleName, name.full()});
    // Needs course 2 or more so that a summer lies between admission and the course reached. The
    // date is a working day within 55 days after 1 July.
    if (sex == Sex::Female && course >= 2 && r.chance(0.12)) {
        const QDate date = DemoOrders::workday(
                randomDay(r, QDate(admission + r.between(1, course - 1), 7, 1), 55));
        const DemoOrders::Request nameChange = order(DemoOrders::NameChange, date, date);
        current.lastName = RussianNames::surname(r, Sex::Female);
        s.add(hsFio,
              date,
              {current.lastName, current.firstName, current.middleName, current.full()},
              nameChange);
        s.add(hsMovement, date, {mvNameChange, rsMarriage}, nameChange);
        s.set(u"FAMILYSTATUS"_s, 2);
    }

    // The state the student is in now.
    Status status = stStudying;
    // 1 September of the course reached; a leave or expulsion falls on a working day within 240
    // days after 1 October of that year.
    const QDate yearStart(admission + course - 1, 9, 1);
    switch (fate) {
    case 1:
    case 2: {
        // Men drawn for the second kind of leave get an ordinary leave.
        status = fate == 2 && sex == Sex::Female ? stChildLeave : stLeave;
        const QDate date = DemoOrders::workday(randomDay(r, yearStart.addMonths(1), 240));
        const DemoOrders::Request leave = order(DemoOrders::Leave, date, date);
        s.add(hsStatus, date, {status}, leave);
        s.add(hsMovement,
              date,
              {mvLeave,
               status == stChildLeave ? rsChildBirth
               : r.chance(0.6)        ? rsHealth
                                      : rsFamily},
              leave);
        break;
    }
    case 3: {
        status = stExpelled;
        const QDate date = DemoOrders::workday(randomDay(r, yearStart.addMonths(1), 240));
        const DemoOrders::Request expulsion = order(DemoOrders::Expulsion, date, date);
        // Failure is listed twice, so it is drawn twice as often as each other reason.
        const Reason reasons[]
                = {rsFailure, rsFailure, rsOwnWish, rsContract, rsTransfer, rsHealth};
        s.add(hsStatus, date, {status}, expulsion);
        s.add(hsMovement, date, {mvExpulsion, r.pick(reasons)}, expulsion);
        break;
    }
    case 4: {
        status = stGraduate;
        // Graduation takes effect on 30 June of the final year; its order is signed on a working
        // day chosen by DemoOrders::workday from that date.
        const QDate date(admission + courses, 6, 30);
        const DemoOrders::Request graduation
                = order(DemoOrders::Graduation, DemoOrders::workday(date), date);
        s.add(hsStatus, date, {status}, graduation);
        s.add(hsMovement, date, {mvGraduation, rsGraduated}, graduation);
        s.set(u"GRADUATIONDATE"_s, date);
        addPlacement(s, speciality);
        break;
    }
    default:
        break;
    }

    // STUDENTS gets the name after any change; the history keeps both names.
    s.set(u"LASTNAME"_s, current.lastName);
    s.set(u"FIRSTNAME"_s, current.firstName);
    s.set(u"MIDDLENAME"_s, current.middleName);
    s.set(u"FIO"_s, current.full());
    s.set(u"COURSE"_s, course);
    // The group of the course reached, so it matches the last HS_GROUPNUM row.
    s.set(u"GROUPNUM"_s, groupNumber(speciality, course, form, group));
    s.set(u"EDUBASISID"_s, basis);
    s.set(u"STATUSID"_s, status);
    s.set(u"OWNER"_s, u"SYSDBA"_s);
    // Expelled students and graduates go to the archive.
    s.set(u"ARCHIVE"_s, status == stExpelled || status == stGraduate ? 1 : 0);
    return s;
}

} // namespace

// A year of 0 is replaced here, so run and the fillers it calls always receive a real year.
DemoGenerator::DemoGenerator(fb::Database &database, const Settings &settings)
    : m_database(database)
    , m_settings(settings)
{
    if (m_settings.year == 0)
        m_settings.year = academicYear(QDate::currentDate());
}

// 15 Oct 2024 gives 2024; 15 Mar 2025 also gives 2024.
int DemoGenerator::academicYear(const QDate &date)
{
    return date.month() >= 9 ? date.year() : date.year() - 1;
}

// Writes nothing when students is 0 or less. Everything up to the final commit runs in one
// transaction, with a commit that keeps the transaction open every BatchSize students.
void DemoGenerator::run()
{
    const int total = m_settings.students;
    if (total <= 0)
        return;
    fb::Transaction transaction(m_database);
    // GEN_ID advances the generator by total and returns the new value, so one call reserves the
    // keys from lastId - total + 1 to lastId: a return of 103 for 3 students gives 101, 102 and
    // 103.
    transaction.start();
    // Keys from the common key sequence, drawn in one step.
    const qint64 lastId
            = fb::Query::scalar(transaction,
                                u"select GEN_ID(GEN_UID, %1) from RDB$DATABASE"_s.arg(total))
                      .toLongLong();
    const qint64 firstId = lastId - total + 1;

    // Also the order that values are built in below.
    const QStringList columns = QString::fromLatin1(studentColumns).split(u',');
    TableWriter students(transaction, u"STUDENTS"_s, columns);
    std::vector<std::unique_ptr<TableWriter>> history;
    for (const HistoryTable &table : historyTables) {
        // Every history table starts with the same three columns, matching the three values that
        // run puts in front of row.values.
        QStringList historyColumns{u"STUDENTID"_s, u"BEGINDATE"_s, u"ORDERID"_s};
        historyColumns += QString::fromLatin1(table.columns).split(u',');
        history.push_back(std::make_unique<TableWriter>(
                transaction, QString::fromLatin1(table.name), historyColumns));
    }

    // A database made by older scripts has no orders: its history is all entered by hand.
    std::unique_ptr<DemoOrders> orders;
    // Without orders, every ORDERID is written as null.
    if (DemoOrders::available(transaction))
        orders = std::make_unique<DemoOrders>(transaction, m_settings.year);

    DemoRandom random(m_settings.seed);
    StudentMaker maker(random, m_settings.year, total);
    QVariantList values;
    // Spreads the photos evenly. For 10000 students the step is 33, so indexes 0, 33, … 9999 get
    // photos, 304 in all. With fewer than 300 students the step is 1 and every student gets one.
    const int photoStep = qMax(1, total / PhotoCount);
    for (int i = 0; i < total; ++i) {
        const qint64 id = firstId + i;
        DemoStudent student = maker.make(id);
        if (i % photoStep == 0) {
            // Taken from the name after any change of surname.
            const QString initials = student.fields[u"LASTNAME"_s].toString().left(1)
                                     + student.fields[u"FIRSTNAME"_s].toString().left(1);
            const bool female = student.fields[u"SEX"_s].toString() == u"Ж"_s;
            // The photo gets its own seed, built from the run's seed and the index, rather than
            // drawing from the shared random source.
            student.set(
                    u"PHOTO"_s,
                    DemoPhoto::make(initials, female, m_settings.seed * 1000003ULL + quint64(i)));
        }
        // Reused for each student; it is cleared so that only this student's values are bound.
        values.clear();
        for (const QString &column : columns) {
            const auto it = student.fields.find(column);
            values << (it == student.fields.end() ? QVariant() : it->second);
        }
        students.insert(values);
        for (const HistoryRow &row : student.history) {
            const QVariant order = orders ? orders->find(row.order) : QVariant();
            // The id, date and order come first, followed by the table's own columns, the same
            // order as the writer's column list.
            history[row.table]->insert(QVariantList{id, row.date, order} + row.values);
        }
        const int done = i + 1;
        // Commits while keeping the transaction and its prepared queries open.
        if (done % BatchSize == 0)
            transaction.commitRetaining();
        if (m_progress && (done % ProgressStep == 0 || done == total))
            m_progress(done, total);
    }
    // Both steps run only when DemoOrders exists, and orders are finished before DemoConfirm runs.
    if (orders)
        orders->finish();
    if (orders)
        DemoConfirm::make(transaction);
    if (DemoPlacePlans::available(transaction))
        DemoPlacePlans::make(transaction);
    if (DemoStudyPlan::available(transaction))
        DemoStudyPlan::make(transaction, m_settings.year);
    if (DemoMarkBook::available(transaction))
        DemoMarkBook::make(transaction, m_settings.year, m_settings.seed);
    if (DemoTestLists::available(transaction))
        DemoTestLists::make(transaction);
    if (DemoBPlan::available(transaction))
        DemoBPlan::make(transaction, m_settings.year, m_settings.seed);
    if (DemoBCard::available(transaction))
        DemoBCard::make(transaction, m_settings.year, m_settings.seed);
    // The fillers run in this order on the same transaction; each one behind an available() check
    // is skipped when its table is missing.
    DemoMinStat::make(transaction);
    transaction.commit();
    // These two run after the commit and are given the database rather than this transaction.
    DemoNCOrders::make(m_database, m_settings.year, m_settings.seed, DemoNCOrders::defaultOrdersDir());
    DemoProtocols::make(m_database, DemoProtocols::defaultScript());
}
