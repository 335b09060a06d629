#pragma once

#include "ordertemplates_global.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QTextDocument;
class TRzScript;

// The rows a template query gave, fields in upper case.
struct VELMORDERTEMPLATES_EXPORT RzRows
{
    QStringList fields;
    QList<QVariantList> rows;
};

// Thrown out of a render when its progress handler asks to stop.
struct VELMORDERTEMPLATES_EXPORT RzCancelled
{};

// The body of a template made into a section's text. Placeholders are found in the text a word
// processor shows, not in the RTF source:
//   [[expr]]                 the value of a Pascal expression, inserted as text in the
//                            placeholder's own font;
//   [[for Query]] ... [[end]] the part between repeated for each row of the query, its fields
//                            and RowNo in scope (a marker alone in its paragraph takes the
//                            paragraph with it);
//   [[edit]] ... [[/edit]]   a part the user may change; everything else is protected.
// Outside a repeated part the fields of each query's first row are in scope.
class VELMORDERTEMPLATES_EXPORT TRzRenderer
{
public:
    TRzRenderer();
    ~TRzRenderer();
    TRzRenderer(const TRzRenderer &) = delete;
    TRzRenderer &operator=(const TRzRenderer &) = delete;

    // Reads the body and checks its markers; where: the template, for errors (LxError).
    void Load(const QByteArray &rtf, const QString &where);
    // The queries the body repeats over.
    QStringList BlockQueries() const;
    // Adds the body's expressions to the script (before it is compiled).
    void Prepare(TRzScript &script);
    // Fills the body in. progress(position, max) returns true to stop (RzCancelled). Outside a
    // repeated part the parameters win over fields of the same name.
    void Render(TRzScript &script,
                const QHash<QString, RzRows> &data,
                const std::function<bool(int, int)> &progress = {},
                const QVariantHash &params = {});
    QByteArray RichText() const;
    QTextDocument *Document() const { return m_doc.get(); }

private:
    struct Token;
    // The markers of [from, to) in order; at most max of them when max > 0.
    QList<Token> scan(int from, int to, int max = 0) const;
    int expand(TRzScript &script,
               int from,
               int to,
               const QHash<QString, RzRows> &data,
               const std::function<bool(int, int)> &progress,
               bool inBlock);
    void setFields(TRzScript &script, const RzRows &rows, int row);
    void setTopLevel(TRzScript &script, const QHash<QString, RzRows> &data);

    std::unique_ptr<QTextDocument> m_doc;
    QString m_where;
    QHash<QString, int> m_expressions; // expression text -> script index
    QStringList m_blockQueries;
    QList<std::pair<int, int>> m_editable;
    int m_openEdit = -1;
    QVariantHash m_params;
};
