/*
 * Gives scripts an MSXML-style XML document model backed by QDom. Each script value for a node is
 * a NodeObject that holds a QDomNode handle, and each node list is a ListObject that holds a copy
 * of the handles. Both resolve members by name, ignoring case, in get, set and invoke, and get
 * falls through to invoke, so a member without arguments can be read as a property or called.
 * selectNodes and selectSingleNode run the small path language that parsePath reads and select
 * evaluates. CreateOleObject hands out a new empty document, and XmlNodeValue and XmlNodeOf
 * convert between handles and script values for the host.
 */
#include "scriptxmldom.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/windows1251xml.h>
#include <velmscript/dynamicobject.h>
#include <velmscript/engine.h>

#include <QDomDocument>
#include <QRegularExpression>
#include <QTextStream>

namespace scriptdb {

namespace {

using script::Value;

// Member names match regardless of case, so "documentElement" and "DOCUMENTELEMENT" reach the same
// member.
bool is(QStringView name, const char *member)
{
    return name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0;
}

// Raises for every name that no branch of get, set or invoke accepts, so a misspelt member fails
// in the script instead of yielding an empty value.
[[noreturn]] void unknownMember(QStringView name)
{
    throw LxError(FormatText(LxTr("У узла XML нет члена \"%s\""), {name.toString()}));
}

// Declared ahead because NodeObject returns lists before ListObject is defined.
Value listValue(const QList<QDomNode> &nodes);

// One step of a path: a name (or "*"), optionally with [@attr='value'].
struct Step
{
    QString name;
    // Empty when the step has no [@attr='value'] test; value is then not looked at.
    QString attribute;
    QString value;
    bool descendant = false; // "//name"
};

// Splits on "/" into steps. Example: "//item[@id='2']" gives one step with name "item", attribute
// "id", value "2" and descendant set. "a//b" splits into "a", "" and "b", and the empty part marks
// "b" as a descendant step. A single leading "/" also leaves an empty first part, so the step
// after it becomes a descendant step.
QList<Step> parsePath(const QString &path)
{
    // A name without brackets, then an optional [@attr = 'value'] in single or double quotes. The
    // value cannot contain a quote, and any other predicate, such as [1], fails to match and
    // raises.
    static const QRegularExpression stepRe(
            QStringLiteral(R"(^([^\[\]]+)(?:\[@([^=\]]+)\s*=\s*['"]([^'"]*)['"]\])?$)"));
    QList<Step> steps;
    QString rest = path.trimmed();
    bool descendant = false;
    if (rest.startsWith(QLatin1String("//"))) {
        descendant = true;
        rest = rest.mid(2);
    }
    for (const QString &part : rest.split(u'/')) {
        if (part.isEmpty()) {
            descendant = true;
            continue;
        }
        const QRegularExpressionMatch m = stepRe.match(part.trimmed());
        if (!m.hasMatch())
            throw LxError(FormatText(LxTr("Путь XML \"%s\" не поддерживается"), {path}));
        // The name and the attribute are trimmed; the value is kept exactly, spaces included.
        steps.append({m.captured(1).trimmed(), m.captured(2).trimmed(), m.captured(3), descendant});
        descendant = false;
    }
    return steps;
}

// Only elements match. Names compare with case, unlike member names. A missing attribute reads as
// an empty string, so [@a=''] also matches elements that have no attribute a.
bool matches(const QDomNode &node, const Step &step)
{
    if (!node.isElement())
        return false;
    if (step.name != u"*" && node.nodeName() != step.name)
        return false;
    if (!step.attribute.isEmpty() && node.toElement().attribute(step.attribute) != step.value)
        return false;
    return true;
}

// Depth-first in document order. The search goes on below a match, so nested matches are all
// collected: with "//b" over <b><b/></b> both b elements are collected, the outer one first.
void collectDescendants(const QDomNode &node, const Step &step, QList<QDomNode> &out)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (matches(child, step))
            out << child;
        collectDescendants(child, step, out);
    }
}

// Evaluates the steps left to right, each over every node the previous step produced, starting
// from the node the member was called on. The result keeps the order in which nodes were found,
// which is why selectSingleNode takes the front.
QList<QDomNode> select(const QDomNode &from, const QString &path)
{
    QList<QDomNode> current{from};
    for (const Step &step : parsePath(path)) {
        QList<QDomNode> next;
        for (const QDomNode &node : std::as_const(current)) {
            // "." keeps the node and ".." moves to its parent. Both forms apply only without an
            // attribute test; with one, they are treated as element names.
            if (step.name == u"." && step.attribute.isEmpty()) {
                next << node;
            } else if (step.name == u".." && step.attribute.isEmpty()) {
                next << node.parentNode();
            } else if (step.descendant) {
                collectDescendants(node, step, next);
            } else {
                for (QDomNode child = node.firstChild(); !child.isNull();
                     child = child.nextSibling())
                    if (matches(child, step))
                        next << child;
            }
        }
        // When a step finds nothing, current becomes empty and every later step has nothing to
        // work on, so the whole path yields an empty list.
        current = next;
    }
    return current;
}

QString xmlOf(const QDomNode &node)
{
    QString text;
    QTextStream stream(&text);
    // An indent of -1 writes the markup without added line breaks or indentation.
    node.save(stream, -1);
    return text;
}

// One script handle on a node. QDomNode copies share the node, so changes made through any handle
// show in the host's document and in every other handle.
class NodeObject : public script::IDynamicObject
{
public:
    explicit NodeObject(const QDomNode &node)
        : node(node)
    {}

    Value get(QStringView name, std::span<const Value> index) override
    {
        if (is(name, "nodeName") || is(name, "baseName") || is(name, "tagName"))
            return Value(node.nodeName());
        if (is(name, "text") || is(name, "nodeValue") || is(name, "value"))
            return Value(node.isElement() || node.isDocument() ? node.toElement().text()
                                                               : node.nodeValue());
        if (is(name, "xml"))
            return Value(xmlOf(node));
        // For the document node itself the owner document is null, so its own root element is
        // taken instead.
        if (is(name, "documentElement"))
            return XmlNodeValue(node.ownerDocument().isNull()
                                        ? node.toDocument().documentElement()
                                        : node.ownerDocument().documentElement());
        if (is(name, "ownerDocument"))
            return XmlNodeValue(node.ownerDocument());
        if (is(name, "parentNode"))
            return XmlNodeValue(node.parentNode());
        if (is(name, "firstChild"))
            return XmlNodeValue(node.firstChild());
        if (is(name, "lastChild"))
            return XmlNodeValue(node.lastChild());
        if (is(name, "nextSibling"))
            return XmlNodeValue(node.nextSibling());
        if (is(name, "previousSibling"))
            return XmlNodeValue(node.previousSibling());
        // The list is built once. Later changes to the child set do not show in it, though changes
        // inside the listed nodes do.
        if (is(name, "childNodes")) {
            QList<QDomNode> children;
            for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
                children << c;
            return listValue(children);
        }
        if (is(name, "attributes")) {
            QList<QDomNode> attributes;
            const QDomNamedNodeMap map = node.attributes();
            for (int i = 0; i < map.count(); ++i)
                attributes << map.item(i);
            return listValue(attributes);
        }
        if (is(name, "hasChildNodes"))
            return Value(node.hasChildNodes());
        // Any other name, and a read with an index, goes to invoke, which handles method-style
        // members or raises.
        return invoke(name, index);
    }

    void set(QStringView name, std::span<const Value>, const Value &v) override
    {
        if (is(name, "text") || is(name, "nodeValue") || is(name, "value")) {
            // Setting an element's text drops all its children, elements included, and leaves a
            // single text node.
            if (node.isElement()) {
                while (node.hasChildNodes())
                    node.removeChild(node.firstChild());
                node.appendChild(node.ownerDocument().createTextNode(v.toString()));
            } else {
                node.setNodeValue(v.toString());
            }
            return;
        }
        unknownMember(name);
    }

    // Every method works on the node, or on the document that owns it. Missing arguments raise,
    // naming the member.
    Value invoke(QStringView name, std::span<const Value> args) override
    {
        const auto arg = [&](size_t i) {
            if (i >= args.size())
                throw LxError(
                        FormatText(LxTr("Не хватает параметров для \"%s\""), {name.toString()}));
            return args[i];
        };
        // For a detached node created by createElement, the owner document is still the one that
        // created it, so further creates land in the same document.
        QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
        // A file that cannot be read or parsed yields false instead of raising. On failure the
        // current content is left untouched, because replaceDocument runs only after a successful
        // load.
        if (is(name, "load")) {
            try {
                QDomDocument loaded;
                Windows1251Xml::load(loaded, arg(0).toString());
                replaceDocument(document, loaded);
                return Value(true);
            } catch (const LxError &) {
                return Value(false);
            }
        }
        // Parses the string into a separate document first, so a parse failure returns false with
        // the current content unchanged.
        if (is(name, "loadXML")) {
            QDomDocument loaded;
            if (!loaded.setContent(arg(0).toString()))
                return Value(false);
            replaceDocument(document, loaded);
            return Value(true);
        }
        if (is(name, "save")) {
            Windows1251Xml::save(document, arg(0).toString());
            return Value();
        }
        // The new node belongs to the document but is not in the tree until appendChild places it.
        if (is(name, "createElement"))
            return XmlNodeValue(document.createElement(arg(0).toString()));
        if (is(name, "createTextNode"))
            return XmlNodeValue(document.createTextNode(arg(0).toString()));
        if (is(name, "appendChild"))
            return XmlNodeValue(node.appendChild(XmlNodeOf(arg(0))));
        if (is(name, "removeChild"))
            return XmlNodeValue(node.removeChild(XmlNodeOf(arg(0))));
        if (is(name, "setAttribute")) {
            node.toElement().setAttribute(arg(0).toString(), arg(1).toString());
            return Value();
        }
        // A missing attribute gives null, not an empty string, so a script can tell "absent" from
        // "".
        if (is(name, "getAttribute")) {
            const QDomElement element = node.toElement();
            const QString attribute = arg(0).toString();
            return element.hasAttribute(attribute) ? Value(element.attribute(attribute))
                                                   : Value::null();
        }
        if (is(name, "removeAttribute")) {
            node.toElement().removeAttribute(arg(0).toString());
            return Value();
        }
        if (is(name, "selectNodes"))
            return listValue(select(node, arg(0).toString()));
        // Null when the path finds nothing; otherwise the first node in the order select produced.
        if (is(name, "selectSingleNode")) {
            const QList<QDomNode> found = select(node, arg(0).toString());
            return found.isEmpty() ? Value::null() : XmlNodeValue(found.front());
        }
        if (is(name, "hasChildNodes"))
            return Value(node.hasChildNodes());
        unknownMember(name);
    }

    // Public so that XmlNodeOf can read the handle from a script value.
    QDomNode node;

private:
    // load and loadXML fill the document the script holds, so nodes it keeps stay its own.
    static void replaceDocument(QDomDocument &document, const QDomDocument &loaded)
    {
        // Every child goes, including any prolog nodes, so the loaded content is not appended to
        // the old.
        while (document.hasChildNodes())
            document.removeChild(document.firstChild());
        for (QDomNode c = loaded.firstChild(); !c.isNull(); c = c.nextSibling())
            document.appendChild(document.importNode(c, true));
    }
};

// A fixed list of node handles, taken when the list was made: childNodes, attributes and
// selectNodes results.
class ListObject : public script::IDynamicObject
{
public:
    explicit ListObject(const QList<QDomNode> &nodes)
        : nodes(nodes)
    {}

    Value get(QStringView name, std::span<const Value> index) override
    {
        if (is(name, "length") || is(name, "Count"))
            return Value(int64_t(nodes.size()));
        return invoke(name, index);
    }
    void set(QStringView name, std::span<const Value>, const Value &) override
    {
        unknownMember(name);
    }
    Value invoke(QStringView name, std::span<const Value> args) override
    {
        // An empty name is the default index, so list[i] and list.item(i) both land here. Indexes
        // start at 0, and one out of range gives null: with 3 nodes, item(3) is nil.
        if ((name.isEmpty() || is(name, "item")) && !args.empty()) {
            const int64_t i = args[0].toInt();
            return i >= 0 && i < nodes.size() ? XmlNodeValue(nodes.at(qsizetype(i)))
                                              : Value::null();
        }
        // Returns the first node whose name equals the argument exactly, with case; meant for
        // attribute lists.
        if (is(name, "getNamedItem") && !args.empty()) {
            for (const QDomNode &n : nodes)
                if (n.nodeName() == args[0].toString())
                    return XmlNodeValue(n);
            return Value::null();
        }
        unknownMember(name);
    }

    QList<QDomNode> nodes;
};

Value listValue(const QList<QDomNode> &nodes)
{
    return Value::dispatch(std::make_shared<ListObject>(nodes));
}

// A document with nothing in it yet: QDomDocument() stays a null node until it gets content.
QDomDocument NewDocument()
{
    // Parsing a placeholder root makes the document non-null. Removing the root again leaves no
    // children, so the script's first appendChild becomes the document element.
    QDomDocument document;
    document.setContent(QStringLiteral("<x/>"));
    document.removeChild(document.documentElement());
    return document;
}

} // namespace

// A null handle becomes the script's null, so missing parents, siblings and children read as nil.
// Each call makes a new wrapper around the same node.
Value XmlNodeValue(const QDomNode &node)
{
    if (node.isNull())
        return Value::null();
    return Value::dispatch(std::make_shared<NodeObject>(node));
}

QDomNode XmlNodeOf(const Value &value)
{
    // Anything that is not a node wrapper, such as a string, a number or a node list, gives a null
    // node.
    if (value.type() != script::VType::Dispatch)
        return {};
    if (auto *object = dynamic_cast<NodeObject *>(value.toDispatch().get()))
        return object->node;
    return {};
}

// The check on the name is case-insensitive. Any name starting with "Msxml2.DOMDocument", whatever
// follows, or exactly "Microsoft.XMLDOM", gets a fresh empty document on each call; any other
// class name raises.
void RegisterXmlDom(script::Engine &engine)
{
    engine.addFunction(
            QStringLiteral("function CreateOleObject(const ClassName: string): Variant"),
            [](script::Args &a) {
                const QString name = a[0].toString();
                if (name.startsWith(QLatin1String("Msxml2.DOMDocument"), Qt::CaseInsensitive)
                    || name.compare(QLatin1String("Microsoft.XMLDOM"), Qt::CaseInsensitive) == 0)
                    return XmlNodeValue(NewDocument());
                throw LxError(FormatText(LxTr("Класс \"%s\" недоступен сценарию"), {name}));
            });
}

} // namespace scriptdb
