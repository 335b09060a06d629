/*
 * Reads the petrovich rules JSON into three rule sets (surname, given name, patronymic), each with
 * exceptions and suffixes kept in file order. Any missing section, wrong type or bad rule stops
 * the load with an LxError from RulesReader, which puts the file name in the message. inflect
 * splits a name at hyphens, takes the first matching rule for each part with findRule, and
 * rewrites the part with that rule's modifier for the requested case via applyRule.
 */
#include "petrovichrules.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The order matches NameType (lastname is Last, and so on), so m_sets[type] here and
// m_sets[int(type)] in inflect refer to the same set.
const char *const kNameTypes[] = {"lastname", "firstname", "middlename"};
// Six cases, but a rule carries five modifiers because the nominative needs none.
constexpr int kCases = 6;

// Reading stops at the first fault; the message names the file and the place.
class RulesReader
{
public:
    explicit RulesReader(const QString &fileName)
        : m_fileName(fileName)
    {}

    [[noreturn]] void fail(const QString &what) const
    {
        throw LxError(LxTr("Правила склонения ФИО в файле \"%1\" не прочитаны: %2")
                              .arg(m_fileName, what));
    }

    QStringList strings(const QJsonObject &rule, const QString &key, const QString &where) const
    {
        const QJsonValue value = rule.value(key);
        if (!value.isArray())
            fail(LxTr("у правила %1 нет списка \"%2\"").arg(where, key));
        QStringList result;
        for (const QJsonValue &item : value.toArray()) {
            if (!item.isString())
                fail(LxTr("в списке \"%1\" правила %2 не строка").arg(key, where));
            result << item.toString();
        }
        return result;
    }

private:
    QString m_fileName;
};

} // namespace

PetrovichRules PetrovichRules::load(const QString &fileName)
{
    const RulesReader reader(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        reader.fail(file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        reader.fail(LxTr("%1 (позиция %2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        reader.fail(LxTr("ожидается объект JSON"));

    PetrovichRules rules;
    for (int type = 0; type < 3; ++type) {
        const QString typeName = QString::fromLatin1(kNameTypes[type]);
        const QJsonValue typeValue = document.object().value(typeName);
        if (!typeValue.isObject())
            reader.fail(LxTr("нет раздела \"%1\"").arg(typeName));
        for (const char *listName : {"exceptions", "suffixes"}) {
            const QJsonValue listValue = typeValue.toObject().value(QLatin1String(listName));
            // The "exceptions" list may be absent, but "suffixes" is required; a section like
            // {"suffixes": []} is valid.
            if (listValue.isUndefined() && qstrcmp(listName, "exceptions") == 0)
                continue;
            if (!listValue.isArray())
                reader.fail(LxTr("в разделе \"%1\" нет списка \"%2\"").arg(typeName, listName));
            QList<Rule> &list = qstrcmp(listName, "exceptions") == 0 ? rules.m_sets[type].exceptions
                                                                     : rules.m_sets[type].suffixes;
            const QJsonArray array = listValue.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                const QString where = QStringLiteral("%1.%2[%3]").arg(typeName, listName).arg(i);
                // An entry that is not an object becomes an empty object, which then fails the
                // gender check with an empty gender.
                const QJsonObject object = array.at(i).toObject();
                Rule rule;
                const QString gender = object.value(QLatin1String("gender")).toString();
                if (gender == QLatin1String("male"))
                    rule.gender = Gender::Male;
                else if (gender == QLatin1String("female"))
                    rule.gender = Gender::Female;
                else if (gender == QLatin1String("androgynous"))
                    rule.gender = Gender::Androgynous;
                else
                    reader.fail(LxTr("у правила %1 неизвестный род \"%2\"").arg(where, gender));
                rule.test = reader.strings(object, QStringLiteral("test"), where);
                rule.mods = reader.strings(object, QStringLiteral("mods"), where);
                // Exactly five modifiers are required. A rule with four, as in a four-entry "mods"
                // list, fails the load with its place named.
                if (rule.mods.size() != kCases - 1)
                    reader.fail(LxTr("у правила %1 не пять окончаний").arg(where));
                // petrovich's JavaScript passes over every rule whose tags are all "first_word"
                // (it marks every word as a first word); such a rule is left out here.
                if (object.contains(QLatin1String("tags"))) {
                    const QStringList tags = reader.strings(object, QStringLiteral("tags"), where);
                    // all_of over an empty list is true, so "tags": [] also drops the rule.
                    if (std::all_of(tags.cbegin(), tags.cend(), [](const QString &t) {
                            return t == QLatin1String("first_word");
                        }))
                        continue;
                }
                // File order is kept because findRule returns the first match.
                list << rule;
            }
        }
    }
    return rules;
}

PetrovichRules::Gender PetrovichRules::detectGender(const QString &middleName)
{
    // right(2) of a one-letter string is that letter, which never matches a two-letter ending.
    const QString ending = middleName.right(2).toLower();
    // NOTR: endings of Russian patronymics, not shown
    if (ending == QStringLiteral(u"ич"))
        return Gender::Male;
    // NOTR: as above
    if (ending == QStringLiteral(u"на"))
        return Gender::Female;
    return Gender::Androgynous;
}

const PetrovichRules::Rule *
PetrovichRules::findRule(const QString &part, Gender gender, const RuleSet &set) const
{
    // The part is lowercased before matching, but the rule tests are compared as written, so only
    // lowercase test entries can match.
    const QString lower = part.toLower();
    for (const Rule &rule : set.exceptions) {
        // An exception must equal the whole part. An androgynous rule serves either gender, while
        // a caller passing Androgynous gets only androgynous rules.
        if ((rule.gender == Gender::Androgynous || rule.gender == gender)
            && rule.test.contains(lower))
            return &rule;
    }
    for (const Rule &rule : set.suffixes) {
        if (rule.gender != Gender::Androgynous && rule.gender != gender)
            continue;
        // The first rule, in file order, with any test that ends the part wins, even if a later
        // rule has a longer matching suffix.
        for (const QString &suffix : rule.test) {
            if (lower.endsWith(suffix))
                return &rule;
        }
    }
    // With no match, inflect leaves the part as it was.
    return nullptr;
}

QString PetrovichRules::applyRule(QString part, const Rule &rule, int grammaticalCase)
{
    // The modifier index is the case minus 2: genitive (2) uses mods[0], prepositional (6) uses
    // mods[4]. Each '-' drops one letter, '.' does nothing, and any other character is appended;
    // for instance "-ой" applied to "Иванова" gives "Ивановой".
    for (const QChar c : rule.mods.at(grammaticalCase - 2)) {
        if (c == u'-')
            part.chop(1);
        else if (c != u'.')
            part += c;
    }
    return part;
}

QString PetrovichRules::inflect(const QString &name,
                                Gender gender,
                                NameType type,
                                int grammaticalCase) const
{
    // This guard returns case 1 and out-of-range cases unchanged, and keeps the modifier index
    // within 0..4.
    if (grammaticalCase < 2 || grammaticalCase > kCases)
        return name;
    const RuleSet &set = m_sets[int(type)];
    QStringList parts = name.split(u'-');
    for (QString &part : parts) {
        if (const Rule *rule = findRule(part, gender, set))
            part = applyRule(part, *rule, grammaticalCase);
    }
    // Joining with '-' restores the hyphens between the separately declined parts.
    return parts.join(u'-');
}
