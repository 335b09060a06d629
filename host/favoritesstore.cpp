/*
 * Reads and edits the favourites tree inside a settings document the caller owns. The store holds
 * only a reference, so every change lands in that document, which must outlive the store. Root
 * finds the Favorites element, or creates it when asked. add puts a new Folder or Filter element
 * under a given folder or under Root. The static helpers read and write the caption and the filter
 * text of any element.
 */
#include "favoritesstore.h"

#include <lxlib/lxnls.h>

namespace {

const char kFavorites[] = "Favorites";
const char kFolder[] = "Folder";
const char kFilter[] = "Filter";
const char kCaption[] = "Caption";

bool inside(const QDomElement &element, const QDomElement &ancestor)
{
    // The walk starts at the parent, so an element is never inside itself, and it stops past the
    // document node.
    for (QDomNode node = element.parentNode(); !node.isNull(); node = node.parentNode())
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

TFavoritesStore::TFavoritesStore(QDomDocument &settings)
    : m_settings(settings)
{}

QDomElement TFavoritesStore::Root(bool create)
{
    QDomElement document = m_settings.documentElement();
    if (document.isNull()) {
        if (!create)
            return {};
        // An empty document first gets a "Props" document element to hold Favorites.
        document = m_settings.createElement(QStringLiteral("Props"));
        m_settings.appendChild(document);
    }
    // Only a direct child is searched, and the first Favorites child wins.
    QDomElement root = document.firstChildElement(QLatin1String(kFavorites));
    if (root.isNull() && create) {
        root = m_settings.createElement(QLatin1String(kFavorites));
        document.appendChild(root);
    }
    return root;
}

QList<QDomElement> TFavoritesStore::Children(const QDomElement &parent)
{
    QList<QDomElement> children;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        children << child;
    return children;
}

bool TFavoritesStore::IsFolder(const QDomElement &element)
{
    // The tag is compared without regard to case, so "folder" counts. Every other tag is treated
    // as a leaf.
    return element.tagName().compare(QLatin1String(kFolder), Qt::CaseInsensitive) == 0;
}

QString TFavoritesStore::Caption(const QDomElement &element)
{
    return element.attribute(QLatin1String(kCaption));
}

void TFavoritesStore::SetCaption(QDomElement &element, const QString &caption)
{
    element.setAttribute(QLatin1String(kCaption), caption);
}

QString TFavoritesStore::Content(const QDomElement &element)
{
    return element.text();
}

void TFavoritesStore::SetContent(QDomElement &element, const QString &filter)
{
    // Every child node goes, not only text, before a single text node is added.
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    QString text = filter;
    // Only CR LF pairs become a blank: "a\r\nb" becomes "a b", while a lone LF or CR stays.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    element.appendChild(element.ownerDocument().createTextNode(text));
}

bool TFavoritesStore::CanAddUnder(const QDomElement &chosen)
{
    return chosen.isNull() || IsFolder(chosen);
}

QDomElement
TFavoritesStore::add(const QDomElement &folder, const QString &tag, const QString &caption)
{
    // A null folder goes to Root(true), which may create "Props" and Favorites first.
    QDomElement parent = folder.isNull() ? Root(true) : folder;
    QDomElement element = m_settings.createElement(tag);
    SetCaption(element, caption);
    parent.appendChild(element);
    return element;
}

QDomElement TFavoritesStore::AddFilter(const QDomElement &folder, const QString &filter)
{
    QDomElement element = add(folder, QLatin1String(kFilter), LxTr("Новый фильтр"));
    SetContent(element, filter);
    return element;
}

QDomElement TFavoritesStore::AddFolder(const QDomElement &folder)
{
    return add(folder, QLatin1String(kFolder), LxTr("Новая папка"));
}

void TFavoritesStore::Remove(const QList<QDomElement> &elements)
{
    // An element is skipped when another listed element is its ancestor, since removing that
    // ancestor takes it along. A second copy of one element finds its parent null after the first
    // removal and is left alone.
    for (const QDomElement &element : elements) {
        bool covered = false;
        for (const QDomElement &other : elements)
            if (other != element && inside(element, other))
                covered = true;
        QDomNode parent = element.parentNode();
        if (!covered && !parent.isNull())
            parent.removeChild(element);
    }
}
