/*
 * Reads the card's layout XML into a tree of TLayoutElement. Load only checks that the file exists
 * and can be opened, then passes its bytes to LoadFromData, which resets the file name, the tree
 * and the problem list before parsing. A parse error, a missing Sections element, and a nameless
 * or unknown field become translated messages in m_problems rather than exceptions, so the caller
 * always gets whatever part of the tree could be read. A recursive lambda walks Sections in
 * document order, building sections with their children and fields with their flags.
 */
#include "dossierlayout.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/windows1251xml.h>
#include <velmlib/lxfields.h>

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// A missing or blank attribute gives def. Otherwise only "1", "true" or "yes" (trimmed, any case)
// give true, so any other text gives false even when def is true: Visible="Yes" is true,
// Visible="on" is false.
bool boolAttribute(const QDomElement &element, const QString &name, bool def)
{
    const QString value = element.attribute(name).trimmed().toLower();
    if (value.isEmpty())
        return def;
    return value == QLatin1String("1") || value == QLatin1String("true")
           || value == QLatin1String("yes");
}

} // namespace

TDossierLayout::TDossierLayout() = default;
TDossierLayout::~TDossierLayout() = default;

void TDossierLayout::Load(const QString &fileName, const TLxFields *fields)
{
    QFile file(fileName);
    // A missing or unreadable file still clears the tree and replaces the problems with one
    // message, so no earlier layout survives a failed reload.
    if (!file.exists()) {
        m_fileName = fileName;
        m_top.clear();
        m_problems = {LxTr("Файл макета личной карточки %1 не найден").arg(fileName)};
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_fileName = fileName;
        m_top.clear();
        m_problems = {
                LxTr("Файл макета личной карточки %1 не читается: %2").arg(fileName, file.errorString())};
        return;
    }
    LoadFromData(file.readAll(), fileName, fields);
}

void TDossierLayout::LoadFromData(const QByteArray &data,
                                  const QString &fileName,
                                  const TLxFields *fields)
{
    m_fileName = fileName;
    m_top.clear();
    m_problems.clear();
    QDomDocument document;
    try {
        // A parse failure leaves m_top empty, and the parser's message is the only problem.
        Windows1251Xml::parse(document, data, fileName);
    } catch (const LxError &error) {
        m_problems << error.message();
        return;
    }
    // Only the first Sections child of the root element is read; the root's own tag is not
    // checked.
    const QDomElement sections = document.documentElement().firstChildElement(QStringLiteral("Sections"));
    if (sections.isNull()) {
        m_problems << LxTr("В файле макета личной карточки %1 нет элемента Sections").arg(fileName);
        return;
    }

    // Depth-first in document order; the parser's depth limit bounds the stack.
    const std::function<void(const QDomElement &, std::vector<std::unique_ptr<TLayoutElement>> &)>
            read = [&](const QDomElement &parent, std::vector<std::unique_ptr<TLayoutElement>> &into) {
                for (QDomElement child = parent.firstChildElement(); !child.isNull();
                     child = child.nextSiblingElement()) {
                    // Skipping here leaves out the element's whole subtree, because read is never
                    // called for its children.
                    if (!boolAttribute(child, QStringLiteral("Visible"), true))
                        continue;
                    const QString tag = child.tagName();
                    auto element = std::make_unique<TLayoutElement>();
                    element->label = LxTr(child.attribute(QStringLiteral("Label")));
                    // A Height that is present but not a positive number is clamped to 1; only a
                    // missing attribute gives 16. Height="abc" gives 1, and no Height gives 16.
                    element->height = qMax(1, child.attribute(QStringLiteral("Height")).toInt());
                    if (!child.hasAttribute(QStringLiteral("Height")))
                        element->height = 16;
                    if (tag == QLatin1String("Section")) {
                        element->kind = TLayoutElement::Kind::Section;
                        element->id = child.attribute(QStringLiteral("ID"));
                        // The children are read into the section before it is appended, so
                        // sections nest as deep as the parser allows.
                        read(child, element->children);
                    } else if (tag == QLatin1String("Field")) {
                        element->kind = TLayoutElement::Kind::Field;
                        element->name = child.attribute(QStringLiteral("Name")).trimmed();
                        element->readOnly = boolAttribute(child, QStringLiteral("ReadOnly"), false);
                        element->historyReadOnly
                                = boolAttribute(child, QStringLiteral("HistoryReadOnly"), false);
                        element->required = boolAttribute(child, QStringLiteral("Required"), false);
                        // A nameless field is dropped, and its source line is reported so it can
                        // be found in the file.
                        if (element->name.isEmpty()) {
                            m_problems << LxTr("В файле макета личной карточки %1 (строка %2) у "
                                               "поля нет имени")
                                                  .arg(fileName)
                                                  .arg(child.lineNumber());
                            continue;
                        }
                        // With no repository given, names are not checked. Otherwise a field for
                        // which FN gives a false result is left out with a message.
                        if (fields && !fields->FN(element->name)) {
                            m_problems << LxTr("В файле макета личной карточки %1 указано поле "
                                               "%2, которого нет в описании полей")
                                                  .arg(fileName, element->name);
                            continue;
                        }
                    } else {
                        // Any other tag is ignored silently, together with everything inside it.
                        continue;
                    }
                    into.push_back(std::move(element));
                }
            };
    read(sections, m_top);
}
