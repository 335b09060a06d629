/*
 * Reads an order template's XML into the TRzTemplate fields: dialog parameters, named queries,
 * computed assignments and one RTF body. LoadFromFile opens the file and hands its bytes and
 * folder to LoadFromText. LoadFromText resets the object, checks the root element and walks the
 * root's child elements in document order. It validates each kind of element and raises LxError at
 * the first problem, prefixed with the file and line from Where. Parameter names and lookup key
 * names share one case-insensitive set, while a query name is checked against the queries already
 * read, through Query.
 */
#include "rztemplate.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Anchored at both ends, so the whole name must be a Latin letter or underscore followed by
// letters, digits or underscores: A_1 passes and 1A fails.
const QRegularExpression &identifier()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// Matches the Type text case-insensitively against the table. With no match, *ok becomes false and
// Text is returned only as a filler value, which the caller rejects.
RzParamType typeOf(const QString &text, bool *ok)
{
    static const QList<std::pair<QString, RzParamType>> types{
            {QStringLiteral("text"), RzParamType::Text},
            {QStringLiteral("number"), RzParamType::Number},
            {QStringLiteral("date"), RzParamType::Date},
            {QStringLiteral("boolean"), RzParamType::Boolean},
            {QStringLiteral("list"), RzParamType::List},
            {QStringLiteral("lookup"), RzParamType::Lookup},
            {QStringLiteral("students"), RzParamType::Students},
    };
    *ok = true;
    for (const auto &[name, type] : types)
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return type;
    *ok = false;
    return RzParamType::Text;
}

// An attribute counts as set only when, trimmed and lower-cased, it is 1, true or yes; a missing
// attribute or any other text is false.
bool flag(const QDomElement &e, const QString &name)
{
    const QString v = e.attribute(name).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

} // namespace

// A positive line gives file:line, for example enrol.rzt:3; a line of 0 or less gives the file
// name alone.
QString TRzTemplate::Where(int line) const
{
    return line > 0 ? QStringLiteral("%1:%2").arg(FileName).arg(line) : FileName;
}

void TRzTemplate::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(
                LxTr("Шаблон приказа %1 не открывается: %2").arg(fileName, file.errorString()));
    // The file's own folder is passed as dir, so a Body File attribute is looked for next to the
    // template.
    LoadFromText(file.readAll(), fileName, QFileInfo(fileName).absolutePath());
}

void TRzTemplate::LoadFromText(const QByteArray &xml, const QString &fileName, const QString &dir)
{
    *this = TRzTemplate();
    FileName = fileName;
    QDomDocument doc;
    QString message;
    int line = 0;
    // A syntax error reports the parser's line, which counts from the start of the file like the
    // element lines below.
    if (!doc.setContent(xml, &message, &line))
        throw LxError(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(message));
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Template"))
        throw LxError(LxTr("%1: корневой элемент шаблона должен называться Template")
                              .arg(Where(root.lineNumber())));
    Caption = root.attribute(QStringLiteral("Caption"));

    // fail always throws, so code after a call to it runs only when the check passed.
    const auto fail = [this](const QDomElement &e, const QString &what) {
        throw LxError(QStringLiteral("%1: %2").arg(Where(e.lineNumber()), what));
    };
    const auto checkedName = [&](const QDomElement &e) {
        const QString name = e.attribute(QStringLiteral("Name")).trimmed();
        if (!identifier().match(name).hasMatch())
            fail(e, LxTr("неверное имя \"%1\"").arg(name));
        return name;
    };
    QStringList names;
    // Holds every parameter name and lookup key name read so far; a later clash with any of them,
    // in any letter case, is an error.
    const auto unique = [&](const QDomElement &e, const QString &name) {
        if (names.contains(name, Qt::CaseInsensitive))
            fail(e, LxTr("имя \"%1\" уже есть").arg(name));
        names << name;
    };

    bool bodySeen = false;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Param")) {
            RzParam p;
            p.line = e.lineNumber();
            p.name = checkedName(e);
            unique(e, p.name);
            // Shown in the parameters dialog: the shipped templates' captions are msgids.
            p.caption = LxTr(e.attribute(QStringLiteral("Caption"), p.name));
            bool ok = false;
            // A missing Type defaults to text, but a Type attribute that is present and empty
            // matches nothing and fails.
            p.type = typeOf(e.attribute(QStringLiteral("Type"), QStringLiteral("text")), &ok);
            if (!ok)
                fail(e, LxTr("неизвестный тип \"%1\"").arg(e.attribute(QStringLiteral("Type"))));
            p.defaultExpr = e.attribute(QStringLiteral("Default"));
            // Only the word Order, in any case, makes the answer order-level; a missing or
            // different Scope leaves it in the section alone.
            p.orderScope = e.attribute(QStringLiteral("Scope"))
                                   .compare(QLatin1String("Order"), Qt::CaseInsensitive)
                           == 0;
            p.required = flag(e, QStringLiteral("Required"));
            if (p.type == RzParamType::List) {
                // Only direct Item children are read, in order, with their text untrimmed.
                for (QDomElement i = e.firstChildElement(QStringLiteral("Item")); !i.isNull();
                     i = i.nextSiblingElement(QStringLiteral("Item")))
                    p.items << i.text();
                if (p.items.isEmpty())
                    fail(e, LxTr("список \"%1\" без элементов Item").arg(p.name));
            }
            if (p.type == RzParamType::Lookup) {
                p.sql = e.attribute(QStringLiteral("SQL"));
                // Column names are stored upper-cased, matching the upper-case field names of
                // query rows.
                p.keyColumn = e.attribute(QStringLiteral("KeyColumn")).trimmed().toUpper();
                p.textColumn = e.attribute(QStringLiteral("TextColumn")).trimmed().toUpper();
                // TextColumn may stay empty; only a non-blank SQL and a KeyColumn that is an
                // identifier are required.
                if (p.sql.trimmed().isEmpty() || !identifier().match(p.keyColumn).hasMatch())
                    fail(e,
                         LxTr("справочник \"%1\" требует атрибутов SQL и KeyColumn").arg(p.name));
                // The key name, for example Department_DEPARTMENTID, joins the name set, so no
                // other parameter may take it.
                unique(e, p.KeyName());
            }
            if (p.type == RzParamType::Students) {
                // A students parameter must be called StudentsID in some letter case, and its name
                // is then set to exactly that spelling.
                if (p.name.compare(QLatin1String("StudentsID"), Qt::CaseInsensitive) != 0)
                    fail(e, LxTr("студенты раздела хранятся в параметре StudentsID"));
                p.name = QStringLiteral("StudentsID");
                p.condition = e.attribute(QStringLiteral("Condition")).trimmed();
            }
            Params << p;
        } else if (tag == QLatin1String("Query")) {
            RzQuery q;
            q.line = e.lineNumber();
            q.name = checkedName(e);
            q.sql = e.attribute(QStringLiteral("SQL"));
            // The SQL attribute wins; without it, the element's text is the query.
            if (q.sql.isEmpty())
                q.sql = e.text();
            if (q.sql.trimmed().isEmpty())
                fail(e, LxTr("запрос \"%1\" без текста").arg(q.name));
            // Checked against the earlier queries before appending, so for two queries of the same
            // name the second is reported.
            if (Query(q.name))
                fail(e, LxTr("запрос \"%1\" уже есть").arg(q.name));
            Queries << q;
        } else if (tag == QLatin1String("Set")) {
            RzAssignment a;
            a.line = e.lineNumber();
            a.name = checkedName(e);
            a.expr = e.attribute(QStringLiteral("Value"));
            if (a.expr.trimmed().isEmpty())
                fail(e, LxTr("у \"%1\" нет значения Value").arg(a.name));
            a.orderScope = e.attribute(QStringLiteral("Scope"))
                                   .compare(QLatin1String("Order"), Qt::CaseInsensitive)
                           == 0;
            Assignments << a;
        } else if (tag == QLatin1String("Body")) {
            if (bodySeen)
                fail(e, LxTr("второй элемент Body"));
            bodySeen = true;
            const QString file = e.attribute(QStringLiteral("File"));
            if (!file.isEmpty()) {
                // A relative body path is resolved against dir.
                QFile body(QDir(dir).filePath(file));
                if (!body.open(QIODevice::ReadOnly))
                    fail(e,
                         LxTr("текст %1 не открывается: %2")
                                 .arg(body.fileName(), body.errorString()));
                Body = body.readAll();
            } else {
                // Inline RTF is trimmed and kept as Latin-1 bytes.
                Body = e.text().trimmed().toLatin1();
            }
            // Only the start is checked: after leading whitespace the body must begin with {\rtf.
            if (!Body.trimmed().startsWith("{\\rtf"))
                fail(e, LxTr("текст шаблона не в формате RTF"));
        } else {
            fail(e, LxTr("неизвестный элемент <%1>").arg(tag));
        }
    }
    // A template without Body is reported at the root element's line.
    if (!bodySeen)
        throw LxError(
                QStringLiteral("%1: %2").arg(Where(root.lineNumber()), LxTr("нет элемента Body")));
}

// Case-insensitive, and the first match wins. The pointer points into Params, so it stays valid
// only while Params is unchanged and no new load runs.
const RzParam *TRzTemplate::Param(const QString &name) const
{
    for (const RzParam &p : Params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const RzQuery *TRzTemplate::Query(const QString &name) const
{
    for (const RzQuery &q : Queries)
        if (q.name.compare(name, Qt::CaseInsensitive) == 0)
            return &q;
    return nullptr;
}
