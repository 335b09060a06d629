/*
 * Reads an XML report definition into a TXrpReport, checking element and attribute names and
 * cross-references and throwing LxError with the file name and line of the offending element. Load
 * and Parse handle file access and XML syntax, then Loader::load reads the root's page attributes,
 * all inputs, all sources, and finally header, body and footer, so each pass can resolve names
 * declared in earlier ones. Queries are scanned for their :NAME parameters, and texts are checked
 * through XrpPlaces, which layout also uses to split {NAME:format} placeholders.
 */
#include "xrpreport.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxxml.h>
#include <velmfb/sqltext.h>

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Names the placeholders of texts may use besides inputs and fields.
bool isBuiltIn(const QString &name)
{
    // Compared in upper case; XrpPlaces has already upper-cased plain names.
    return name == QLatin1String("PAGE") || name == QLatin1String("PAGES")
           || name == QLatin1String("DATE") || name == QLatin1String("TITLE");
}

// Fills one TXrpReport from a DOM tree; every failed check throws through fail, so Parse either
// returns a fully read report or throws.
class Loader
{
public:
    Loader(TXrpReport &report)
        : m_report(report)
    {}

    // Every message names the report file and the line of the node it concerns.
    [[noreturn]] void fail(const QDomNode &node, const QString &message) const
    {
        throw LxError(LxTr("Отчёт \"%1\", строка %2: %3")
                              .arg(m_report.fileName)
                              .arg(node.lineNumber())
                              .arg(message));
    }

    // Order of passes matters: sources name inputs, and items name inputs and sources, so each is
    // read before what depends on it, whatever their order in the file.
    void load(const QDomElement &root)
    {
        if (root.tagName() != QLatin1String("report"))
            fail(root,
                 LxTr("корневой элемент должен быть <report>, а не <%1>").arg(root.tagName()));
        // Any other root attribute fails the load.
        attributes(root, {"title", "page", "orientation", "margins", "font", "font-size"});
        m_report.title = root.attribute(QStringLiteral("title"));
        readPage(root);
        // Inputs and sources first: the bands refer to them wherever they stand.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() == QLatin1String("inputs"))
                readInputs(e);
        }
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() == QLatin1String("sources"))
                readSources(e);
        }
        // Third pass: header, body and footer take no attributes; inputs and sources were read
        // earlier, and every other child is an error.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("header") || tag == QLatin1String("body")
                || tag == QLatin1String("footer"))
                attributes(e, {});
            // Only the body may hold spaces, page breaks, tables and bands; header and footer are
            // read with body false and accept text only. Each starts with no enclosing bands.
            if (tag == QLatin1String("header"))
                m_report.header = readItems(e, {}, false);
            else if (tag == QLatin1String("body"))
                m_report.body = readItems(e, {}, true);
            else if (tag == QLatin1String("footer"))
                m_report.footer = readItems(e, {}, false);
            else if (tag != QLatin1String("inputs") && tag != QLatin1String("sources"))
                unknown(e);
        }
    }

private:
    [[noreturn]] void unknown(const QDomElement &e) const
    {
        fail(e, LxTr("неизвестный элемент <%1>").arg(e.tagName()));
    }

    // Rejects any attribute of e not in allowed; an empty list means the element takes none. Names
    // compare exactly, so case matters.
    void attributes(const QDomElement &e, std::initializer_list<const char *> allowed) const
    {
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i) {
            const QString name = map.item(i).nodeName();
            bool known = false;
            for (const char *a : allowed)
                known = known || name == QLatin1String(a);
            if (!known)
                fail(e, LxTr("неизвестный атрибут \"%1\" элемента <%2>").arg(name, e.tagName()));
        }
    }

    // Reads a non-negative number, accepting a comma as decimal point; absent or empty gives
    // fallback. Example: "2,5" reads as 2.5, while "-1" or "abc" fail.
    double number(const QDomElement &e, const char *attribute, double fallback) const
    {
        const QString text = e.attribute(QLatin1String(attribute));
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const double value = QString(text).replace(u',', u'.').toDouble(&ok);
        if (!ok || value < 0)
            fail(e,
                 LxTr("атрибут \"%1\" должен быть неотрицательным числом: \"%2\"")
                         .arg(QLatin1String(attribute), text));
        return value;
    }

    // Only true, 1, false and 0 are accepted; absent or empty gives fallback.
    bool flag(const QDomElement &e, const char *attribute, bool fallback) const
    {
        const QString text = e.attribute(QLatin1String(attribute));
        if (text.isEmpty())
            return fallback;
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        fail(e,
             LxTr("атрибут \"%1\" должен быть true или false: \"%2\"")
                     .arg(QLatin1String(attribute), text));
    }

    // left, center or right; absent or empty gives fallback.
    TXrpAlign align(const QDomElement &e, TXrpAlign fallback) const
    {
        const QString text = e.attribute(QStringLiteral("align"));
        if (text.isEmpty())
            return fallback;
        if (text == QLatin1String("left"))
            return TXrpAlign::Left;
        if (text == QLatin1String("center"))
            return TXrpAlign::Center;
        if (text == QLatin1String("right"))
            return TXrpAlign::Right;
        fail(e, LxTr("атрибут \"align\" должен быть left, center или right: \"%1\"").arg(text));
    }

    // Page defaults to A4; any name other than A3, A4 or A5 fails.
    void readPage(const QDomElement &root)
    {
        const QString page = root.attribute(QStringLiteral("page"), QStringLiteral("A4"));
        if (page == QLatin1String("A4"))
            m_report.pageSize = QPageSize(QPageSize::A4);
        else if (page == QLatin1String("A5"))
            m_report.pageSize = QPageSize(QPageSize::A5);
        else if (page == QLatin1String("A3"))
            m_report.pageSize = QPageSize(QPageSize::A3);
        else
            fail(root, LxTr("неизвестный формат страницы \"%1\" (A3, A4, A5)").arg(page));
        // An absent orientation leaves the report's orientation as it is; only portrait or
        // landscape are accepted.
        const QString orientation = root.attribute(QStringLiteral("orientation"));
        if (orientation == QLatin1String("landscape"))
            m_report.orientation = QPageLayout::Landscape;
        else if (!orientation.isEmpty() && orientation != QLatin1String("portrait"))
            fail(root,
                 LxTr("ориентация должна быть portrait или landscape: \"%1\"").arg(orientation));
        // Four millimetre numbers separated by spaces, left top right bottom, e.g. "20 10 10 15".
        const QString margins = root.attribute(QStringLiteral("margins"));
        if (!margins.isEmpty()) {
            const QStringList parts = margins.split(u' ', Qt::SkipEmptyParts);
            QList<double> values;
            for (const QString &part : parts) {
                bool ok = false;
                values << part.toDouble(&ok);
                if (!ok || values.last() < 0)
                    values.clear();
                // A non-number stops the scan with the list emptied, so the count check below
                // fails.
                if (!ok)
                    break;
            }
            if (values.size() != 4)
                fail(root,
                     LxTr("поля страницы: четыре числа в мм (слева сверху справа снизу): \"%1\"")
                             .arg(margins));
            m_report.margins = QMarginsF(values[0], values[1], values[2], values[3]);
        }
        // Family and size keep the report's existing values when absent; the size must be at least
        // 4 points.
        m_report.fontFamily = root.attribute(QStringLiteral("font"), m_report.fontFamily);
        m_report.fontSize = number(root, "font-size", m_report.fontSize);
        if (m_report.fontSize < 4)
            fail(root, LxTr("размер шрифта меньше 4 пунктов"));
    }

    // Reads input elements in order; names are upper-cased, must start like an SQL identifier and
    // must be unique regardless of case.
    void readInputs(const QDomElement &inputs)
    {
        attributes(inputs, {});
        for (QDomElement e = inputs.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() != QLatin1String("input"))
                unknown(e);
            attributes(e, {"name", "type", "caption", "default", "required"});
            TXrpInput input;
            input.name = e.attribute(QStringLiteral("name")).toUpper();
            if (input.name.isEmpty() || !fb::SqlText::isIdentStart(input.name.front()))
                fail(e, LxTr("у входного параметра нет имени или оно не идентификатор"));
            if (m_report.FindInput(input.name))
                fail(e, LxTr("входной параметр %1 объявлен дважды").arg(input.name));
            // The type is required: an empty or unlisted word matches no entry and fails.
            static const QList<std::pair<QString, TXrpInputType>> types{
                    {QStringLiteral("integer"), TXrpInputType::Integer},
                    {QStringLiteral("bigint"), TXrpInputType::BigInt},
                    {QStringLiteral("date"), TXrpInputType::Date},
                    {QStringLiteral("text"), TXrpInputType::Text},
                    {QStringLiteral("file"), TXrpInputType::File},
                    {QStringLiteral("idlist"), TXrpInputType::IdList}};
            const QString type = e.attribute(QStringLiteral("type"));
            bool found = false;
            for (const auto &[text, value] : types) {
                if (text == type) {
                    input.type = value;
                    found = true;
                }
            }
            if (!found)
                fail(e,
                     LxTr("неизвестный тип \"%1\" входного параметра %2 "
                          "(integer, bigint, date, text, file, idlist)")
                             .arg(type, input.name));
            // Caption defaults to the name; inputs are required unless the required attribute says
            // false.
            input.caption = e.attribute(QStringLiteral("caption"), input.name);
            input.defaultValue = e.attribute(QStringLiteral("default"));
            input.required = flag(e, "required", true);
            if (input.defaultValue == QLatin1String("selection")
                && input.type != TXrpInputType::IdList)
                fail(e, LxTr("значение по умолчанию \"selection\" возможно только для idlist"));
            m_report.inputs << input;
        }
    }

    // Reads query and packet children in file order; any other tag fails. Names are upper-cased,
    // required and unique, and PARAMETERS is reserved for the parameters placeholders read.
    void readSources(const QDomElement &sources)
    {
        attributes(sources, {});
        for (QDomElement e = sources.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            TXrpSource source;
            source.line = e.lineNumber();
            source.name = e.attribute(QStringLiteral("name")).toUpper();
            if (source.name.isEmpty())
                fail(e, LxTr("у источника данных нет имени"));
            if (m_report.FindSource(source.name) || source.name == QLatin1String("PARAMETERS"))
                fail(e, LxTr("источник данных %1 объявлен дважды").arg(source.name));
            if (e.tagName() == QLatin1String("query")) {
                attributes(e, {"name", "master"});
                source.sql = e.text().trimmed();
                // FindSource only sees sources appended so far, so a master must be declared
                // before its details in the file.
                source.master = e.attribute(QStringLiteral("master")).toUpper();
                if (source.sql.isEmpty())
                    fail(e, LxTr("запрос %1 пуст").arg(source.name));
                if (!source.master.isEmpty()) {
                    const TXrpSource *master = m_report.FindSource(source.master);
                    if (!master)
                        fail(e,
                             LxTr("главный источник %1 запроса %2 не объявлен выше")
                                     .arg(source.master, source.name));
                }
                // Runs after master is set, since readParams relaxes its check for detail queries.
                readParams(e, source);
            } else if (e.tagName() == QLatin1String("packet")) {
                attributes(e, {"name", "file"});
                // A packet has no SQL; its file attribute must name an input of type file.
                source.fileInput = e.attribute(QStringLiteral("file")).toUpper();
                const TXrpInput *input = m_report.FindInput(source.fileInput);
                if (!input || input->type != TXrpInputType::File)
                    fail(e,
                         LxTr("пакет данных %1: атрибут \"file\" должен называть входной "
                              "параметр типа file, а не \"%2\"")
                                 .arg(source.name, source.fileInput));
            } else {
                unknown(e);
            }
            // Appended only after every check passed.
            m_report.sources << source;
        }
    }

    // Collects the :NAME or ?NAME parameters of the query in first-use order, upper-cased and
    // without duplicates, stepping over whatever fb::SqlText::skipNonCode skips.
    void readParams(const QDomElement &e, TXrpSource &source)
    {
        const QString &sql = source.sql;
        const qsizetype n = sql.size();
        for (qsizetype i = 0; i < n;) {
            const qsizetype skipped = fb::SqlText::skipNonCode(sql, i);
            // The skipped span is not searched for parameters; scanning resumes after it.
            if (skipped != i) {
                i = skipped;
                continue;
            }
            const QChar c = sql[i];
            // A marker starts a parameter only when an identifier start follows, so a lone ':' or
            // '?' is passed over.
            if ((c == u':' || c == u'?') && i + 1 < n && fb::SqlText::isIdentStart(sql[i + 1])) {
                qsizetype end = i + 1;
                while (end < n && fb::SqlText::isIdentChar(sql[end]))
                    ++end;
                const QString name = sql.mid(i + 1, end - i - 1).toUpper();
                // The found input decides the branch: id lists get extra rules, and a name that is
                // no input fails only in queries without a master; in detail queries it is still
                // recorded as a parameter.
                const TXrpInput *input = m_report.FindInput(name);
                if (input && input->type == TXrpInputType::IdList) {
                    // A query may read one id list, though it may use it more than once.
                    if (!source.idList.isEmpty() && source.idList != name)
                        fail(e,
                             LxTr("запрос %1 читает два списка (%2, %3); список на запрос один")
                                     .arg(source.name, source.idList, name));
                    source.idList = name;
                    // A list is a set of rows: it may stand only as "in (:NAME)".
                    qsizetype before = i - 1;
                    // The list must stand directly inside parentheses, whitespace aside: "in (
                    // :IDS )" passes, "= :IDS" fails.
                    while (before >= 0 && sql[before].isSpace())
                        --before;
                    qsizetype after = end;
                    while (after < n && sql[after].isSpace())
                        ++after;
                    if (before < 0 || sql[before] != u'(' || after >= n || sql[after] != u')')
                        fail(e,
                             LxTr("список %1 в запросе %2 можно использовать только как "
                                  "\"in (:%1)\"")
                                     .arg(name, source.name));
                } else if (!input && source.master.isEmpty()) {
                    fail(e,
                         LxTr("запрос %1 использует необъявленный входной параметр :%2")
                                 .arg(source.name, name));
                }
                // Each name is listed once, at its first use.
                if (!source.params.contains(name))
                    source.params << name;
                i = end;
                continue;
            }
            ++i;
        }
    }

    // Whether a band of that source encloses the place (the bands' sources from the outside).
    static bool encloses(const QStringList &bands, const QString &source)
    {
        return bands.contains(source);
    }

    // Checks every placeholder of text: an empty {} fails; SOURCE.FIELD needs PARAMETERS or a
    // declared source, the field itself is not checked; plain names pass when built in or inputs.
    // Any other plain name passes only inside a band, where it may be a field of a band's rows,
    // and fails at top level.
    void checkPlaces(const QDomElement &e, const QString &text, const QStringList &bands) const
    {
        for (const TXrpPlace &place : XrpPlaces(text)) {
            if (place.name.isEmpty())
                fail(e, LxTr("пустое место подстановки {} в тексте \"%1\"").arg(text));
            const qsizetype dot = place.name.indexOf(u'.');
            if (dot >= 0) {
                const QString source = place.name.left(dot).toUpper();
                if (source != QLatin1String("PARAMETERS") && !m_report.FindSource(source))
                    fail(e, LxTr("текст ссылается на необъявленный источник %1").arg(source));
                continue;
            }
            if (isBuiltIn(place.name) || m_report.FindInput(place.name))
                continue;
            if (bands.isEmpty())
                fail(e,
                     LxTr("текст ссылается на необъявленный входной параметр или поле {%1}")
                             .arg(place.name));
        }
    }

    // A detail source may only be used inside a band over its master, where layout finds the
    // master row it is fetched for.
    void checkBound(const QDomElement &e, const TXrpSource &source, const QStringList &bands) const
    {
        if (!source.master.isEmpty() && !encloses(bands, source.master))
            fail(e,
                 LxTr("источник %1 подчинён %2 и должен стоять внутри <band source=\"%2\">")
                         .arg(source.name, source.master));
    }

    // Reads parent's child elements in file order; bands lists the sources of the enclosing bands,
    // outermost first, and body false restricts children to text.
    std::vector<TXrpItem> readItems(const QDomElement &parent, const QStringList &bands, bool body)
    {
        std::vector<TXrpItem> items;
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            TXrpItem item;
            item.line = e.lineNumber();
            const QString tag = e.tagName();
            if (tag == QLatin1String("text")) {
                attributes(e, {"align", "size", "bold", "italic"});
                item.kind = TXrpItem::Text;
                item.text = e.text();
                item.align = align(e, TXrpAlign::Left);
                // Size 0 means the report's default font size.
                item.font.size = number(e, "size", 0);
                item.font.bold = flag(e, "bold", false);
                item.font.italic = flag(e, "italic", false);
                checkPlaces(e, item.text, bands);
            } else if (tag == QLatin1String("space") && body) {
                attributes(e, {"height"});
                item.kind = TXrpItem::Space;
                // Height in millimetres, 5 when absent.
                item.height = number(e, "height", 5);
            } else if (tag == QLatin1String("page-break") && body) {
                attributes(e, {});
                item.kind = TXrpItem::PageBreak;
            } else if (tag == QLatin1String("table") && body) {
                readTable(e, item, bands);
            } else if (tag == QLatin1String("band") && body) {
                attributes(e, {"source", "page-break"});
                item.kind = TXrpItem::Band;
                item.source = e.attribute(QStringLiteral("source")).toUpper();
                const TXrpSource *source = m_report.FindSource(item.source);
                if (!source)
                    fail(e,
                         LxTr("полоса ссылается на необъявленный источник \"%1\"")
                                 .arg(item.source));
                // The band must obey its source's master rule; its children then see its source
                // added to bands.
                checkBound(e, *source, bands);
                item.pageBreak = flag(e, "page-break", false);
                item.items = readItems(e, bands + QStringList{item.source}, true);
            } else {
                unknown(e);
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    // Reads a table's attributes and column children; a table needs at least one column.
    void readTable(const QDomElement &e, TXrpItem &item, const QStringList &bands)
    {
        attributes(
                e,
                {"source", "caption", "sheet", "numbers", "group", "group-text", "repeat-header"});
        item.kind = TXrpItem::Table;
        item.source = e.attribute(QStringLiteral("source")).toUpper();
        const TXrpSource *source = m_report.FindSource(item.source);
        if (!source)
            fail(e, LxTr("таблица ссылается на необъявленный источник \"%1\"").arg(item.source));
        checkBound(e, *source, bands);
        item.caption = e.attribute(QStringLiteral("caption"));
        checkPlaces(e, item.caption, bands);
        item.sheet = e.attribute(QStringLiteral("sheet"));
        checkPlaces(e, item.sheet, bands);
        item.rowNumbers = flag(e, "numbers", false);
        item.group = e.attribute(QStringLiteral("group")).toUpper();
        // Defaults to the group field's own placeholder, e.g. group="city" gives "{CITY}".
        item.groupText = e.attribute(QStringLiteral("group-text"),
                                     item.group.isEmpty() ? QString() : u'{' + item.group + u'}');
        // The header repeats on continued pages unless repeat-header is false.
        item.repeatHeader = flag(e, "repeat-header", true);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() != QLatin1String("column"))
                unknown(c);
            attributes(c, {"field", "caption", "width", "align", "format", "total"});
            TXrpColumn column;
            column.field = c.attribute(QStringLiteral("field")).toUpper();
            if (column.field.isEmpty())
                fail(c, LxTr("у столбца таблицы нет поля (field)"));
            // Caption defaults to the field name, width to 30 mm, with 3 mm the least allowed.
            column.caption = c.attribute(QStringLiteral("caption"), column.field);
            column.width = number(c, "width", 30);
            if (column.width < 3)
                fail(c, LxTr("ширина столбца %1 меньше 3 мм").arg(column.field));
            // Records whether align was written, so layout otherwise picks alignment from the
            // field type.
            column.alignSet = c.hasAttribute(QStringLiteral("align"));
            column.align = align(c, TXrpAlign::Left);
            column.format = c.attribute(QStringLiteral("format"));
            column.total = c.attribute(QStringLiteral("total"));
            if (!column.total.isEmpty() && column.total != QLatin1String("sum")
                && column.total != QLatin1String("count"))
                fail(c,
                     LxTr("итог столбца %1 должен быть sum или count: \"%2\"")
                             .arg(column.field, column.total));
            item.columns << column;
        }
        if (item.columns.isEmpty())
            fail(e, LxTr("у таблицы %1 нет столбцов").arg(item.source));
    }

    TXrpReport &m_report;
};

} // namespace

// Case-insensitive linear search; returns the first match as a pointer into inputs, or null.
const TXrpInput *TXrpReport::FindInput(const QString &name) const
{
    for (const TXrpInput &input : inputs)
        if (input.name.compare(name, Qt::CaseInsensitive) == 0)
            return &input;
    return nullptr;
}

// Case-insensitive linear search; returns the first match as a pointer into sources, or null.
const TXrpSource *TXrpReport::FindSource(const QString &name) const
{
    for (const TXrpSource &source : sources)
        if (source.name.compare(name, Qt::CaseInsensitive) == 0)
            return &source;
    return nullptr;
}

// Checks the path is a regular file no larger than LxXml::MaxSize, then reads it whole and parses;
// each failure throws LxError.
TXrpReport TXrpReport::Load(const QString &fileName)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile())
        throw LxError(LxTr("Файл отчёта \"%1\" не найден").arg(fileName));
    if (file.size() > LxXml::MaxSize)
        throw LxError(LxTr("Файл отчёта \"%1\" слишком велик").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Не удалось прочитать файл отчёта \"%1\": %2")
                              .arg(fileName, file.errorString()));
    return Parse(file.readAll(), fileName);
}

// XML syntax errors are reported with line and column; structural errors come from Loader.
TXrpReport TXrpReport::Parse(const QByteArray &bytes, const QString &fileName)
{
    TXrpReport report;
    report.fileName = fileName;
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!LxXml::setContent(document, bytes, &message, &line, &column))
        throw LxError(LxTr("Отчёт \"%1\", строка %2, позиция %3: %4")
                              .arg(fileName)
                              .arg(line)
                              .arg(column)
                              .arg(message));
    Loader(report).load(document.documentElement());
    return report;
}

// Finds each {…} place left to right, recording its span including braces, its name and the format
// after the first colon. Braces do not nest, and an unclosed '{' ends the scan. Names are
// upper-cased, except that the part after PARAMETERS. keeps its case. Example: "{ amount : # ##0
// }" gives AMOUNT with format "# ##0"; "{parameters.From}" gives PARAMETERS.From.
QList<TXrpPlace> XrpPlaces(const QString &text)
{
    QList<TXrpPlace> places;
    qsizetype from = 0;
    while (true) {
        const qsizetype begin = text.indexOf(u'{', from);
        if (begin < 0)
            break;
        const qsizetype end = text.indexOf(u'}', begin + 1);
        if (end < 0)
            break;
        TXrpPlace place;
        place.begin = begin;
        place.end = end + 1;
        const QString inner = text.mid(begin + 1, end - begin - 1).trimmed();
        // Splitting at the first colon keeps later colons in the format: "{DATE:dd.mm.yyyy hh:nn}"
        // keeps its time part.
        const qsizetype colon = inner.indexOf(u':');
        QString name = colon >= 0 ? inner.left(colon).trimmed() : inner;
        place.format = colon >= 0 ? inner.mid(colon + 1).trimmed() : QString();
        if (name.startsWith(QLatin1String("PARAMETERS."), Qt::CaseInsensitive))
            name = QStringLiteral("PARAMETERS.") + name.mid(11);
        else
            name = name.toUpper();
        place.name = name;
        places << place;
        // Resumes after the closing brace, so a '{' inside one place never starts another.
        from = end + 1;
    }
    return places;
}
