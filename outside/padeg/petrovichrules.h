#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The declension rules of petrovich 0.2.1 (its rules.json) and the way its JavaScript applies
// them, kept exact so that both give the same forms: a part of a hyphenated name is matched
// first against the exceptions (the whole part), then against the suffixes, in file order;
// a rule of another gender is passed over, and with the common ("androgynous") gender only the
// common rules apply. The rules tagged "first_word" never match there, nor here.
class PetrovichRules
{
public:
    enum class Gender { Male, Female, Androgynous };
    enum class NameType { Last, First, Middle };

    // Reads and checks the rules file; raises LxError naming the file and what is wrong.
    static PetrovichRules load(const QString &fileName);

    // The gender a patronymic tells: …ич male, …на female, otherwise the common one.
    static Gender detectGender(const QString &middleName);

    // The name in the case 1..6 (nominative to prepositional); a name no rule matches and
    // case 1 come back unchanged.
    QString inflect(const QString &name, Gender gender, NameType type, int grammaticalCase) const;

private:
    struct Rule
    {
        Gender gender = Gender::Androgynous;
        QStringList test;
        QStringList mods; // genitive .. prepositional: '-' drops a letter, '.' keeps the word
    };
    struct RuleSet
    {
        QList<Rule> exceptions;
        QList<Rule> suffixes;
    };

    const Rule *findRule(const QString &part, Gender gender, const RuleSet &set) const;
    static QString applyRule(QString part, const Rule &rule, int grammaticalCase);

    RuleSet m_sets[3];
};
