/*
 * Keeps a tree of filter conditions for the register, checks it against the field repository,
 * stores it as XML text and turns it into a parameterised SQL where clause. A node is either a
 * condition (field, operator, values) or a group that joins its children with and or or; the
 * constructor makes the root a group. kOps ties each operator to its stored id, caption and number
 * of operands, and OperatorsFor decides which operators a field kind allows. FromText parses with
 * readNode, validates with checkNode and only then replaces the tree. BuildSql walks nodeSql and
 * conditionSql, skips disabled, incomplete or inapplicable conditions, and puts each bound value
 * into params.
 */
#include "registerfilter.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>

#include <QDate>
#include <QDomDocument>

namespace {

const char kRegisterSet[] = "StudentList";
const char kKeyField[] = "STUDENTID";
const char kDateFormat[] = "dd.MM.yyyy";
const char kRootTag[] = "RegisterFilter";
const char kGroupTag[] = "Group";
const char kConditionTag[] = "Condition";

// values is the number of operands the operator takes: 2 for between, 0 for empty, yes and no, 1
// for the rest.
struct OpInfo
{
    TRegisterFilter::Op op;
    const char *id;
    const char *caption;
    int values;
};

// The ids are what ToText writes and OpFromId reads back, so changing one makes stored filters
// fail to load. Captions are only marked here with LxTrNoop; OpCaption translates them.
const OpInfo kOps[] = {
        {TRegisterFilter::Op::Exactly, "exactly", LxTrNoop("точно"), 1},
        {TRegisterFilter::Op::Contains, "contains", LxTrNoop("содержит"), 1},
        {TRegisterFilter::Op::Starts, "starts", LxTrNoop("начинается с"), 1},
        {TRegisterFilter::Op::Equals, "equals", LxTrNoop("равно"), 1},
        {TRegisterFilter::Op::NotEqual, "notequal", LxTrNoop("не равно"), 1},
        {TRegisterFilter::Op::Less, "less", LxTrNoop("меньше"), 1},
        {TRegisterFilter::Op::Greater, "greater", LxTrNoop("больше"), 1},
        {TRegisterFilter::Op::Between, "between", LxTrNoop("между"), 2},
        {TRegisterFilter::Op::On, "on", LxTrNoop("в день"), 1},
        {TRegisterFilter::Op::Before, "before", LxTrNoop("до"), 1},
        {TRegisterFilter::Op::After, "after", LxTrNoop("после"), 1},
        {TRegisterFilter::Op::Empty, "empty", LxTrNoop("пусто"), 0},
        {TRegisterFilter::Op::Yes, "yes", LxTrNoop("да"), 0},
        {TRegisterFilter::Op::No, "no", LxTrNoop("нет"), 0},
};

// An operator missing from kOps gets the first entry's data.
const OpInfo &info(TRegisterFilter::Op op)
{
    for (const OpInfo &item : kOps)
        if (item.op == op)
            return item;
    return kOps[0];
}

// A condition is complete when each operand it needs is present and not blank; values beyond that
// count are ignored. For example, between with V1 "1" and V2 " " is incomplete.
bool complete(const TRegisterFilter::Node &node)
{
    const int needed = TRegisterFilter::ValueCount(node.op);
    if (node.values.size() < needed)
        return false;
    for (int index = 0; index < needed; ++index)
        if (node.values.at(index).trimmed().isEmpty())
            return false;
    return true;
}

// The value a condition binds, or an LxError naming the field and the value.
QVariant boundValue(const TLxField &field, const QString &text)
{
    const auto bad = [&] {
        return LxError(LxTr("Неверное значение \"%1\" в условии по полю \"%2\".")
                               .arg(text, field.GetGridCaption()));
    };
    switch (TRegisterFilter::KindOf(field)) {
    case TRegisterFilter::FieldKind::Date: {
        const QDate date = QDate::fromString(text.trimmed(), QLatin1String(kDateFormat));
        if (!date.isValid())
            throw bad();
        return date;
    }
    case TRegisterFilter::FieldKind::List: {
        QStringList items, values;
        field.FillComboItems(items, values);
        if (!values.contains(text))
            throw bad();
        return text;
    }
    default:
        return text;
    }
}

// Field names match without regard to case.
bool containsField(const QStringList &fields, const QString &name)
{
    return fields.contains(name, Qt::CaseInsensitive);
}

// Groups are only descended into. A condition fails for an unknown or unfilterable field, for an
// operator its kind does not allow, or for a value boundValue rejects. Missing or blank values are
// skipped, so a half-filled condition still loads.
void checkNode(const TRegisterFilter::Node &node, const QString &source)
{
    if (node.group) {
        for (const TRegisterFilter::Node &child : node.children)
            checkNode(child, source);
        return;
    }
    const auto fail = [&](const QString &what) {
        return LxError(LxTr("Фильтр \"%1\" не может быть загружен: %2").arg(source, what));
    };
    const TLxField *field = FieldsRep().FN(node.field);
    if (!field || !TRegisterFilter::Filterable(node.field))
        throw fail(LxTr("неизвестное поле \"%1\".").arg(node.field));
    if (!TRegisterFilter::OperatorsFor(TRegisterFilter::KindOf(*field)).contains(node.op))
        throw fail(LxTr("условие \"%1\" неприменимо к полю \"%2\".")
                           .arg(TRegisterFilter::OpCaption(node.op), field->GetGridCaption()));
    for (int index = 0; index < TRegisterFilter::ValueCount(node.op); ++index) {
        if (index >= node.values.size() || node.values.at(index).trimmed().isEmpty())
            continue;
        try {
            boundValue(*field, node.values.at(index));
        } catch (const LxError &error) {
            throw fail(error.message());
        }
    }
}

// Writes the node's children, not the node itself, so ToText sets the root's own attributes.
// Values become V1, V2 and so on in order; On and Or are written as 1 or 0.
void writeNode(QDomDocument &doc, QDomElement &parent, const TRegisterFilter::Node &node)
{
    for (const TRegisterFilter::Node &child : node.children) {
        QDomElement element
                = doc.createElement(QLatin1String(child.group ? kGroupTag : kConditionTag));
        element.setAttribute(QStringLiteral("On"), child.enabled ? 1 : 0);
        if (child.group) {
            element.setAttribute(QStringLiteral("Or"), child.orGroup ? 1 : 0);
            writeNode(doc, element, child);
        } else {
            element.setAttribute(QStringLiteral("Field"), child.field);
            element.setAttribute(QStringLiteral("Op"), TRegisterFilter::OpId(child.op));
            for (int index = 0; index < child.values.size(); ++index)
                element.setAttribute(QStringLiteral("V%1").arg(index + 1), child.values.at(index));
        }
        parent.appendChild(element);
    }
}

// A missing On means enabled, and Or counts only when it is exactly "1". Values are read from V1
// upward until the first missing number, so V1 and V3 without V2 give one value. Any tag other
// than Group or Condition, or an unknown Op id, raises.
void readNode(const QDomElement &element, TRegisterFilter::Node &node, const QString &source)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        TRegisterFilter::Node item;
        item.enabled = child.attribute(QStringLiteral("On"), QStringLiteral("1")) != u"0";
        if (child.tagName() == QLatin1String(kGroupTag)) {
            item.group = true;
            item.orGroup = child.attribute(QStringLiteral("Or")) == u"1";
            readNode(child, item, source);
        } else if (child.tagName() == QLatin1String(kConditionTag)) {
            item.field = child.attribute(QStringLiteral("Field")).trimmed();
            const QString op = child.attribute(QStringLiteral("Op"));
            if (!TRegisterFilter::OpFromId(op, item.op))
                throw LxError(LxTr("Фильтр \"%1\" не может быть загружен: неизвестное условие "
                                   "\"%2\" по полю \"%3\".")
                                      .arg(source, op, item.field));
            for (int index = 1; child.hasAttribute(QStringLiteral("V%1").arg(index)); ++index)
                item.values << child.attribute(QStringLiteral("V%1").arg(index));
        } else {
            throw LxError(LxTr("Фильтр \"%1\" не может быть загружен: неизвестный элемент "
                               "\"%2\".")
                                  .arg(source, child.tagName()));
        }
        node.children.push_back(std::move(item));
    }
}

// Disabled conditions are counted too; an empty group counts 0.
int countConditions(const TRegisterFilter::Node &node)
{
    if (!node.group)
        return 1;
    int count = 0;
    for (const TRegisterFilter::Node &child : node.children)
        count += countConditions(child);
    return count;
}

// Without anyCondition, a disabled node and everything under a disabled group are skipped. Names
// are upper-cased and each is listed once.
void collectFields(const TRegisterFilter::Node &node, bool anyCondition, QStringList &fields)
{
    if (!anyCondition && !node.enabled)
        return;
    if (!node.group) {
        if (!fields.contains(node.field.toUpper()))
            fields << node.field.toUpper();
        return;
    }
    for (const TRegisterFilter::Node &child : node.children)
        collectFields(child, anyCondition, fields);
}

// Removes matching conditions at every depth but keeps the groups, even those left empty; an empty
// group later adds nothing to the SQL.
void deleteField(TRegisterFilter::Node &node, const QString &field)
{
    std::erase_if(node.children, [&](const TRegisterFilter::Node &child) {
        return !child.group && child.field.compare(field, Qt::CaseInsensitive) == 0;
    });
    for (TRegisterFilter::Node &child : node.children)
        if (child.group)
            deleteField(child, field);
}

} // namespace

TRegisterFilter::TRegisterFilter()
{
    m_root.group = true;
}

// The condition is appended to the root without any check; the result is a reference into the
// root's children.
TRegisterFilter::Node &
TRegisterFilter::AddCondition(const QString &field, Op op, const QStringList &values)
{
    Node node;
    node.field = field;
    node.op = op;
    node.values = values;
    m_root.children.push_back(std::move(node));
    return m_root.children.back();
}

int TRegisterFilter::ConditionCount() const
{
    return countConditions(m_root);
}

// The name is upper-cased to match the names ConditionFields gathers.
bool TRegisterFilter::HasCondition(const QString &field, bool anyCondition) const
{
    return ConditionFields(anyCondition).contains(field.toUpper());
}

QStringList TRegisterFilter::ConditionFields(bool anyCondition) const
{
    QStringList fields;
    for (const Node &child : m_root.children)
        collectFields(child, anyCondition, fields);
    return fields;
}

void TRegisterFilter::DeleteFieldConditions(const QString &field)
{
    deleteField(m_root, field);
}

// The Filtered state is kept; only the conditions and the root's or-flag are reset.
void TRegisterFilter::Clear()
{
    m_root.children.clear();
    m_root.orGroup = false;
}

TRegisterFilter::FieldKind TRegisterFilter::KindOf(const TLxField &field)
{
    // Only the low seven bits of the control type choose the kind. An unlisted control type gives
    // None, which makes the field unfilterable.
    switch (field.GetControlType() & 0x7f) {
    case ctString:
    case ctMemo:
        // A code shown through a lookup statement is still typed as text.
        return FieldKind::Text;
    case ctList:
        return FieldKind::List;
    case ctCheckBox:
        return FieldKind::Boolean;
    case ctLookup:
        return FieldKind::Lookup;
    case ctDate:
        return FieldKind::Date;
    default:
        return FieldKind::None;
    }
}

// None allows no operator, so checkNode rejects every condition on such a field.
QList<TRegisterFilter::Op> TRegisterFilter::OperatorsFor(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return {Op::Exactly, Op::Contains, Op::Starts, Op::NotEqual, Op::Empty};
    case FieldKind::List:
        return {Op::Equals, Op::NotEqual, Op::Less, Op::Greater, Op::Between, Op::Empty};
    case FieldKind::Lookup:
        return {Op::Equals, Op::NotEqual, Op::Contains, Op::Empty};
    case FieldKind::Date:
        return {Op::On, Op::Before, Op::After, Op::Between, Op::Empty};
    case FieldKind::Boolean:
        return {Op::Yes, Op::No};
    case FieldKind::None:
        break;
    }
    return {};
}

QString TRegisterFilter::OpId(Op op)
{
    return QLatin1String(info(op).id);
}

// The stored id must match exactly, including case. op is left unchanged when false is returned.
bool TRegisterFilter::OpFromId(const QString &id, Op &op)
{
    for (const OpInfo &item : kOps)
        if (id == QLatin1String(item.id)) {
            op = item.op;
            return true;
        }
    return false;
}

QString TRegisterFilter::OpCaption(Op op)
{
    return LxTr(info(op).caption);
}

int TRegisterFilter::ValueCount(Op op)
{
    return info(op).values;
}

// A field qualifies only when it is not the key field, has a definition of a known kind, is not
// marked Hidden="1", and belongs to the StudentList field set.
bool TRegisterFilter::Filterable(const QString &field)
{
    if (field.compare(QLatin1String(kKeyField), Qt::CaseInsensitive) == 0)
        return false;
    const TLxField *definition = FieldsRep().FN(field);
    if (!definition || KindOf(*definition) == FieldKind::None)
        return false;
    if (definition->GetAttribute(QStringLiteral("Hidden")) == u"1")
        return false;
    return containsField(FieldsRep().FieldSetFields(QLatin1String(kRegisterSet)), field);
}

TRegisterFilter::Sql TRegisterFilter::BuildSql(const QStringList &registerFields,
                                               bool history) const
{
    Sql sql;
    sql.where = nodeSql(m_root, registerFields, history, sql.params);
    return sql;
}

// A disabled node, or a group whose children all give nothing, returns empty text and is dropped
// by its parent. A single remaining part is returned bare; several are joined and parenthesised.
// For example, an and-group of A, a disabled B and C gives "(A and C)".
QString TRegisterFilter::nodeSql(const Node &node,
                                 const QStringList &registerFields,
                                 bool history,
                                 QVariantHash &params) const
{
    if (!node.enabled)
        return {};
    if (!node.group)
        return conditionSql(node, registerFields, history, params);
    QStringList parts;
    for (const Node &child : node.children) {
        const QString part = nodeSql(child, registerFields, history, params);
        if (!part.isEmpty())
            parts << part;
    }
    if (parts.isEmpty())
        return {};
    if (parts.size() == 1)
        return parts.first();
    return QStringLiteral("(")
           + parts.join(node.orGroup ? QStringLiteral(" or ") : QStringLiteral(" and "))
           + QStringLiteral(")");
}

QString TRegisterFilter::conditionSql(const Node &node,
                                      const QStringList &registerFields,
                                      bool history,
                                      QVariantHash &params) const
{
    // Fields the register does not select, and conditions still waiting for a value, are left
    // out; a field that is not filterable never reaches the text.
    if (!containsField(registerFields, node.field) || !Filterable(node.field) || !complete(node))
        return {};
    // FN cannot give null here, since Filterable already required a definition.
    const TLxField &field = *FieldsRep().FN(node.field);
    if (!OperatorsFor(KindOf(field)).contains(node.op))
        return {};
    const QString x
            = FieldsRep().GetAliasForField(field.GetName(), history, QLatin1String(kRegisterSet));
    // Each name follows the size of params, so values are numbered FLT1, FLT2 and so on across the
    // whole tree, in the order conditions are reached. boundValue may raise for a bad value.
    const auto param = [&](int index) {
        const QString name = QStringLiteral("FLT%1").arg(params.size() + 1);
        params.insert(name, boundValue(field, node.values.at(index)));
        return QStringLiteral(":") + name;
    };
    // Only text fields compare case-insensitively for not-equal and also treat '' as empty.
    const bool text = KindOf(field) == FieldKind::Text;
    switch (node.op) {
    case Op::Exactly:
        return QStringLiteral("(upper(%1) = upper(%2))").arg(x, param(0));
    case Op::Contains:
        return QStringLiteral("(%1 containing %2)").arg(x, param(0));
    case Op::Starts:
        return QStringLiteral("(upper(%1) starting with upper(%2))").arg(x, param(0));
    case Op::Equals:
    case Op::On:
        return QStringLiteral("(%1 = %2)").arg(x, param(0));
    case Op::NotEqual:
        return text ? QStringLiteral("(upper(%1) <> upper(%2))").arg(x, param(0))
                    : QStringLiteral("(%1 <> %2)").arg(x, param(0));
    case Op::Less:
    case Op::Before:
        return QStringLiteral("(%1 < %2)").arg(x, param(0));
    case Op::Greater:
    case Op::After:
        return QStringLiteral("(%1 > %2)").arg(x, param(0));
    case Op::Between: {
        // The low operand is bound in its own statement, so it gets the lower number whatever
        // order the arg arguments are evaluated in. With params still empty this gives "(X between
        // :FLT1 and :FLT2)".
        const QString low = param(0);
        return QStringLiteral("(%1 between %2 and %3)").arg(x, low, param(1));
    }
    case Op::Empty:
        return text ? QStringLiteral("(%1 is null or %1 = '')").arg(x)
                    : QStringLiteral("(%1 is null)").arg(x);
    case Op::Yes:
        return QStringLiteral("(%1 = 1)").arg(x);
    case Op::No:
        // coalesce makes a null value count as no.
        return QStringLiteral("(coalesce(%1, 0) = 0)").arg(x);
    }
    return {};
}

void TRegisterFilter::Check(const QString &source) const
{
    checkNode(m_root, source);
}

QString TRegisterFilter::ToText() const
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QLatin1String(kRootTag));
    root.setAttribute(QStringLiteral("Version"), 1);
    root.setAttribute(QStringLiteral("Filtered"), m_filtered ? 1 : 0);
    root.setAttribute(QStringLiteral("Or"), m_root.orGroup ? 1 : 0);
    doc.appendChild(root);
    writeNode(doc, root, m_root);
    // Attribute values carry line breaks as character references, so the text is one line.
    return doc.toString(-1).trimmed();
}

// Only checks that the trimmed text starts with the root tag; FromText does the real validation.
bool TRegisterFilter::IsStoredForm(const QString &text)
{
    return text.trimmed().startsWith(QLatin1String("<") + QLatin1String(kRootTag));
}

// The tree is built and checked in a local node and moved in only after checkNode passes, so a
// failed load leaves the current conditions and Filtered state as they were. Version must be
// exactly "1".
void TRegisterFilter::FromText(const QString &text, const QString &source)
{
    QDomDocument doc;
    const auto parsed = doc.setContent(text.trimmed());
    const QDomElement root = doc.documentElement();
    if (!parsed || root.tagName() != QLatin1String(kRootTag)
        || root.attribute(QStringLiteral("Version")) != u"1")
        throw LxError(LxTr("Фильтр \"%1\" не может быть загружен: текст не является "
                           "сохранённым фильтром.")
                              .arg(source));
    Node loaded;
    loaded.group = true;
    loaded.orGroup = root.attribute(QStringLiteral("Or")) == u"1";
    readNode(root, loaded, source);
    checkNode(loaded, source);
    m_root = std::move(loaded);
    m_filtered = root.attribute(QStringLiteral("Filtered")) == u"1";
}
