/*
 * Generates demo study plans. Static tables give each speciality's disciplines per semester. line
 * turns a table entry into a Line with hours split by kind, Lines picks a semester's entries, and
 * make writes EPTITLE and EPDISCIPLINE rows for three academic years around the given one. The
 * first commonYears.size() semesters come from commonYears for every speciality; later ones come
 * from laterYears, reached through sharedTable for specialities without a table of their own.
 * disciplineId caches GUIDE_DISCIPLINE ids by name across one make call and inserts any discipline
 * it cannot find. All writes go through the caller's transaction, and available tells whether the
 * EPTITLE table is there for make to fill.
 */
#include "demostudyplan.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QHash>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// Speciality id that also gets an extramural stream in make.
constexpr int Pharmacy = 4;
// STREAM value of the extramural titles, whose classroom hours make cuts to a quarter.
constexpr int ExtramuralStream = 2;
// Specialities whose plans for the year after the given one get no order number or date.
const QList<int> unconfirmedNextYear{9, 10};

// A discipline of the table: its name, form of control and weight (hours of 36 per credit
// unit, split into the kinds of lesson by its kind).
enum class Kind { Lecture, Laboratory, Seminar, Sport, Practice };
// With the defaults, a bare entry is a Lecture of type "Н". line multiplies units by 36 to get
// hours.
struct Item
{
    const char *name;
    const char *form;
    int units;
    Kind kind = Kind::Lecture;
    const char *type = "Н";
};

// Splits units * 36 hours by kind, with self taking what is left. For example, a 5-unit lecture is
// 180 hours: 45 theoretical, 90 practical and 45 self. A 2-unit seminar is 24, 24 and 24. A 1-unit
// sport entry is 36 practical with no self. Since 36 divides by 2, 3 and 4, every split is exact.
DemoStudyPlan::Line line(const Item &item)
{
    DemoStudyPlan::Line l;
    l.discipline = QString::fromUtf8(item.name);
    l.form = QString::fromUtf8(item.form);
    l.type = QString::fromUtf8(item.type);
    const int hours = item.units * 36;
    switch (item.kind) {
    case Kind::Lecture:
        l.theoretical = hours / 4;
        l.practical = hours / 2;
        l.self = hours - l.theoretical - l.practical;
        break;
    case Kind::Laboratory:
        l.theoretical = hours / 4;
        l.laboratorial = hours / 2;
        l.self = hours - l.theoretical - l.laboratorial;
        break;
    case Kind::Seminar:
        l.theoretical = hours / 3;
        l.seminar = hours / 3;
        l.self = hours - l.theoretical - l.seminar;
        break;
    case Kind::Sport:
        l.practical = hours;
        break;
    case Kind::Practice:
        // Practice always becomes type "П", whatever the entry's type. Lines attaches a post only
        // to "П" lines, and make spares only them from the extramural cut.
        l.type = u"П"_s;
        // A 3-unit practice of 108 hours gives 72 practical and 36 self, with all 108 also
        // recorded as practice hours.
        l.practical = hours * 2 / 3;
        l.self = hours - l.practical;
        l.practiceHours = hours;
        // Weeks are truncated: 3 units give 2 weeks, 4 give 2, and 6 give 4.
        l.practiceWeeks = item.units * 2 / 3;
        break;
    }
    return l;
}

// The first two years every speciality shares.
const QList<QList<Item>> commonYears{
        {{"Анатомия", "э", 5},
         {"Биология", "э", 4, Kind::Laboratory},
         {"Химия", "э", 4, Kind::Laboratory},
         {"Латинский язык", "з", 2, Kind::Seminar},
         {"История России", "э", 3, Kind::Seminar},
         {"Иностранный язык", "з", 2, Kind::Seminar},
         {"Физическая культура и спорт", "з", 1, Kind::Sport}},
        {{"Анатомия", "э", 4},
         {"Гистология, эмбриология, цитология", "з", 3, Kind::Laboratory},
         {"Физика, математика", "э", 3, Kind::Laboratory},
         {"Философия", "э", 3, Kind::Seminar},
         {"Иностранный язык", "з", 2, Kind::Seminar},
         {"Физическая культура и спорт", "з", 1, Kind::Sport},
         {"Учебная практика: уход за больными", "ди", 3, Kind::Practice}},
        {{"Биохимия", "з", 4, Kind::Laboratory},
         {"Нормальная физиология", "з", 4},
         {"Гистология, эмбриология, цитология", "э", 3, Kind::Laboratory},
         {"Микробиология, вирусология", "з", 3, Kind::Laboratory},
         {"Иностранный язык", "э", 2, Kind::Seminar},
         {"Психология и педагогика", "з", 2, Kind::Seminar},
         {"Элективные дисциплины по физической культуре", "з", 2, Kind::Sport, "Е"}},
        {{"Биохимия", "э", 3, Kind::Laboratory},
         {"Нормальная физиология", "э", 4},
         {"Микробиология, вирусология", "э", 3, Kind::Laboratory},
         {"Фармакология", "з", 3},
         {"Правоведение", "з", 2, Kind::Seminar},
         {"Основы медицинской генетики", "з", 2, Kind::Lecture, "Е"},
         {"Производственная практика: помощник младшего медицинского персонала",
          "ди",
          3,
          Kind::Practice}},
};

// What each speciality teaches from the third year on, two semesters a course.
const QHash<int, QList<QList<Item>>> laterYears{
        {1,
         {{{"Фармакология", "э", 4},
           {"Патологическая анатомия", "з", 4, Kind::Laboratory},
           {"Патофизиология", "з", 4},
           {"Пропедевтика внутренних болезней", "з", 4},
           {"Общая хирургия", "з", 3},
           {"Биоэтика", "з", 1, Kind::Seminar, "Е"}},
          {{"Патологическая анатомия", "э", 3, Kind::Laboratory},
           {"Патофизиология", "э", 3},
           {"Пропедевтика внутренних болезней", "э", 4},
           {"Общая хирургия", "э", 3},
           {"Гигиена", "э", 3},
           {"Производственная практика: помощник палатной медицинской сестры",
            "ди",
            4,
            Kind::Practice}},
          {{"Факультетская терапия", "з", 4},
           {"Факультетская хирургия", "з", 4},
           {"Неврология", "э", 4},
           {"Дерматовенерология", "э", 3},
           {"Общественное здоровье и здравоохранение", "з", 3, Kind::Seminar},
           {"Топографическая анатомия и оперативная хирургия", "э", 4}},
          {{"Факультетская терапия", "э", 3},
           {"Факультетская хирургия", "э", 3},
           {"Оториноларингология", "э", 3},
           {"Офтальмология", "э", 3},
           {"Урология", "з", 2},
           {"Производственная практика: помощник врача стационара", "ди", 6, Kind::Practice}},
          {{"Госпитальная терапия", "з", 4},
           {"Госпитальная хирургия", "з", 4},
           {"Акушерство и гинекология", "з", 4},
           {"Педиатрия", "э", 4},
           {"Психиатрия, медицинская психология", "э", 3},
           {"Клиническая лабораторная диагностика", "з", 2, Kind::Laboratory, "Е"}},
          {{"Госпитальная терапия", "з", 3},
           {"Госпитальная хирургия", "з", 3},
           {"Акушерство и гинекология", "э", 4},
           {"Инфекционные болезни", "э", 4},
           {"Травматология и ортопедия", "э", 3},
           {"Производственная практика: помощник врача поликлиники", "ди", 6, Kind::Practice}},
          {{"Поликлиническая терапия", "з", 4},
           {"Онкология, лучевая терапия", "э", 3},
           {"Фтизиатрия", "э", 3},
           {"Судебная медицина", "э", 3},
           {"Анестезиология, реанимация, интенсивная терапия", "з", 3},
           {"Клиническая фармакология", "з", 2}},
          {{"Госпитальная терапия", "э", 4},
           {"Госпитальная хирургия", "э", 4},
           {"Поликлиническая терапия", "э", 3},
           {"Эндокринология", "з", 2},
           {"Государственная итоговая аттестация", "г", 3}}}},
        {2,
         {{{"Фармакология", "э", 4},
           {"Патологическая анатомия", "з", 4, Kind::Laboratory},
           {"Патофизиология", "з", 4},
           {"Пропедевтика детских болезней", "з", 4},
           {"Общая хирургия", "з", 3},
           {"Биоэтика", "з", 1, Kind::Seminar, "Е"}},
          {{"Патологическая анатомия", "э", 3, Kind::Laboratory},
           {"Патофизиология", "э", 3},
           {"Пропедевтика детских болезней", "э", 4},
           {"Пропедевтика внутренних болезней", "э", 3},
           {"Гигиена", "э", 3},
           {"Производственная практика: помощник палатной медицинской сестры",
            "ди",
            4,
            Kind::Practice}},
          {{"Факультетская педиатрия", "з", 4},
           {"Факультетская хирургия", "з", 4},
           {"Неврология", "э", 4},
           {"Дерматовенерология", "э", 3},
           {"Общественное здоровье и здравоохранение", "з", 3, Kind::Seminar},
           {"Медицинская генетика", "э", 2}},
          {{"Факультетская педиатрия", "э", 4},
           {"Факультетская терапия", "э", 3},
           {"Оториноларингология", "э", 3},
           {"Офтальмология", "э", 3},
           {"Детская хирургия", "з", 3},
           {"Производственная практика: помощник врача детской больницы", "ди", 6, Kind::Practice}},
          {{"Госпитальная педиатрия", "з", 4},
           {"Детская хирургия", "э", 3},
           {"Акушерство и гинекология", "з", 4},
           {"Инфекционные болезни у детей", "з", 4},
           {"Психиатрия, медицинская психология", "э", 3},
           {"Неонатология", "з", 2, Kind::Lecture, "Е"}},
          {{"Госпитальная педиатрия", "з", 3},
           {"Акушерство и гинекология", "э", 4},
           {"Инфекционные болезни у детей", "э", 4},
           {"Травматология и ортопедия", "э", 3},
           {"Производственная практика: помощник участкового педиатра", "ди", 6, Kind::Practice}},
          {{"Поликлиническая и неотложная педиатрия", "з", 4},
           {"Онкология, лучевая терапия", "э", 3},
           {"Фтизиатрия", "э", 3},
           {"Судебная медицина", "э", 3},
           {"Детская эндокринология", "з", 2, Kind::Lecture, "Е"}},
          {{"Госпитальная педиатрия", "э", 4},
           {"Поликлиническая и неотложная педиатрия", "э", 4},
           {"Анестезиология, реанимация, интенсивная терапия", "з", 3},
           {"Государственная итоговая аттестация", "г", 3}}}},
        {3,
         {{{"Фармакология", "э", 3},
           {"Патологическая анатомия", "э", 3, Kind::Laboratory},
           {"Пропедевтика стоматологических заболеваний", "з", 4},
           {"Материаловедение", "з", 2, Kind::Laboratory},
           {"Общая хирургия", "з", 3}},
          {{"Пропедевтика стоматологических заболеваний", "э", 4},
           {"Терапевтическая стоматология", "з", 4},
           {"Внутренние болезни", "э", 3},
           {"Гигиена", "з", 2},
           {"Производственная практика: помощник стоматолога-гигиениста", "ди", 4, Kind::Practice}},
          {{"Терапевтическая стоматология", "э", 4},
           {"Хирургическая стоматология", "з", 4},
           {"Ортопедическая стоматология", "з", 4},
           {"Неврология", "з", 2},
           {"Оториноларингология", "з", 2},
           {"Эстетическая реставрация зубов", "з", 2, Kind::Lecture, "Е"}},
          {{"Хирургическая стоматология", "э", 4},
           {"Ортопедическая стоматология", "э", 4},
           {"Детская стоматология", "з", 4},
           {"Пародонтология", "з", 3},
           {"Производственная практика: помощник врача-стоматолога", "ди", 6, Kind::Practice}},
          {{"Ортодонтия", "з", 3},
           {"Челюстно-лицевая хирургия", "з", 3},
           {"Стоматология общей практики", "з", 4},
           {"Геронтостоматология", "э", 2},
           {"Производственная практика: врач-стоматолог общей практики", "ди", 4, Kind::Practice}},
          {{"Детская стоматология", "э", 3},
           {"Ортодонтия", "э", 3},
           {"Челюстно-лицевая хирургия", "э", 3},
           {"Имплантология", "з", 2, Kind::Lecture, "Е"},
           {"Государственная итоговая аттестация", "г", 3}}}},
        {4,
         {{{"Фармацевтическая химия", "з", 4, Kind::Laboratory},
           {"Фармакогнозия", "з", 4, Kind::Laboratory},
           {"Фармакология", "э", 4},
           {"Физиология с основами анатомии", "э", 3},
           {"Биотехнология", "з", 2, Kind::Laboratory}},
          {{"Фармацевтическая химия", "э", 4, Kind::Laboratory},
           {"Фармакогнозия", "э", 3, Kind::Laboratory},
           {"Фармацевтическая технология", "з", 4, Kind::Laboratory},
           {"Токсикологическая химия", "з", 3, Kind::Laboratory},
           {"Производственная практика: фармацевтическая технология", "ди", 4, Kind::Practice}},
          {{"Фармацевтическая технология", "э", 4, Kind::Laboratory},
           {"Токсикологическая химия", "э", 3, Kind::Laboratory},
           {"Управление и экономика фармации", "з", 4, Kind::Seminar},
           {"Клиническая фармакология", "з", 3},
           {"Фитотерапия", "з", 2, Kind::Lecture, "Е"}},
          {{"Управление и экономика фармации", "э", 4, Kind::Seminar},
           {"Клиническая фармакология", "э", 3},
           {"Фармацевтическое консультирование", "з", 2},
           {"Медицинское и фармацевтическое товароведение", "з", 3},
           {"Производственная практика: помощник провизора аптеки", "ди", 6, Kind::Practice}},
          {{"Фармацевтическая информация", "з", 2},
           {"Фармацевтическая химия", "з", 3, Kind::Laboratory},
           {"Организация фармацевтического производства", "э", 3, Kind::Seminar},
           {"Производственная практика: провизор-аналитик", "ди", 4, Kind::Practice}},
          {{"Фармацевтическое консультирование", "э", 2},
           {"Судебная фармация", "з", 2, Kind::Seminar},
           {"Контроль качества лекарственных средств", "э", 3, Kind::Laboratory},
           {"Государственная итоговая аттестация", "г", 3}}}},
};

// Specialities without a table of their own follow Лечебное дело's (the medico-biological ones,
// nursing and clinical psychology have the same shape of years in the demo).
const QHash<int, int> sharedTable{{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 2}};
// Semester count per speciality. Ids missing here get 0 from Semesters, which makes Lines return
// nothing and the semester loop in make write no titles.
const QHash<int, int> semesters{
        {1, 12}, {2, 12}, {3, 10}, {4, 10}, {5, 12}, {6, 8}, {7, 12}, {8, 12}, {9, 12}, {10, 12}};

// Post for each practice, keyed by its exact discipline name. A practice name missing here gets an
// empty post, which make writes as NULL.
const QHash<QString, QString> posts{
        {u"Учебная практика: уход за больными"_s, u"Младший медицинский персонал"_s},
        {u"Производственная практика: помощник младшего медицинского персонала"_s, u"Санитар"_s},
        {u"Производственная практика: помощник палатной медицинской сестры"_s,
         u"Палатная медицинская сестра"_s},
        {u"Производственная практика: помощник врача стационара"_s, u"Помощник врача"_s},
        {u"Производственная практика: помощник врача поликлиники"_s,
         u"Помощник участкового врача"_s},
        {u"Производственная практика: помощник врача детской больницы"_s,
         u"Помощник врача-педиатра"_s},
        {u"Производственная практика: помощник участкового педиатра"_s,
         u"Помощник участкового педиатра"_s},
        {u"Производственная практика: помощник стоматолога-гигиениста"_s,
         u"Помощник гигиениста стоматологического"_s},
        {u"Производственная практика: помощник врача-стоматолога"_s,
         u"Помощник врача-стоматолога"_s},
        {u"Производственная практика: фармацевтическая технология"_s, u"Фармацевт"_s},
        {u"Производственная практика: помощник провизора аптеки"_s, u"Помощник провизора"_s},
        {u"Производственная практика: врач-стоматолог общей практики"_s,
         u"Помощник врача-стоматолога общей практики"_s},
        {u"Производственная практика: провизор-аналитик"_s, u"Провизор-аналитик"_s},
};

// Resolves a discipline name to an id. It tries the cache first, then GUIDE_DISCIPLINE by exact
// name, and only then inserts a row with id max + 1 and the line's type. Either way the id is
// cached, so a name repeated across semesters and specialities costs one lookup per make call. A
// new row keeps the type of the first line seen with that name.
int disciplineId(fb::Transaction &transaction,
                 const DemoStudyPlan::Line &line,
                 QHash<QString, int> &known)
{
    const auto found = known.constFind(line.discipline);
    if (found != known.cend())
        return *found;
    const QVariant existing = fb::Query::scalar(
            transaction,
            u"select DISCIPLINEID from GUIDE_DISCIPLINE where DISCIPLINE = ?NAME"_s,
            {{u"NAME"_s, line.discipline}});
    // toInt of a null value is 0, but that value is replaced when the lookup found no row.
    int id = existing.toInt();
    if (existing.isNull()) {
        // The max is read in the caller's transaction, so it sees the rows inserted earlier in the
        // same make call and each new name gets the next id.
        id = fb::Query::scalar(transaction,
                               u"select coalesce(max(DISCIPLINEID), 0) + 1 from GUIDE_DISCIPLINE"_s)
                     .toInt();
        fb::Query::run(transaction,
                       u"insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, "
                       "USE) values (?ID, ?NAME, ?TYPE, 1)"_s,
                       {{u"ID"_s, id}, {u"NAME"_s, line.discipline}, {u"TYPE"_s, line.type}});
    }
    known.insert(line.discipline, id);
    return id;
}

} // namespace

int DemoStudyPlan::Semesters(int specialityId)
{
    return semesters.value(specialityId, 0);
}

bool DemoStudyPlan::TwelvePoint(int specialityId)
{
    // Only speciality 10 uses twelve points; make writes MARKSYSTEM 12 for it and 5 for every
    // other speciality.
    return specialityId == 10;
}

QList<DemoStudyPlan::Line> DemoStudyPlan::Lines(int specialityId, int semester)
{
    QList<Line> lines;
    // A semester outside 1..Semesters gives an empty list, as does any speciality without a
    // semester count.
    if (semester < 1 || semester > Semesters(specialityId))
        return lines;
    // sharedTable sends ids 5 to 9 to table 1 and id 10 to table 2; the others use their own id.
    const int table = sharedTable.value(specialityId, specialityId);
    const QList<Item> *items = nullptr;
    if (semester <= commonYears.size())
        items = &commonYears[semester - 1];
    else if (const auto later = laterYears.constFind(table); later != laterYears.cend()) {
        // index counts from 0 at the first semester after commonYears. last is the index of the
        // speciality's final semester, which always takes the table's final entry; earlier
        // semesters take entries in order, capped before that final one. For speciality 6 (8
        // semesters, table 1 with 8 entries), semesters 5, 6 and 7 take entries 0, 1 and 2, and
        // semester 8 takes entry 7, skipping entries 3 to 6.
        const int index = semester - int(commonYears.size()) - 1;
        // A shorter course ends with the table's last semester, the state examination.
        const int last = Semesters(specialityId) - int(commonYears.size()) - 1;
        const int pick
                = index == last ? int(later->size()) - 1 : qMin(index, int(later->size()) - 2);
        items = &(*later)[pick];
    }
    // items stays null when the table id has no entry in laterYears.
    if (!items)
        return lines;
    for (const Item &item : *items) {
        Line l = line(item);
        // Only practice lines get a post from posts.
        if (l.type == u"П"_s)
            l.post = posts.value(l.discipline);
        lines << l;
    }
    return lines;
}

bool DemoStudyPlan::available(fb::Transaction &transaction)
{
    // Looks the table up in the Firebird system catalogue, by its upper-case name.
    return fb::Query::scalar(transaction,
                             u"select count(*) from RDB$RELATIONS "
                             "where RDB$RELATION_NAME = 'EPTITLE'"_s)
                   .toInt()
           > 0;
}

// For each academic year from year - 1 to year + 1, each speciality 1 to 10, each of its streams
// and each semester, writes one EPTITLE row followed by that semester's EPDISCIPLINE rows. The
// semester counts add up to 112 titles per academic year, plus 10 for the extramural pharmacy
// stream, so one call writes 366 titles.
void DemoStudyPlan::make(fb::Transaction &transaction, int year)
{
    QHash<QString, int> known;
    fb::Query title(transaction,
                    u"insert into EPTITLE (EPTITLEID, EDUYEAR, SEMESTER, MARKSYSTEM, SPECIALITYID, "
                    "STREAM, ABOUT, ORDERNUM, ORDERDATE) values (?ID, ?YEAR, ?SEMESTER, "
                    "?MARKSYSTEM, ?SPECIALITY, ?STREAM, ?ABOUT, ?ORDERNUM, ?ORDERDATE)"_s);
    fb::Query insert(transaction,
                     u"insert into EPDISCIPLINE (EPDISCIPLINEID, EPTITLEID, SORTORDER, "
                     "DISCIPLINEID, DISCIPLINETYPE, FORMREPORT, HOURSTHEORETICAL, HOURSPRACTICAL, "
                     "HOURSLABORATORIAL, HOURSSELF, HOURSSEMINAR, PPOST, PHOURS, PWEEKS) values "
                     "(?ID, ?TITLE, ?ORDER, ?DISCIPLINE, ?TYPE, ?FORM, ?T, ?P, ?L, ?SELF, ?S, "
                     "?POST, ?PH, ?PW)"_s);
    // Every title and discipline row takes a fresh key from SP_GEN_UID.
    const auto newKey = [&transaction] {
        return fb::Query::scalar(transaction, u"select ID from SP_GEN_UID"_s);
    };
    int order = 0;
    for (int eduYear = year - 1; eduYear <= year + 1; ++eduYear) {
        for (int speciality = 1; speciality <= 10; ++speciality) {
            // Only the plans of the year after the given one for specialities 9 and 10 are left
            // unconfirmed.
            const bool confirmed
                    = !(eduYear == year + 1 && unconfirmedNextYear.contains(speciality));
            const QList<int> streams
                    = speciality == Pharmacy ? QList<int>{1, ExtramuralStream} : QList<int>{1};
            for (int stream : streams) {
                for (int semester = 1; semester <= Semesters(speciality); ++semester) {
                    const QVariant id = newKey();
                    title.setParam("ID", id);
                    title.setParam("YEAR", eduYear);
                    title.setParam("SEMESTER", semester);
                    title.setParam("MARKSYSTEM", TwelvePoint(speciality) ? 12 : 5);
                    title.setParam("SPECIALITY", speciality);
                    title.setParam("STREAM", stream);
                    title.setParam("ABOUT",
                                   stream == ExtramuralStream ? u"заочная форма обучения"_s
                                                              : QString());
                    if (confirmed) {
                        // order counts confirmed titles across the whole call. The number cycles
                        // through 10..99: order 1 gives 11-уп, 89 gives 99-уп and 90 gives 10-уп,
                        // so numbers repeat after 90 titles.
                        ++order;
                        title.setParam("ORDERNUM", u"%1-уп"_s.arg(order % 90 + 10));
                        // Confirmed plans are all dated 25 June of their academic year.
                        title.setParam("ORDERDATE", QDate(eduYear, 6, 25));
                    } else {
                        title.setParam("ORDERNUM", QVariant());
                        title.setParam("ORDERDATE", QVariant());
                    }
                    title.execute();
                    // SORTORDER starts again at 1 for each title and follows the table's order.
                    int number = 0;
                    for (const Line &l : Lines(speciality, semester)) {
                        insert.setParam("ID", newKey());
                        insert.setParam("TITLE", id);
                        insert.setParam("ORDER", ++number);
                        insert.setParam("DISCIPLINE", disciplineId(transaction, l, known));
                        insert.setParam("TYPE", l.type);
                        insert.setParam("FORM", l.form);
                        // The extramural stream studies mostly on its own.
                        const int share = stream == ExtramuralStream && l.type != u"П"_s ? 4 : 1;
                        const int t = l.theoretical / share, p = l.practical / share;
                        const int lab = l.laboratorial / share, sem = l.seminar / share;
                        insert.setParam("T", t);
                        insert.setParam("P", p);
                        insert.setParam("L", lab);
                        insert.setParam("S", sem);
                        insert.setParam("SELF", l.allHours() - t - p - lab - sem);
                        // An empty post, and zero practice hours or weeks, are written as NULL
                        // rather than as an empty string or 0.
                        insert.setParam("POST", l.post.isEmpty() ? QVariant() : QVariant(l.post));
                        insert.setParam("PH",
                                        l.practiceHours ? QVariant(l.practiceHours) : QVariant());
                        insert.setParam("PW",
                                        l.practiceWeeks ? QVariant(l.practiceWeeks) : QVariant());
                        insert.execute();
                    }
                }
            }
        }
    }
}
