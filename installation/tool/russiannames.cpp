/*
 * Picks demo names from fixed Russian name tables and reshapes them for the person's sex and for
 * Latin script. Surnames are stored only in the male form and made feminine by rewriting the
 * ending, so one table serves both sexes. Given names have one table per sex, and each patronymic
 * entry pairs the son's and the daughter's form of one father's name. make draws from these tables
 * through DemoRandom, the every* functions list the same tables in full, and transliterate maps
 * each letter through a lookup table built once.
 */
#include "russiannames.h"

#include "demorandom.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Male forms only; surname() and everySurname() derive the female form through feminine(). The
// entries include the endings feminine() rewrites (-ов, -ев, -ёв, -ин, -ский, -цкий, -ой) and some
// it leaves as they are (-енко, -ых).
const char16_t *const maleSurnames[]
        = {u"Иванов",      u"Смирнов",   u"Кузнецов",       u"Попов",      u"Васильев",
           u"Петров",      u"Соколов",   u"Михайлов",       u"Новиков",    u"Фёдоров",
           u"Морозов",     u"Волков",    u"Алексеев",       u"Лебедев",    u"Семёнов",
           u"Егоров",      u"Павлов",    u"Козлов",         u"Степанов",   u"Николаев",
           u"Орлов",       u"Андреев",   u"Макаров",        u"Никитин",    u"Захаров",
           u"Зайцев",      u"Соловьёв",  u"Борисов",        u"Яковлев",    u"Григорьев",
           u"Романов",     u"Воробьёв",  u"Сергеев",        u"Кузьмин",    u"Фролов",
           u"Александров", u"Дмитриев",  u"Королёв",        u"Гусев",      u"Киселёв",
           u"Ильин",       u"Максимов",  u"Поляков",        u"Сорокин",    u"Виноградов",
           u"Ковалёв",     u"Белов",     u"Медведев",       u"Антонов",    u"Тарасов",
           u"Жуков",       u"Баранов",   u"Филиппов",       u"Комаров",    u"Давыдов",
           u"Беляев",      u"Герасимов", u"Богданов",       u"Осипов",     u"Сидоров",
           u"Матвеев",     u"Титов",     u"Марков",         u"Миронов",    u"Крылов",
           u"Куликов",     u"Карпов",    u"Власов",         u"Мельников",  u"Денисов",
           u"Гаврилов",    u"Тихонов",   u"Казаков",        u"Афанасьев",  u"Данилов",
           u"Савельев",    u"Тимофеев",  u"Фомин",          u"Чернов",     u"Абрамов",
           u"Мартынов",    u"Ефимов",    u"Федотов",        u"Щербаков",   u"Назаров",
           u"Калинин",     u"Исаев",     u"Чернышёв",       u"Быков",      u"Маслов",
           u"Родионов",    u"Коновалов", u"Лазарев",        u"Воронин",    u"Климов",
           u"Филатов",     u"Пономарёв", u"Голубев",        u"Кудрявцев",  u"Прохоров",
           u"Наумов",      u"Потапов",   u"Журавлёв",       u"Овчинников", u"Трофимов",
           u"Леонов",      u"Соболев",   u"Ермаков",        u"Колесников", u"Гончаров",
           u"Емельянов",   u"Никифоров", u"Грачёв",         u"Котов",      u"Гришин",
           u"Ефремов",     u"Архипов",   u"Громов",         u"Кириллов",   u"Малышев",
           u"Панов",       u"Моисеев",   u"Румянцев",       u"Акимов",     u"Кондратьев",
           u"Бирюков",     u"Горбунов",  u"Анисимов",       u"Ерёмин",     u"Тихомиров",
           u"Галкин",      u"Лукьянов",  u"Михеев",         u"Скворцов",   u"Юдин",
           u"Белоусов",    u"Нестеров",  u"Симонов",        u"Прокофьев",  u"Харитонов",
           u"Князев",      u"Цветков",   u"Левин",          u"Воронов",    u"Аксёнов",
           u"Мальцев",     u"Логинов",   u"Горшков",        u"Савин",      u"Краснов",
           u"Майоров",     u"Демидов",   u"Елисеев",        u"Рыбаков",    u"Сафонов",
           u"Плотников",   u"Дёмин",     u"Хохлов",         u"Жданов",     u"Вишневский",
           u"Покровский",  u"Успенский", u"Рождественский", u"Троицкий",   u"Добровольский",
           u"Островский",  u"Жуковский", u"Зарецкий",       u"Трубецкой",  u"Шевченко",
           u"Бондаренко",  u"Коваленко", u"Ткаченко",       u"Кравченко",  u"Гордиенко",
           u"Черных",      u"Седых",     u"Белых"};

// Given names are chosen per sex from this list or from femaleNames; nothing pairs a male name
// with a female one.
const char16_t *const maleNames[] = {
        u"Александр", u"Алексей",   u"Андрей",  u"Антон",    u"Артём",   u"Артур",    u"Богдан",
        u"Вадим",     u"Валентин",  u"Василий", u"Виктор",   u"Виталий", u"Владимир", u"Владислав",
        u"Вячеслав",  u"Георгий",   u"Глеб",    u"Григорий", u"Даниил",  u"Денис",    u"Дмитрий",
        u"Евгений",   u"Егор",      u"Иван",    u"Игорь",    u"Илья",    u"Кирилл",   u"Константин",
        u"Лев",       u"Леонид",    u"Максим",  u"Марк",     u"Матвей",  u"Михаил",   u"Никита",
        u"Николай",   u"Олег",      u"Павел",   u"Пётр",     u"Роман",   u"Руслан",   u"Семён",
        u"Сергей",    u"Станислав", u"Степан",  u"Тимофей",  u"Тимур",   u"Фёдор",    u"Юрий",
        u"Ярослав"};

const char16_t *const femaleNames[]
        = {u"Алина",     u"Алёна",   u"Алиса",   u"Анастасия", u"Ангелина",  u"Анна",
           u"Валентина", u"Валерия", u"Варвара", u"Вера",      u"Вероника",  u"Виктория",
           u"Галина",    u"Дарья",   u"Диана",   u"Ева",       u"Екатерина", u"Елена",
           u"Елизавета", u"Жанна",   u"Злата",   u"Ирина",     u"Карина",    u"Кристина",
           u"Ксения",    u"Лариса",  u"Любовь",  u"Людмила",   u"Маргарита", u"Марина",
           u"Мария",     u"Милана",  u"Надежда", u"Наталья",   u"Нина",      u"Оксана",
           u"Олеся",     u"Ольга",   u"Полина",  u"Светлана",  u"София",     u"Таисия",
           u"Татьяна",   u"Ульяна",  u"Юлия",    u"Яна"};

// A father's name with the patronymics of a son and of a daughter.
struct Patronymic
{
    // The patronymic for a son; female holds the same father's name for a daughter, so one pick
    // serves either sex.
    const char16_t *male;
    const char16_t *female;
};

// Each entry holds both forms, so make() picks a pair before it looks at the sex, and the father's
// name is drawn the same way for men and women.
const Patronymic patronymics[] = {{u"Александрович", u"Александровна"},
                                  {u"Алексеевич", u"Алексеевна"},
                                  {u"Анатольевич", u"Анатольевна"},
                                  {u"Андреевич", u"Андреевна"},
                                  {u"Борисович", u"Борисовна"},
                                  {u"Валерьевич", u"Валерьевна"},
                                  {u"Васильевич", u"Васильевна"},
                                  {u"Викторович", u"Викторовна"},
                                  {u"Витальевич", u"Витальевна"},
                                  {u"Владимирович", u"Владимировна"},
                                  {u"Вячеславович", u"Вячеславовна"},
                                  {u"Геннадьевич", u"Геннадьевна"},
                                  {u"Георгиевич", u"Георгиевна"},
                                  {u"Григорьевич", u"Григорьевна"},
                                  {u"Дмитриевич", u"Дмитриевна"},
                                  {u"Евгеньевич", u"Евгеньевна"},
                                  {u"Иванович", u"Ивановна"},
                                  {u"Игоревич", u"Игоревна"},
                                  {u"Ильич", u"Ильинична"},
                                  {u"Константинович", u"Константиновна"},
                                  {u"Леонидович", u"Леонидовна"},
                                  {u"Михайлович", u"Михайловна"},
                                  {u"Никитич", u"Никитична"},
                                  {u"Николаевич", u"Николаевна"},
                                  {u"Олегович", u"Олеговна"},
                                  {u"Павлович", u"Павловна"},
                                  {u"Петрович", u"Петровна"},
                                  {u"Романович", u"Романовна"},
                                  {u"Сергеевич", u"Сергеевна"},
                                  {u"Станиславович", u"Станиславовна"},
                                  {u"Юрьевич", u"Юрьевна"},
                                  {u"Фёдорович", u"Фёдоровна"},
                                  {u"Львович", u"Львовна"},
                                  {u"Максимович", u"Максимовна"},
                                  {u"Денисович", u"Денисовна"},
                                  {u"Эдуардович", u"Эдуардовна"},
                                  {u"Русланович", u"Руслановна"},
                                  {u"Кириллович", u"Кирилловна"},
                                  {u"Вадимович", u"Вадимовна"},
                                  {u"Аркадьевич", u"Аркадьевна"}};

// Builds a QString from a null-terminated UTF-16 literal of the tables above.
QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

// The patronymic pair is drawn first. The other two parts are built in a braced list, which C++
// evaluates left to right, so the draws come in the order patronymic, surname, given name.
// Reordering them changes which names a given sequence of draws yields.
PersonName RussianNames::make(DemoRandom &random, Sex sex)
{
    const Patronymic &father = random.pick(patronymics);
    if (sex == Sex::Male)
        return {surname(random, sex), text(random.pick(maleNames)), text(father.male)};
    return {surname(random, sex), text(random.pick(femaleNames)), text(father.female)};
}

// Always draws from the male table and makes the result feminine afterwards, so both sexes share
// one surname pool; for example, Королёв becomes Королёва for a woman.
QString RussianNames::surname(DemoRandom &random, Sex sex)
{
    const QString male = text(random.pick(maleSurnames));
    return sex == Sex::Male ? male : feminine(male);
}

// Lists the surnames in table order, in the requested sex's form, which matches what surname() can
// return.
QStringList RussianNames::everySurname(Sex sex)
{
    QStringList result;
    for (const char16_t *male : maleSurnames)
        result << (sex == Sex::Male ? text(male) : feminine(text(male)));
    return result;
}

QStringList RussianNames::everyGivenName(Sex sex)
{
    QStringList result;
    if (sex == Sex::Male) {
        for (const char16_t *name : maleNames)
            result << text(name);
    } else {
        for (const char16_t *name : femaleNames)
            result << text(name);
    }
    return result;
}

// Gives the son's or the daughter's member of every pair, in table order. Irregular female forms
// such as Ильинична are stored in the table, not derived.
QStringList RussianNames::everyPatronymic(Sex sex)
{
    QStringList result;
    for (const Patronymic &father : patronymics)
        result << text(sex == Sex::Male ? father.male : father.female);
    return result;
}

// Checks the endings in order: the possessive endings -ов, -ев, -ёв, -ин and -ын gain а; -ский,
// -цкий and -ой swap their last two letters for -ая; any other surname is returned unchanged.
QString RussianNames::feminine(const QString &surname)
{
    // Traced: Иванов ends in ов, so it gives Иванова; Ильин ends in ин, so it gives Ильина.
    static const QString possessive[] = {u"ов"_s, u"ев"_s, u"ёв"_s, u"ин"_s, u"ын"_s};
    for (const QString &ending : possessive) {
        if (surname.endsWith(ending))
            return surname + u'а';
    }
    // Вишневский drops ий and gains ая, giving Вишневская; Троицкий likewise gives Троицкая.
    if (surname.endsWith(u"ский"_s) || surname.endsWith(u"цкий"_s))
        return surname.chopped(2) + u"ая"_s;
    // Трубецкой drops ой and gives Трубецкая.
    if (surname.endsWith(u"ой"_s))
        return surname.chopped(2) + u"ая"_s;
    // Shevchenko-type -енко surnames, Черных and every other ending fall through unchanged.
    return surname;
}

QString RussianNames::transliterate(const QString &text)
{
    // Built on the first call as a function-local static. Only lower-case letters are keys; the
    // loop below restores upper case.
    static const QHash<QChar, QString> table = [] {
        const char16_t cyrillic[] = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
        const char *const latin[]
                = {"a",  "b",  "v",  "g",  "d",    "e",  "e", "zh", "z", "i",  "i",
                   "k",  "l",  "m",  "n",  "o",    "p",  "r", "s",  "t", "u",  "f",
                   "kh", "ts", "ch", "sh", "shch", "ie", "y", "",   "e", "iu", "ia"};
        QHash<QChar, QString> t;
        // Pairs each Cyrillic letter with the Latin string at the same index. The loop bound is
        // the size of the Latin table, so the terminating zero of the Cyrillic literal is never
        // read.
        for (size_t i = 0; i < std::size(latin); ++i)
            t.insert(QChar(cyrillic[i]), QString::fromLatin1(latin[i]));
        return t;
    }();
    QString result;
    // Characters without a key, such as spaces, hyphens, digits and Latin letters, are copied as
    // they are.
    for (const QChar c : text) {
        const QChar lower = c.toLower();
        const auto it = table.constFind(lower);
        if (it == table.constEnd()) {
            result += c;
            continue;
        }
        QString part = *it;
        // An upper-case letter capitalises only the first Latin letter of its part, so Юлия gives
        // Iu + l + i + ia = Iulia. ь maps to an empty part, and the isEmpty check keeps part[0]
        // from being indexed on it.
        if (c != lower && !part.isEmpty())
            part[0] = part[0].toUpper();
        result += part;
    }
    return result;
}
