/*
 * Loads a fields file into a repository of field descriptions and named field sets, then builds
 * SELECT statements from them. LoadFromFile checks the whole file into local containers and
 * installs them only at the end, so a load that throws keeps the previous contents. A set names a
 * base table, an alias and a key column. Its Select entries tie a field to an expression and an
 * optional join, in which {KEY} is replaced by the field's key expression. GenerateSQL and
 * GetAliasForField choose, per field, between a plain column, a subquery for the latest history
 * row and, in history mode, a lookup moved into the select list.
 */
#include "lxfields.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/windows1251xml.h>

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>

#include <optional>

struct TLxFields::Select
{
    // Points to a field owned by the repository's field list.
    const TLxField *field = nullptr;
    QString expr;
    QString join;
};

struct TLxFields::FieldSet
{
    QString name;
    QString table;
    QString alias;
    QString key;
    std::vector<Select> selects;
};

namespace {

// Placeholder in Expr and Join texts, replaced by the field's key expression.
const QString keyMacro = QStringLiteral("{KEY}");

// Names that go into the generated SQL unquoted must be plain identifiers.
bool isIdentifier(const QString &text)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return identifier.match(text).hasMatch();
}

void checkIdentifier(const QDomElement &element,
                     const QString &attribute,
                     const QString &value,
                     const QString &fileName)
{
    // An empty value passes, because these attributes are optional.
    if (!value.isEmpty() && !isIdentifier(value))
        LxFieldsFileError(fileName,
                          element.lineNumber(),
                          LxTr("%1=\"%2\" не является именем столбца").arg(attribute, value));
}

// Index keys are trimmed and upper-cased, so field lookups ignore case and surrounding spaces.
QString upper(const QString &name)
{
    return name.trimmed().toUpper();
}

// A lookup join "left join TABLE ALIAS on CONDITION" whose expression reads only that alias,
// taken apart so that the lookup can be made a subquery of the select list.
struct LookupJoin
{
    QString table;
    QString alias;
    QString condition;
};

// Example: the join "left join T X on X.ID = {KEY}" with expr "X.NAME" gives table T, alias X and
// condition "X.ID = {KEY}". The expr "X.NAME || S.A" is refused because it also reads S. An expr
// with no qualified name is refused too.
std::optional<LookupJoin> lookupJoin(const QString &join, const QString &expr)
{
    static const QRegularExpression pattern(
            QStringLiteral("^left\\s+(?:outer\\s+)?join\\s+([A-Za-z_][A-Za-z0-9_$]*)\\s+"
                           "([A-Za-z_][A-Za-z0-9_$]*)\\s+on\\s+(.+)$"),
            QRegularExpression::CaseInsensitiveOption
                    | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(join);
    // An alias captured as the word on means the join text had no alias of its own, so it is
    // refused.
    if (!match.hasMatch()
        || match.captured(2).compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    LookupJoin result{match.captured(1), match.captured(2), match.captured(3)};
    // Every "name." in the expression must be the join's alias; one other qualifier rules out the
    // subquery.
    static const QRegularExpression qualifier(QStringLiteral("([A-Za-z_][A-Za-z0-9_$]*)\\s*\\."));
    bool qualified = false;
    for (const QRegularExpressionMatch &name : qualifier.globalMatch(expr)) {
        if (name.captured(1).compare(result.alias, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        qualified = true;
    }
    if (!qualified)
        return std::nullopt;
    return result;
}

} // namespace

TLxFields::TLxFields() = default;

TLxFields::TLxFields(const QString &fileName)
{
    LoadFromFile(fileName);
}

TLxFields::~TLxFields() = default;

void TLxFields::LoadFromFile(const QString &fileName)
{
    QDomDocument document;
    Windows1251Xml::load(document, fileName);
    const QDomElement root = document.documentElement();
    if (root.tagName() != QStringLiteral("Fields"))
        LxFieldsFileError(
                fileName, root.lineNumber(), LxTr("корневой элемент должен называться Fields"));

    std::vector<std::unique_ptr<TLxField>> fields;
    // Keyed by upper-case name, so two fields that differ only in case count as duplicates.
    QHash<QString, const TLxField *> byName;
    for (QDomElement e = root.firstChildElement(QStringLiteral("Field")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Field"))) {
        auto field = std::make_unique<TLxField>(e, fileName);
        checkIdentifier(e, QStringLiteral("Name"), field->GetName(), fileName);
        checkIdentifier(e, QStringLiteral("Origin"), field->GetFieldOrigin(), fileName);
        checkIdentifier(e, QStringLiteral("KeyField"), field->GetKeyFieldName(), fileName);
        checkIdentifier(e, QStringLiteral("Table"), field->GetHistoryTable(), fileName);
        // A history field needs a column to read from its history table.
        if (field->GetIsHistory() && field->GetKeyFieldName().isEmpty())
            LxFieldsFileError(
                    fileName,
                    e.lineNumber(),
                    LxTr("у поля %1 с историей нет столбца (KeyField)").arg(field->GetName()));
        if (byName.contains(upper(field->GetName())))
            LxFieldsFileError(
                    fileName, e.lineNumber(), LxTr("поле %1 описано дважды").arg(field->GetName()));
        byName.insert(upper(field->GetName()), field.get());
        fields.push_back(std::move(field));
    }

    std::vector<std::unique_ptr<FieldSet>> sets;
    for (QDomElement e = root.firstChildElement(QStringLiteral("FieldSet")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("FieldSet"))) {
        auto set = std::make_unique<FieldSet>();
        set->name = e.attribute(QStringLiteral("Name")).trimmed();
        // Missing table, alias and key attributes default to STUDENTS, S and STUDENTID.
        set->table = e.attribute(QStringLiteral("Table"), QStringLiteral("STUDENTS")).trimmed();
        set->alias = e.attribute(QStringLiteral("Alias"), QStringLiteral("S")).trimmed();
        set->key = e.attribute(QStringLiteral("Key"), QStringLiteral("STUDENTID")).trimmed();
        if (set->name.isEmpty())
            LxFieldsFileError(fileName, e.lineNumber(), LxTr("у набора полей нет имени (Name)"));
        for (const QString &value : {set->table, set->alias, set->key})
            if (!isIdentifier(value))
                LxFieldsFileError(
                        fileName,
                        e.lineNumber(),
                        LxTr("набор %1: \"%2\" не является именем").arg(set->name, value));
        for (QDomElement s = e.firstChildElement(QStringLiteral("Select")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("Select"))) {
            Select select;
            const QString name = s.attribute(QStringLiteral("Field"));
            // All Field elements are read in the first pass, so a set may name a field declared
            // after it in the file.
            select.field = byName.value(upper(name));
            if (!select.field)
                LxFieldsFileError(
                        fileName,
                        s.lineNumber(),
                        LxTr("набор %1 называет неизвестное поле \"%2\"").arg(set->name, name));
            // Without Expr the select is the key expression itself.
            select.expr = s.attribute(QStringLiteral("Expr"), keyMacro).trimmed();
            select.join = s.attribute(QStringLiteral("Join")).trimmed();
            if (select.expr.isEmpty())
                LxFieldsFileError(
                        fileName, s.lineNumber(), LxTr("пустое выражение поля %1").arg(name));
            set->selects.push_back(std::move(select));
        }
        sets.push_back(std::move(set));
    }

    // Moving the vectors of unique_ptr keeps the objects, so the field pointers held by the sets
    // stay valid.
    m_fields = std::move(fields);
    m_sets = std::move(sets);
    // The index maps each upper-case name to its position in m_fields and is rebuilt for the new
    // list.
    m_index.clear();
    for (int i = 0; i < int(m_fields.size()); ++i)
        m_index.insert(upper(m_fields[i]->GetName()), i);
    m_fileName = fileName;
}

const TLxField *TLxFields::FN(const QString &name, const QString &prefix) const
{
    // Example: prefix "S_" and name "fio" look up "S_FIO". Gives null when there is no such field.
    const int index = m_index.value(upper(prefix + name), -1);
    return index < 0 ? nullptr : m_fields[index].get();
}

// Same lookup as FN, but an unknown name throws instead of giving null.
const TLxField &TLxFields::FBN(const QString &name, const QString &prefix) const
{
    if (const TLxField *field = FN(name, prefix))
        return *field;
    throw LxError(LxTr("Поле \"%1\" не найдено в репозитории полей").arg(prefix + name));
}

// Names come in file order; the domain comparison ignores case.
QStringList TLxFields::GetFieldsByDomain(const QString &domain) const
{
    QStringList names;
    for (const auto &field : m_fields)
        if (field->GetDomain().compare(domain, Qt::CaseInsensitive) == 0)
            names << field->GetName();
    return names;
}

bool TLxFields::HasFieldSet(const QString &setName) const
{
    for (const auto &set : m_sets)
        if (set->name.compare(setName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first set whose name matches, ignoring case, is used.
const TLxFields::FieldSet &TLxFields::fieldSet(const QString &setName) const
{
    for (const auto &set : m_sets)
        if (set->name.compare(setName, Qt::CaseInsensitive) == 0)
            return *set;
    throw LxError(LxTr("Набор полей \"%1\" не найден в файле \"%2\"").arg(setName, m_fileName));
}

QStringList TLxFields::FieldSetFields(const QString &setName) const
{
    QStringList names;
    for (const Select &select : fieldSet(setName).selects)
        names << select.field->GetName();
    return names;
}

// Gives the first select of the set whose field has this name, ignoring case, or null when there
// is none.
const TLxFields::Select *TLxFields::findSelect(const FieldSet &set, const QString &fieldName) const
{
    const QString wanted = upper(fieldName);
    for (const Select &select : set.selects)
        if (upper(select.field->GetName()) == wanted)
            return &select;
    return nullptr;
}

// Example: alias S, key STUDENTID, Origin C, KeyField K, Table T. A plain field gives "S.C", or
// "null" without an Origin. A history field outside history mode also gives "S.C". In history mode
// it gives coalesce of the latest T.K row dated no later than :CurDate and S.C. A history field
// without an Origin gives only the subquery, undated outside history mode.
QString TLxFields::keyExpression(const FieldSet &set, const TLxField &field, bool history) const
{
    const QString current = field.GetFieldOrigin().isEmpty()
                                    ? QString()
                                    : set.alias + QLatin1Char('.') + field.GetFieldOrigin();
    if (!field.GetIsHistory() || (!history && !current.isEmpty()))
        return current.isEmpty() ? QStringLiteral("null") : current;
    // The latest history row, in history mode the latest not after :CurDate. A field
    // without a column of its own has nothing to fall back to.
    const QString latest
            = QStringLiteral("(select first 1 H.%1 from %2 H where H.STUDENTID = %3.%4%5 "
                             "order by H.BEGINDATE desc)")
                      .arg(field.GetKeyFieldName(),
                           field.GetHistoryTable(),
                           set.alias,
                           set.key,
                           history ? QStringLiteral(" and H.BEGINDATE <= :CurDate") : QString());
    if (current.isEmpty())
        return latest;
    return QStringLiteral("coalesce(%1, %2)").arg(latest, current);
}

// In history mode a lookup keyed by a value at the date becomes a subquery of the select list.
// Joined, it would be looked up for every student before the rows are sorted; in the select list
// only the rows fetched look it up (and the rows sorted by it).
bool TLxFields::deferredLookup(const Select &select, bool history) const
{
    // Only a history field in history mode, whose join uses {KEY} and reads a single alias,
    // qualifies.
    return history && select.field->GetIsHistory() && select.join.contains(keyMacro)
           && lookupJoin(select.join, select.expr).has_value();
}

// Example: expr "X.NAME" with join "left join T X on X.ID = {KEY}" becomes "(select X.NAME from T
// X where X.ID = <key>)", where <key> is the dated key expression.
QString TLxFields::expression(const FieldSet &set, const Select &select, bool history) const
{
    const QString key = keyExpression(set, *select.field, history);
    QString text = select.expr;
    text.replace(keyMacro, key);
    if (!deferredLookup(select, history))
        return text;
    const LookupJoin lookup = *lookupJoin(select.join, select.expr);
    QString condition = lookup.condition;
    return QStringLiteral("(select %1 from %2 %3 where %4)")
            .arg(text, lookup.table, lookup.alias, condition.replace(keyMacro, key));
}

QString TLxFields::join(const FieldSet &set, const Select &select, bool history) const
{
    // A deferred lookup adds no join, because its lookup now sits in the select list.
    if (deferredLookup(select, history))
        return {};
    QString text = select.join;
    return text.replace(keyMacro, keyExpression(set, *select.field, history));
}

// The fields are a comma-separated list. Unknown names are logged and left out, and repeated names
// appear once, where they are first listed. A negative maxRecords means no limit, while 0 gives
// "first 0".
QString TLxFields::GenerateSQL(const QString &fields,
                               const QString &setName,
                               bool withKey,
                               int maxRecords,
                               bool history) const
{
    const FieldSet &set = fieldSet(setName);
    std::vector<const Select *> selects;
    for (const QString &part : fields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const Select *select = findSelect(set, name);
        if (!select) {
            Log(QStringLiteral("Field %1 is not in the field set %2; left out").arg(name, setName),
                elWarning);
            continue;
        }
        if (std::find(selects.begin(), selects.end(), select) == selects.end())
            selects.push_back(select);
    }

    QStringList columns;
    const Select *keySelect = findSelect(set, set.key);
    const bool keyListed
            = keySelect && std::find(selects.begin(), selects.end(), keySelect) != selects.end();
    // The key column is added when asked for and not already listed, and also whenever no field
    // remains, so the statement always has at least one column.
    if ((withKey && !keyListed) || selects.empty())
        columns << QStringLiteral("%1.%2 as %2").arg(set.alias, set.key);
    QStringList joins;
    for (const Select *select : selects) {
        columns << QStringLiteral("%1 as %2")
                           .arg(expression(set, *select, history), select->field->GetName());
        const QString joinText = join(set, *select, history);
        // Joins are compared by their exact text, so fields that use the same lookup share one
        // join.
        if (!joinText.isEmpty() && !joins.contains(joinText))
            joins << joinText;
    }

    QString sql = QStringLiteral("select ");
    if (maxRecords >= 0)
        sql += QStringLiteral("first %1 ").arg(maxRecords);
    sql += columns.join(QStringLiteral(",\r\n  "));
    sql += QStringLiteral("\r\nfrom %1 %2").arg(set.table, set.alias);
    for (const QString &joinText : joins)
        sql += QStringLiteral("\r\n  ") + joinText;
    return sql;
}

// Gives the expression that GenerateSQL puts before "as" for this field. Unlike GenerateSQL, a
// field missing from the set throws.
QString
TLxFields::GetAliasForField(const QString &fieldName, bool history, const QString &setName) const
{
    const FieldSet &set = fieldSet(setName);
    const Select *select = findSelect(set, fieldName);
    if (!select)
        throw LxError(LxTr("Поле \"%1\" не входит в набор полей \"%2\"").arg(fieldName, setName));
    return expression(set, *select, history);
}
