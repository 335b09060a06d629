#pragma once

#include "xrpdata.h"
#include "xrpdocument.h"
#include "xrpreport.h"

#include <QDate>
#include <QFontMetricsF>

#include <memory>

// Lays a report out on pages: the page header and footer on every page, the body's texts,
// tables and master bands in order, a new page wherever the next piece does not fit, the
// table header again on each page a table continues on.
class TXrpLayout
{
public:
    TXrpLayout(const TXrpReport &report, TXrpData &data);

    // Runs the report's queries and lays out every page.
    std::unique_ptr<TXrpDocument> Build();

    // The text of a value in a format ("dd.mm.yyyy", "0.00", "# ##0"); decimals (-1: as it
    // comes) when no format gives them.
    static QString FormatValue(const QVariant &value, const QString &format, int decimals = -1);

private:
    struct Context
    {
        const TXrpRows *rows = nullptr;
        int row = -1;
        QString source;
    };

    static double mm(double value) { return value / 25.4 * TXrpDocument::Dpi; }
    int font(double points, bool bold, bool italic);
    const QFontMetricsF &metrics(int font) const { return m_metrics[size_t(font)]; }
    double textHeight(int font, const QString &text, double width) const;

    QString evaluate(const QString &text, bool *dynamic = nullptr);
    QVariant lookup(const QString &name, int *decimals);

    void newPage();
    void ensure(double height);
    void placeFrame(const std::vector<TXrpItem> &items, double top, bool bottom);
    double frameHeight(const std::vector<TXrpItem> &items);
    void layItems(const std::vector<TXrpItem> &items);
    void layText(const TXrpItem &item);
    void layBand(const TXrpItem &item);
    void layTable(const TXrpItem &item);

    const TXrpReport &m_report;
    TXrpData &m_data;
    std::unique_ptr<TXrpDocument> m_doc;
    std::vector<QFontMetricsF> m_metrics;
    QList<Context> m_context;
    QRectF m_content; // the page inside its margins, header and footer
    double m_headerHeight = 0;
    double m_footerHeight = 0;
    double m_y = 0;
    bool m_pageEmpty = true;
    QDate m_today;
};
