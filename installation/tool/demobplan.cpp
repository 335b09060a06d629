/*
 * Builds credit curricula for the Лечебное дело speciality from the fixed variants table. Each
 * entry becomes a discipline item with its type row, plus one module item and module row per
 * module, with hours split by the kind of lessons. The listed variant ids, grouped by first
 * semester, then fill four plan titles. Every active second-course student of the speciality gets
 * STUDENT2VARIANT rows for semesters 1 to 3, with one elective each. Finally those students' plan
 * lines for the same semesters are deleted, together with exam sheets left without marks.
 * Discipline ids are looked up or created once per name and cached.
 */
#include "demobplan.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

constexpr int MedicalCare = 1; // Лечебное дело
constexpr int HoursPerCredit = 30;
// Variants of this stream are written to the catalogue but kept out of plans and deliveries.
constexpr int ExtramuralStream = 2;

enum class Kind { Lecture, Laboratory, Seminar, Sport };

// delta places a module in a later semester of its discipline: Анатомия's modules with delta 1
// fall in its second semester.
struct Module
{
    const char *theme;
    int credits;
    int delta; // semesters after the discipline's first
};

// type goes to B_VARIANT_DISCIPLINE, Н unless an entry says Е for an elective. A stream of 0 is
// written as null.
struct Variant
{
    int semester; // the first semester of the discipline
    const char *discipline;
    Kind kind;
    QList<Module> modules;
    const char *type = "Н";
    int stream = 0;
};

// Иностранный язык appears twice, the second entry for the extramural stream. Both resolve to one
// discipline id through the cache.
const QList<Variant> variants{
        {1,
         "Анатомия",
         Kind::Lecture,
         {{"Остеология и артросиндесмология", 5, 0},
          {"Миология", 3, 0},
          {"Спланхнология", 5, 1},
          {"Нервная система и органы чувств", 4, 1}}},
        {1,
         "Биология",
         Kind::Laboratory,
         {{"Биология клетки", 4, 0}, {"Генетика и паразитология", 3, 0}}},
        {1, "Химия", Kind::Laboratory, {{"Общая химия", 4, 0}, {"Биоорганическая химия", 3, 0}}},
        {1,
         "Латинский язык",
         Kind::Seminar,
         {{"Анатомическая терминология", 2, 0}, {"Клиническая терминология", 2, 1}}},
        {1, "История России", Kind::Seminar, {{"История России", 3, 0}}},
        {1,
         "Иностранный язык",
         Kind::Seminar,
         {{"Грамматика и чтение", 2, 0}, {"Медицинский текст", 2, 1}}},
        {1,
         "Иностранный язык",
         Kind::Seminar,
         {{"Грамматика и чтение (заочно)", 2, 0}, {"Медицинский текст (заочно)", 2, 1}},
         "Н",
         ExtramuralStream},
        {1,
         "Физическая культура и спорт",
         Kind::Sport,
         {{"Общая физическая подготовка", 1, 0},
          {"Лёгкая атлетика", 1, 1},
          {"Спортивные игры", 1, 2},
          {"Плавание", 1, 3}}},
        {2,
         "Гистология, эмбриология, цитология",
         Kind::Laboratory,
         {{"Цитология и общая гистология", 3, 0}, {"Частная гистология", 3, 1}}},
        {2,
         "Физика, математика",
         Kind::Laboratory,
         {{"Медицинская физика", 3, 0}, {"Математика и статистика", 2, 0}}},
        {2, "Философия", Kind::Seminar, {{"История философии", 3, 0}}},
        {2,
         "Биохимия",
         Kind::Laboratory,
         {{"Статическая биохимия", 4, 0}, {"Обмен веществ", 4, 1}}},
        {3,
         "Нормальная физиология",
         Kind::Lecture,
         {{"Физиология возбудимых тканей", 5, 0}, {"Физиология систем", 5, 1}}},
        {3, "Микробиология, вирусология", Kind::Laboratory, {{"Общая микробиология", 4, 0}}},
        {3, "Безопасность жизнедеятельности", Kind::Seminar, {{"Медицина катастроф", 4, 0}}},
        {3,
         "Пропедевтика внутренних болезней",
         Kind::Lecture,
         {{"Методы обследования", 4, 0}, {"Основные синдромы", 3, 1}}},
        {3, "Биоэтика", Kind::Seminar, {{"Биоэтика", 2, 0}}, "Е"},
        {3, "История медицины", Kind::Seminar, {{"История медицины", 2, 0}}, "Е"},
        {3, "Психология общения", Kind::Seminar, {{"Психология общения", 2, 0}}, "Е"},
        {4,
         "Патологическая анатомия",
         Kind::Lecture,
         {{"Общая патологическая анатомия", 4, 0}, {"Частная патологическая анатомия", 4, 1}}},
        {4,
         "Фармакология",
         Kind::Laboratory,
         {{"Общая фармакология", 4, 0}, {"Частная фармакология", 4, 1}}},
        {4, "Гигиена", Kind::Seminar, {{"Общая гигиена", 3, 0}}},
        {4, "Топографическая анатомия", Kind::Lecture, {{"Топографическая анатомия", 4, 0}}},
};

// The hours of a module's credits by the discipline's kind of lessons.
QVariantHash hours(Kind kind, int credits)
{
    // Example: a Lecture module of 5 credits has 150 hours, giving 30 lecture, 45 practical and 75
    // self-study. A Seminar module of 2 credits has 60 hours, giving 10 lecture, 20 seminar and 30
    // self-study. Integer division rounds down and SELF takes the remainder, so the parts always
    // sum to all.
    const int all = credits * HoursPerCredit;
    // The four classroom keys start at 0, so every module row gets a value for each of them
    // whatever the kind.
    QVariantHash h{{u"LECT"_s, 0}, {u"PRACT"_s, 0}, {u"LAB"_s, 0}, {u"SEMINAR"_s, 0}};
    int classes = 0;
    switch (kind) {
    case Kind::Lecture:
        h[u"LECT"_s] = all / 5;
        h[u"PRACT"_s] = all * 3 / 10;
        classes = all / 5 + all * 3 / 10;
        break;
    case Kind::Laboratory:
        h[u"LECT"_s] = all / 5;
        h[u"LAB"_s] = all * 3 / 10;
        classes = all / 5 + all * 3 / 10;
        break;
    case Kind::Seminar:
        h[u"LECT"_s] = all / 6;
        h[u"SEMINAR"_s] = all / 3;
        classes = all / 6 + all / 3;
        break;
    case Kind::Sport:
        h[u"PRACT"_s] = all;
        classes = all;
        break;
    }
    h[u"SELF"_s] = all - classes;
    return h;
}

int disciplineId(fb::Transaction &transaction, const QString &name, QHash<QString, int> &known)
{
    // Names already resolved in this run come from the cache without a query.
    const auto found = known.constFind(name);
    if (found != known.cend())
        return *found;
    const QVariant existing = fb::Query::scalar(
            transaction,
            u"select DISCIPLINEID from GUIDE_DISCIPLINE where DISCIPLINE = ?NAME"_s,
            {{u"NAME"_s, name}});
    int id = existing.toInt();
    // A missing name gets max + 1 as its id, or 1 on an empty table thanks to coalesce, and is
    // inserted with type Н and in use.
    if (existing.isNull()) {
        id = fb::Query::scalar(transaction,
                               u"select coalesce(max(DISCIPLINEID), 0) + 1 from GUIDE_DISCIPLINE"_s)
                     .toInt();
        fb::Query::run(transaction,
                       u"insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, "
                       "USE) values (?ID, ?NAME, 'Н', 1)"_s,
                       {{u"ID"_s, id}, {u"NAME"_s, name}});
    }
    known.insert(name, id);
    return id;
}

qint64 newId(fb::Transaction &transaction)
{
    return fb::Query::scalar(transaction, u"select ID from SP_GEN_UID"_s).toLongLong();
}

} // namespace

bool DemoBPlan::available(fb::Transaction &transaction)
{
    return fb::Query::scalar(transaction,
                             u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = "
                             "'B_VARIANT_ITEMS'"_s)
                   .toInt()
           > 0;
}

void DemoBPlan::make(fb::Transaction &transaction, int year, quint64 seed)
{
    Q_UNUSED(seed)
    const int first = year - 1; // the cohort's first year
    QHash<QString, int> known;
    // One prepared insert serves both discipline items (type D) and module items (type M). All
    // eight parameters are set before every execute, so a module row carries none of its
    // discipline's values.
    fb::Query item(transaction,
                   u"insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, DISCIPLINEID, "
                   "BEGIN_EDUYEAR, SEMESTER_DELTA, ITEMTYPE, STREAM, HISTORYID) values (?ID, "
                   "?PARENT, ?DISCIPLINE, ?BEGIN, ?DELTA, ?TYPE, ?STREAM, ?HISTORY)"_s);
    fb::Query type(transaction,
                   u"insert into B_VARIANT_DISCIPLINE (VARIANTID, DISCIPLINETYPE) values (?ID, "
                   "?TYPE)"_s);
    fb::Query module(transaction,
                     u"insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME, CREDITS, "
                     "HOURS_AUD_LECT, HOURS_AUD_PRACT, HOURS_AUD_LAB, HOURS_AUD_SEMINAR, "
                     "HOURS_SELF) values (?ID, ?NUM, ?THEME, ?CREDITS, ?LECT, ?PRACT, ?LAB, "
                     "?SEMINAR, ?SELF)"_s);
    // Variants by their first semester; the other stream's apart.
    QHash<int, QList<qint64>> bySemester;
    QList<qint64> electives;
    for (const Variant &v : variants) {
        const QString discipline = QString::fromUtf8(v.discipline);
        const int disciplineKey = disciplineId(transaction, discipline, known);
        // Биология's variant was first written for two years before and is continued from the
        // cohort's first year: the curricula list the continuation.
        const bool continued = discipline == u"Биология"_s;
        // A discipline item has no parent and is its own HISTORYID. Its module items take it as
        // PARENT and leave BEGIN, STREAM and HISTORY null.
        const qint64 id = newId(transaction);
        item.setParam("ID", id);
        item.setParam("PARENT", QVariant());
        item.setParam("DISCIPLINE", disciplineKey);
        item.setParam("BEGIN", continued ? first - 2 : first - 1);
        item.setParam("DELTA", 0);
        item.setParam("TYPE", u"D"_s);
        item.setParam("STREAM", v.stream ? QVariant(v.stream) : QVariant());
        item.setParam("HISTORY", id);
        item.execute();
        type.setParam("ID", id);
        type.setParam("TYPE", QString::fromUtf8(v.type));
        type.execute();
        int number = 0;
        for (const Module &m : v.modules) {
            const qint64 moduleId = newId(transaction);
            item.setParam("ID", moduleId);
            item.setParam("PARENT", id);
            item.setParam("BEGIN", QVariant());
            item.setParam("DELTA", m.delta);
            item.setParam("TYPE", u"M"_s);
            item.setParam("STREAM", QVariant());
            item.setParam("HISTORY", QVariant());
            item.execute();
            const QVariantHash h = hours(v.kind, m.credits);
            module.setParam("ID", moduleId);
            // Modules are numbered from 1 within each variant, in table order.
            module.setParam("NUM", ++number);
            module.setParam("THEME", QString::fromUtf8(m.theme));
            module.setParam("CREDITS", double(m.credits));
            // Sets LECT, PRACT, LAB, SEMINAR and SELF by key, so the keys in hours must match the
            // statement's parameter names.
            for (auto it = h.cbegin(); it != h.cend(); ++it)
                module.setParam(it.key(), it.value());
            module.execute();
        }
        qint64 listed = id;
        if (continued)
            listed = fb::Query::scalar(transaction,
                                       u"select NEW_VARIANTID from SP_CLONE_VARIANT(?ID, "
                                       "?YEAR)"_s,
                                       {{u"ID"_s, id}, {u"YEAR"_s, first}})
                             .toLongLong();
        // Extramural variants reach neither the plans nor the deliveries.
        if (v.stream == ExtramuralStream)
            continue;
        // Electives are tracked by listed id so the delivery loop can give each student one of
        // them.
        if (QByteArray(v.type) == "Е")
            electives << listed;
        bySemester[v.semester] << listed;
    }

    // The curricula: semesters 1 and 2 of the first year, 3 and 4 of this one; the fourth is
    // not confirmed yet.
    fb::Query title(transaction,
                    u"insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER, "
                    "SPECIALITYID, STREAM, ABOUT, ORDERNUM, ORDERDATE) values (?ID, ?YEAR, ?SEM, "
                    "?SPECIALITY, 1, ?ABOUT, ?NUM, ?DATE)"_s);
    fb::Query listItem(transaction,
                       u"insert into B_STUDYPLAN_ITEMS (STUDYPLANID, VARIANTID) values (?PLAN, "
                       "?VARIANT)"_s);
    for (int semester = 1; semester <= 4; ++semester) {
        // Semesters 1 and 2 belong to first, 3 and 4 to year: year Y gives plans for Y-1 semesters
        // 1 and 2 and for Y semesters 3 and 4.
        const int planYear = semester <= 2 ? first : year;
        const bool confirmed = semester < 4;
        const qint64 planId = newId(transaction);
        title.setParam("ID", planId);
        title.setParam("YEAR", planYear);
        title.setParam("SEM", semester);
        title.setParam("SPECIALITY", MedicalCare);
        title.setParam("ABOUT", u"кредитно-модульная система"_s);
        // Confirmed plans get an order number, 11-КМ for semester 1 up to 13-КМ for semester 3.
        // They are dated in August of the plan year for odd semesters and in January of the next
        // year for even ones. The fourth gets neither.
        title.setParam("NUM", confirmed ? QVariant(u"%1-КМ"_s.arg(10 + semester)) : QVariant());
        title.setParam("DATE",
                       confirmed ? QVariant(semester % 2 == 1 ? QDate(planYear, 8, 28)
                                                              : QDate(planYear + 1, 1, 28))
                                 : QVariant());
        title.execute();
        // operator[] yields an empty list for a semester without variants, so that title gets no
        // items.
        for (qint64 variant : std::as_const(bySemester[semester])) {
            listItem.setParam("PLAN", planId);
            listItem.setParam("VARIANT", variant);
            listItem.execute();
        }
    }

    // The delivery to the second course: the confirmed semesters, one elective a student.
    QList<qint64> students;
    {
        // Students are ordered by name, then id, which fixes who receives which elective below.
        fb::Query cohort(
                transaction,
                u"select STUDENTID from STUDENTS where SPECIALITYID = ?SPECIALITY and COURSE "
                "= 2 and ARCHIVE = 0 order by FIO, STUDENTID"_s);
        cohort.setParam("SPECIALITY", MedicalCare);
        cohort.execute();
        while (cohort.next())
            students << cohort.value(0).toLongLong();
    }
    // The discipline is copied from the variant item itself, so the delivered row agrees with the
    // catalogue.
    fb::Query deliver(transaction,
                      u"insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, EDUYEAR, SEMESTER, "
                      "VARIANTID) select ?STUDENT, VI.DISCIPLINEID, ?YEAR, ?SEM, VI.VARIANTID "
                      "from B_VARIANT_ITEMS VI where VI.VARIANTID = ?VARIANT"_s);
    fb::Query dropPlans(transaction,
                        u"delete from STUDENTPLAN where STUDENTID = ?STUDENT and PLANID in "
                        "(?P1, ?P2, ?P3)"_s);
    // Plan ids are formed as year * 100 + semester: with first = Y-1, these are (Y-1)*100+1,
    // (Y-1)*100+2 and Y*100+3, the three delivered semesters.
    dropPlans.setParam("P1", first * 100 + 1);
    dropPlans.setParam("P2", first * 100 + 2);
    dropPlans.setParam("P3", year * 100 + 3);
    fb::Query sheetsOf(transaction,
                       u"select distinct TESTLISTID from STUDENTMARK where STUDENTID = ?STUDENT "
                       "and PLANID in (?P1, ?P2, ?P3) and TESTLISTID is not null"_s);
    sheetsOf.setParam("P1", first * 100 + 1);
    sheetsOf.setParam("P2", first * 100 + 2);
    sheetsOf.setParam("P3", year * 100 + 3);
    QSet<qint64> sheets;
    for (int i = 0; i < students.size(); ++i) {
        deliver.setParam("STUDENT", students[i]);
        // Only the three confirmed semesters are delivered; the fourth plan gets no delivery.
        for (int semester = 1; semester <= 3; ++semester) {
            deliver.setParam("YEAR", semester <= 2 ? first : year);
            deliver.setParam("SEM", semester);
            for (qint64 variant : std::as_const(bySemester[semester])) {
                // Electives rotate through the ordered students. With three electives, students 0,
                // 1 and 2 get the first, second and third, and student 3 the first again. Variants
                // that are not electives are delivered to every student.
                if (electives.contains(variant) && variant != electives[i % electives.size()])
                    continue;
                deliver.setParam("VARIANT", variant);
                deliver.execute();
            }
        }
        // The sheets the student's marks on those plans refer to are collected before the plan
        // rows go, as candidates for removal afterwards.
        sheetsOf.setParam("STUDENT", students[i]);
        sheetsOf.execute();
        while (sheetsOf.next())
            sheets.insert(sheetsOf.value(0).toLongLong());
        dropPlans.setParam("STUDENT", students[i]);
        dropPlans.execute();
    }
    // Exam sheets that were only for those plans' lines go with them.
    fb::Query dropSheet(transaction,
                        u"delete from STUDENTTESTLIST T where T.TESTLISTID = ?ID and not exists "
                        "(select 1 from STUDENTMARK M where M.TESTLISTID = T.TESTLISTID)"_s);
    // A sheet is deleted only if no STUDENTMARK row refers to it any more, so sheets still
    // carrying other marks stay.
    for (qint64 sheet : std::as_const(sheets)) {
        dropSheet.setParam("ID", sheet);
        dropSheet.execute();
    }
}
