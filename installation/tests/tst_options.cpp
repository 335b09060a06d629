// The options sources agree with each other: a RIGHTS line naming a right that rights.cml
// lacks stops every right from loading, and a menu entry naming no action shows an empty item.

#include "installationfixture.h"

#include <lxlib/windows1251xml.h>

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QMap>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QDomElement root(const QString &file)
{
    static QList<QDomDocument> documents; // the elements need their documents alive
    QDomDocument document;
    Windows1251Xml::load(document, InstallationFixture::sourceFile(u"options/"_s + file));
    documents << document;
    return document.documentElement();
}

void collect(const QDomElement &parent, const QString &attribute, QStringList &values)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.hasAttribute(attribute))
            values << e.attribute(attribute);
        collect(e, attribute, values);
    }
}

} // namespace

TEST(Options, RightsTreeShowsEveryRightOnce)
{
    const QDomElement rights = root(u"rights.xml"_s);
    QStringList defined, shown;
    collect(rights.firstChildElement(u"Actions"_s), u"ID"_s, defined);
    collect(rights.firstChildElement(u"Tree"_s), u"ID"_s, shown);
    EXPECT_EQ(QSet<QString>(defined.begin(), defined.end()).size(), defined.size());
    std::sort(defined.begin(), defined.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, defined);
}

TEST(Options, MenusAndToolbarsNameDefinedActions)
{
    const QDomElement ui = root(u"userinterface.xml"_s);
    for (const char *section : {"Actions", "Menu", "Toolbars"})
        ASSERT_FALSE(ui.firstChildElement(QString::fromLatin1(section)).isNull()) << section;
    QStringList actions, used;
    collect(ui.firstChildElement(u"Actions"_s), u"Name"_s, actions);
    collect(ui.firstChildElement(u"Menu"_s), u"Action"_s, used);
    collect(ui.firstChildElement(u"Toolbars"_s), u"Action"_s, used);
    for (const QString &name : used) {
        if (name != u"-"_s) {
            EXPECT_TRUE(actions.contains(name)) << name.toStdString();
        }
    }
    // Every picture index points into images.bmp (16 pixels a picture).
    const QImage strip(InstallationFixture::sourceFile(u"options/images.bmp"_s));
    ASSERT_EQ(strip.height(), 16);
    const int pictures = strip.width() / 16;
    QStringList indexes;
    collect(ui.firstChildElement(u"Actions"_s), u"ImageIndex"_s, indexes);
    for (const QString &index : indexes)
        EXPECT_LT(index.toInt(), pictures) << index.toStdString();
}

// The database lets a user change users, groups, rights and parameters when he holds the right
// RightsEdit (installation/sql/100-security-rules.sql): that must be the right that opens the
// options window and its user pages, and no other right may open them.
TEST(Options, TheDatabaseChecksTheRightThatOpensTheOptionsWindow)
{
    const QDomElement actions = root(u"rights.xml"_s).firstChildElement(u"Actions"_s);
    QStringList opening;
    for (QDomElement right = actions.firstChildElement(); !right.isNull();
         right = right.nextSiblingElement()) {
        const QStringList names = right.attribute(u"Actions"_s).split(u',');
        for (const QString &name : names) {
            if (name.trimmed() == u"actOptionsView"_s || name.trimmed() == u"RightsEdit"_s)
                opening << right.attribute(u"ID"_s);
        }
    }
    EXPECT_EQ(opening, (QStringList{u"RightsEdit"_s, u"RightsEdit"_s}));
    const QString script = InstallationFixture::sourceFile(u"sql/100-security-rules.sql"_s);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("SP_DEMAND_RIGHT('"), text.count("SP_DEMAND_RIGHT('RightsEdit'"));
}

// The card's layout places every field of the repository once (the order number belongs to the
// history window only), names no field the repository lacks, and does not offer editing where
// there is no column to write.
TEST(Options, CardLayoutPlacesEveryFieldOnce)
{
    const QDomElement fields = root(u"fields.xml"_s);
    QMap<QString, QDomElement> definitions;
    // The grid columns of a plug-in's window are named after its key ("StudyPlan_SEMESTER",
    // "B_MarkBook_CREDITS"); the card's fields are the columns of STUDENTS, in capitals. A
    // hidden field without a column of its own serves the register's selects only.
    const QRegularExpression windowKey(u"^(B_)?[A-Z][a-z]\\w*_"_s);
    for (QDomElement f = fields.firstChildElement(u"Field"_s); !f.isNull();
         f = f.nextSiblingElement(u"Field"_s)) {
        const bool registerOnly = f.attribute(u"Hidden"_s) == u"1"_s && f.hasAttribute(u"Origin"_s)
                                  && f.attribute(u"Origin"_s).isEmpty();
        if (!windowKey.match(f.attribute(u"Name"_s)).hasMatch() && !registerOnly)
            definitions.insert(f.attribute(u"Name"_s), f);
    }

    const QDomElement layout = root(u"pers.xml"_s);
    const QDomElement sections = layout.firstChildElement(u"Sections"_s);
    ASSERT_FALSE(sections.isNull());
    QStringList placed, sectionIds, required;
    // Sections and fields only, as the card reads them; every flag is 0 or 1.
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &parent) {
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            SCOPED_TRACE(e.attribute(u"Name"_s, e.attribute(u"ID"_s)).toStdString());
            EXPECT_FALSE(e.attribute(u"Label"_s).trimmed().isEmpty());
            for (const char *flag : {"Visible", "ReadOnly", "HistoryReadOnly", "Required"}) {
                if (e.hasAttribute(QString::fromLatin1(flag))) {
                    const QString value = e.attribute(QString::fromLatin1(flag));
                    EXPECT_TRUE(value == u"0"_s || value == u"1"_s) << flag;
                }
            }
            if (e.tagName() == u"Section"_s) {
                sectionIds << e.attribute(u"ID"_s);
                walk(e);
                continue;
            }
            ASSERT_EQ(e.tagName(), u"Field"_s);
            const QString name = e.attribute(u"Name"_s);
            placed << name;
            if (e.attribute(u"Required"_s) == u"1"_s)
                required << name;
            if (e.hasAttribute(u"Height"_s)) {
                bool number = false;
                EXPECT_GT(e.attribute(u"Height"_s).toInt(&number), 0);
                EXPECT_TRUE(number);
            }
            ASSERT_TRUE(definitions.contains(name));
            const QDomElement definition = definitions.value(name);
            const bool noColumn = definition.hasAttribute(u"Origin"_s)
                                  && definition.attribute(u"Origin"_s).isEmpty();
            if (noColumn || definition.attribute(u"ReadOnly"_s) == u"1"_s) {
                EXPECT_EQ(e.attribute(u"ReadOnly"_s), u"1"_s);
            }
            // Pictures and memos need more than one line.
            const int kind = definition.attribute(u"ControlType"_s).toInt();
            if (kind == 1 || kind == 4) {
                EXPECT_GE(e.attribute(u"Height"_s).toInt(), kind == 4 ? 140 : 32);
            }
        }
    };
    walk(sections);

    QStringList expected = definitions.keys();
    expected.removeAll(u"ORDERNUM"_s);
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, expected);
    EXPECT_FALSE(sectionIds.contains(QString()));
    EXPECT_EQ(QSet<QString>(sectionIds.begin(), sectionIds.end()).size(), sectionIds.size());
    // The columns the database requires are marked, and what a dean's office cannot leave
    // empty.
    std::sort(required.begin(), required.end());
    EXPECT_EQ(required,
              (QStringList{u"BIRTHDATE"_s,
                           u"COURSE"_s,
                           u"DEPARTMENT"_s,
                           u"EDUBASIS"_s,
                           u"EDUFORM"_s,
                           u"FIO"_s,
                           u"LASTNAME"_s,
                           u"SEX"_s,
                           u"SPECIALITY"_s,
                           u"STATUS"_s}));
}
