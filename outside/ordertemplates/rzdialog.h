#pragma once

#include "ordertemplates_global.h"
#include "rztemplate.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;

// A student the template was given, and whether the template's condition takes him.
struct VELMORDERTEMPLATES_EXPORT RzStudent
{
    qint64 id = 0;
    QString fio;
    bool fits = true;
};

// The choices of a lookup: key and text.
using RzLookupRows = QList<std::pair<QVariant, QString>>;

// The parameter dialog of a template: one editor per question, in the template's order. The
// students the condition leaves out are named above the list and cannot be chosen.
class VELMORDERTEMPLATES_EXPORT TRzDialog : public QDialog
{
    Q_OBJECT

public:
    // settings: Caption, Title, FontSize, FontName, Color (a colour name; "clNavy" and the like
    // are understood).
    TRzDialog(const TRzTemplate &tmpl,
              const QVariantHash &values,
              const QList<RzStudent> &students,
              const QHash<QString, RzLookupRows> &lookups,
              const QVariantHash &settings,
              QWidget *parent = nullptr);

    // The answers by parameter name; a lookup answers its key.
    QVariantHash Values() const;
    QList<qint64> ChosenStudents() const;
    QWidget *Editor(const QString &name) const { return m_editors.value(name.toUpper()); }
    // The names of the students left out, one a line.
    QPlainTextEdit *LeftOut() const { return m_leftOut; }
    QListWidget *Students() const { return m_students; }

    // A required answer left empty keeps the dialog open with a message.
    void accept() override;

    // Where the dialog reports a missing answer; tests replace it.
    std::function<void(const QString &)> Warn;

private:
    const TRzTemplate &m_template;
    QHash<QString, QWidget *> m_editors; // by upper-case name
    QListWidget *m_students = nullptr;
    QPlainTextEdit *m_leftOut = nullptr;
};
