#pragma once

#include "lxlib_global.h"

#include <QString>
#include <QStringList>

class QLocale;
class QWidget;

// The translation layer: msgids are the Russian texts of the user interface.
// LxTr looks the text up in the current language's catalogue (gettext domain "velmor"
// unless another is given) and returns it unchanged when there is no translation.
LXLIB_EXPORT QString LxTr(const char *msgid);
LXLIB_EXPORT QString LxTr(const QString &msgid);
LXLIB_EXPORT QString LxTrDomain(const char *domain, const QString &msgid);
// A text whose Russian words mean different things in different places ("По ширине": justify
// a paragraph, or fit a page to the width): the context tells the translations apart.
LXLIB_EXPORT QString LxTrC(const char *context, const char *msgid, const char *domain = nullptr);
// A text with a count in it ("Выделено: %d"): the form the language's plural rule gives for n.
LXLIB_EXPORT QString LxTrN(const char *msgid,
                           const char *msgidPlural,
                           qlonglong n,
                           const char *domain = nullptr);

// Marks a text for the catalogues where it is kept in a table and translated later, when it is
// shown, by LxTr(variable).
#define LxTrNoop(text) text

// The catalogue's language code for the registry's "Language" value ("ua" is Ukrainian, "uk").
LXLIB_EXPORT QString LxLanguageCode(const QString &language);
// The language of the interface now in force ("ru" when none was chosen).
LXLIB_EXPORT QString LxLanguage();
// The locale of that language: month names, number separators, the order of sorted names.
// Dates typed and shown as numbers stay dd.MM.yyyy in every language.
LXLIB_EXPORT QLocale LxLocale();
// Makes gettext look up that language's catalogues from now on; empty keeps the environment's.
LXLIB_EXPORT void LxSelectLanguage(const QString &language);
// Puts the values into the "%s" and "%d" places of a translated pattern, in order (the message
// texts keep the printf form under which they are translated).
LXLIB_EXPORT QString FormatText(const QString &pattern, const QStringList &values);

// Binds a further gettext domain (a plug-in's catalogue) from the locale folder.
LXLIB_EXPORT void LxBindDomain(const char *domain);

// Translates the user-visible texts of a widget tree in place (titles, labels, buttons,
// actions, tool tips, header captions); never SQL, field names or formats.
LXLIB_EXPORT void TranslateComponent(QWidget *root, const char *domain = nullptr);
