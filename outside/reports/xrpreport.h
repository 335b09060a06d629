#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A report definition read from an .xrp file (UTF-8 XML, docs/reports.md): its page, typed
// inputs, data sources and the bands laid out on the pages. Load checks everything that can be
// checked without the database: the XML, the elements and attributes, the inputs named in
// the queries and texts, the sources named by bands and tables.

enum class TXrpInputType { Integer, BigInt, Date, Text, File, IdList };

struct TXrpInput
{
    QString name; // upper case
    TXrpInputType type = TXrpInputType::Text;
    QString caption;
    QString defaultValue; // "selection": the register's selected STUDENTID values
    bool required = true;
};

struct TXrpSource
{
    QString name;       // upper case
    QString sql;        // empty for a packet
    QString master;     // a query run once per row of the master, its :FIELD taken from that row
    QString fileInput;  // a packet: the name of the "file" input holding its path
    QStringList params; // :NAME references of the query, upper case, each once
    QString idList;     // the id-list input the query reads, if any
    int line = 0;
};

enum class TXrpAlign { Left, Center, Right };

struct TXrpFont
{
    double size = 0; // points; 0: the report's
    bool bold = false;
    bool italic = false;
};

struct TXrpColumn
{
    QString field; // upper case
    QString caption;
    double width = 30; // mm
    TXrpAlign align = TXrpAlign::Left;
    bool alignSet = false;
    QString format; // "dd.mm.yyyy", "0.00", "# ##0"
    QString total;  // "", "sum", "count"
};

struct TXrpItem
{
    enum Kind { Text, Table, Band, Space, PageBreak };
    Kind kind = Text;
    int line = 0;
    // Text
    QString text;
    TXrpAlign align = TXrpAlign::Left;
    TXrpFont font;
    // Space
    double height = 0; // mm
    // Table and Band
    QString source;
    // Table
    QString caption;
    QString sheet; // the sheet's name in an export, with {FIELD} places
    QList<TXrpColumn> columns;
    bool rowNumbers = false;
    QString group;     // field whose change starts a group
    QString groupText; // the group's heading, with {FIELD} places
    bool repeatHeader = true;
    // Band
    bool pageBreak = false; // each row of the source on a new page
    std::vector<TXrpItem> items;
};

struct TXrpReport
{
    QString fileName;
    QString title;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(20, 15, 10, 15); // mm: left, top, right, bottom
    QString fontFamily = QStringLiteral("Liberation Serif");
    double fontSize = 10;
    QList<TXrpInput> inputs;
    QList<TXrpSource> sources;
    std::vector<TXrpItem> header;
    std::vector<TXrpItem> body;
    std::vector<TXrpItem> footer;

    const TXrpInput *FindInput(const QString &name) const;
    const TXrpSource *FindSource(const QString &name) const;

    // Reads and checks a report file; LxError naming the file (with line and column where
    // the fault is in the XML) when it cannot be used.
    static TXrpReport Load(const QString &fileName);
    // As Load, from bytes; fileName only names the report in messages.
    static TXrpReport Parse(const QByteArray &bytes, const QString &fileName);
};

// The {NAME} and {NAME:format} places of a text, in order.
struct TXrpPlace
{
    qsizetype begin = 0; // index of "{"
    qsizetype end = 0;   // index past "}"
    QString name; // upper case; "SOURCE.FIELD" or "PARAMETERS.Name" (the latter keeps its case)
    QString format;
};
QList<TXrpPlace> XrpPlaces(const QString &text);
