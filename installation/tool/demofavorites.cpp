/*
 * Adds a favourites folder holding three stored register filters to the SYSDBA group's settings
 * XML, and replaces the student register's column list. add reads the SETTINGS blob and parses it
 * as Windows-1251 XML, or starts from a Props root when there is none. It then appends the folder,
 * replaces the Fields text and writes the document back in the same transaction.
 */
#include "demofavorites.h"

#include <lxlib/windows1251xml.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDomDocument>

using namespace Qt::StringLiterals;

namespace {

// The register's filters in their stored form (see the host's TRegisterFilter).
const std::pair<const char16_t *, const char16_t *> kFilters[] = {
        {u"1 курс, лечебный факультет",
         u"<RegisterFilter Version=\"1\" Filtered=\"1\" Or=\"0\">"
         u"<Condition On=\"1\" Field=\"COURSE\" Op=\"equals\" V1=\"1\"/>"
         u"<Condition On=\"1\" Field=\"DEPARTMENT\" Op=\"equals\" V1=\"Лечебный факультет\"/>"
         u"</RegisterFilter>"},
        {u"Академический отпуск",
         u"<RegisterFilter Version=\"1\" Filtered=\"1\" Or=\"0\">"
         u"<Condition On=\"1\" Field=\"STATUS\" Op=\"equals\" V1=\"Академический отпуск\"/>"
         u"</RegisterFilter>"},
        {u"Иностранные граждане",
         u"<RegisterFilter Version=\"1\" Filtered=\"1\" Or=\"0\">"
         u"<Condition On=\"1\" Field=\"COUNTRY\" Op=\"notequal\" V1=\"Российская Федерация\"/>"
         u"</RegisterFilter>"},
};

// The register's first columns and the citizenship the third filter asks about.
const char16_t kFields[] = u"FIO,GROUPNUM,COURSE,SPECIALITY,DEPARTMENT,EDUFORM,STATUS,COUNTRY";

// Returns the first child with this tag, creating and appending one only if none exists, so an
// existing Favorites or Fields element is reused.
QDomElement child(QDomDocument &document, QDomElement parent, const QString &tag)
{
    QDomElement element = parent.firstChildElement(tag);
    if (element.isNull()) {
        element = document.createElement(tag);
        parent.appendChild(element);
    }
    return element;
}

} // namespace

void DemoFavorites::add(fb::Transaction &transaction)
{
    fb::Query read(transaction, u"select SETTINGS from SEC_USERSGROUPS where UGNAME = 'SYSDBA'"_s);
    read.execute();
    QByteArray bytes;
    // Without a SYSDBA row, bytes stays empty and the document starts fresh; the final update then
    // matches no row.
    if (read.next())
        bytes = read.value(0).toByteArray();
    read.close();
    QDomDocument settings;
    if (!bytes.isEmpty())
        Windows1251Xml::parse(settings, bytes, u"SYSDBA"_s);
    // Parsing can leave no root; Props is created so the elements below have a parent.
    if (settings.documentElement().isNull())
        settings.appendChild(settings.createElement(u"Props"_s));
    QDomElement root = settings.documentElement();
    // A new Деканат folder is added on each call, after any favourites already present.
    QDomElement folder = settings.createElement(u"Folder"_s);
    folder.setAttribute(u"Caption"_s, u"Деканат"_s);
    child(settings, root, u"Favorites"_s).appendChild(folder);
    for (const auto &[caption, text] : kFilters) {
        QDomElement filter = settings.createElement(u"Filter"_s);
        filter.setAttribute(u"Caption"_s, QString::fromUtf16(caption));
        filter.appendChild(settings.createTextNode(QString::fromUtf16(text)));
        folder.appendChild(filter);
    }
    QDomElement fields = child(settings, child(settings, root, u"TfmStudentList"_s), u"Fields"_s);
    // Any previous column list is removed so Fields holds just the one text node.
    while (fields.hasChildNodes())
        fields.removeChild(fields.firstChild());
    fields.appendChild(settings.createTextNode(QString::fromUtf16(kFields)));
    fb::Query::run(transaction,
                   u"update SEC_USERSGROUPS set SETTINGS = ?SETTINGS where UGNAME = 'SYSDBA'"_s,
                   {{u"SETTINGS"_s, Windows1251Xml::toBytes(settings)}});
}
