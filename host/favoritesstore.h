#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

// The favourite filters in the user's settings document: the element Favorites under the
// document element, holding Folder elements (Caption; nested to any depth) and Filter elements
// (Caption; the stored filter as text, every CR LF made one blank). The document is the one
// the application saves, so there is no save of its own.
class TFavoritesStore
{
public:
    explicit TFavoritesStore(QDomDocument &settings);

    // The Favorites element; a null element when it is missing and create is false.
    QDomElement Root(bool create);
    // The child elements shown as nodes.
    static QList<QDomElement> Children(const QDomElement &parent);
    static bool IsFolder(const QDomElement &element);
    static QString Caption(const QDomElement &element);
    static void SetCaption(QDomElement &element, const QString &caption);
    static QString Content(const QDomElement &element);
    static void SetContent(QDomElement &element, const QString &filter);

    // Adding is possible with nothing chosen (into Favorites) or under a folder.
    static bool CanAddUnder(const QDomElement &chosen);
    // A new "Новый фильтр" or "Новая папка" under the folder (a null element: Favorites).
    QDomElement AddFilter(const QDomElement &folder, const QString &filter);
    QDomElement AddFolder(const QDomElement &folder);
    // Removes the elements with their children; an element inside another one removed is
    // removed with it, once.
    static void Remove(const QList<QDomElement> &elements);

private:
    QDomElement add(const QDomElement &folder, const QString &tag, const QString &caption);

    QDomDocument &m_settings;
};
