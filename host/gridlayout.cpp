/*
 * Saves and restores a table view's column arrangement as text values keyed by name: a Version, a
 * Columns string such as "-Name:0;Surname:120" in visual order, and the default row height. In
 * Columns, a leading minus marks a hidden column and the number is its width. Columns are
 * identified by the field name the model reports under Qt::UserRole in the header, not by index,
 * so a layout still applies after the model's columns change. Restore runs Check first, which
 * throws on any bad value before the grid is touched, so a broken layout leaves the view
 * unchanged.
 */
#include "gridlayout.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QHeaderView>
#include <QTableView>

namespace {

struct ColumnLayout
{
    QString field;
    int width = 0;
    bool hidden = false;
};

QString fieldOf(const QTableView *grid, int logical)
{
    return grid->model()->headerData(logical, Qt::Horizontal, Qt::UserRole).toString();
}

[[noreturn]] void broken()
{
    throw LxError(LxTr("Компоновка повреждена или сохранена другой версией программы."));
}

QList<ColumnLayout> parseColumns(const QString &text)
{
    QList<ColumnLayout> columns;
    for (const QString &entry : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        bool ok = false;
        ColumnLayout column;
        // A leading minus means hidden; the field name is what follows it.
        column.hidden = parts.value(0).startsWith(u'-');
        column.field = column.hidden ? parts.value(0).mid(1) : parts.value(0);
        column.width = parts.value(1).toInt(&ok);
        // Each entry needs exactly a name and a width, the width a non-negative integer and the
        // name non-empty; "-:5", "Name" and "Name:x" all throw.
        if (parts.size() != 2 || !ok || column.width < 0 || column.field.isEmpty())
            broken();
        columns << column;
    }
    return columns;
}

// The stored row height, 0 when none is stored.
int rowHeightOf(const GridLayout::Values &values)
{
    bool ok = true;
    const QString text = values.value(QStringLiteral("RowHeight"));
    // An absent key is allowed and gives 0, which Restore takes as keeping the current row height.
    const int rowHeight = text.isEmpty() ? 0 : text.toInt(&ok);
    if (!ok || rowHeight < 0)
        broken();
    return rowHeight;
}

} // namespace

namespace GridLayout {

Values Save(const QTableView *grid)
{
    Values values;
    values.insert(QStringLiteral("Version"), QString::number(Version));
    if (!grid->model())
        return values;
    const QHeaderView *header = grid->horizontalHeader();
    QStringList columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const bool hidden = header->isSectionHidden(logical);
        // Hidden columns are written with width 0; Restore never applies a width to a hidden
        // column.
        columns << QStringLiteral("%1%2:%3").arg(
                hidden ? QStringLiteral("-") : QString(),
                fieldOf(grid, logical),
                QString::number(hidden ? 0 : header->sectionSize(logical)));
    }
    values.insert(QStringLiteral("Columns"), columns.join(u';'));
    values.insert(QStringLiteral("RowHeight"),
                  QString::number(grid->verticalHeader()->defaultSectionSize()));
    return values;
}

void Check(const Values &values)
{
    // A missing or different version is treated the same as a corrupt layout.
    if (values.value(QStringLiteral("Version")) != QString::number(Version))
        broken();
    parseColumns(values.value(QStringLiteral("Columns")));
    rowHeightOf(values);
}

void Restore(QTableView *grid, const Values &values)
{
    Check(values);
    if (!grid->model())
        return;
    const QList<ColumnLayout> columns = parseColumns(values.value(QStringLiteral("Columns")));
    const int rowHeight = rowHeightOf(values);

    QHeaderView *header = grid->horizontalHeader();
    QHash<QString, int> logicalOf;
    // Field names are matched case-insensitively by upper-casing both sides.
    for (int logical = 0; logical < header->count(); ++logical)
        logicalOf.insert(fieldOf(grid, logical).toUpper(), logical);
    int place = 0;
    for (const ColumnLayout &column : columns) {
        const int logical = logicalOf.value(column.field.toUpper(), -1);
        // A stored field the model no longer has is skipped and takes no place.
        if (logical < 0)
            continue;
        // Each known field moves to the next visual slot in stored order; columns the layout does
        // not name end up after them. For example, stored "B:0;A:0" over model columns A, B, C
        // gives B, A, C.
        header->moveSection(header->visualIndex(logical), place++);
        header->setSectionHidden(logical, column.hidden);
        // Width 0 keeps the section's current size.
        if (!column.hidden && column.width > 0)
            header->resizeSection(logical, column.width);
    }
    if (rowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
}

} // namespace GridLayout
