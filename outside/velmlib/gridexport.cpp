/*
 * Exports what a table view shows to an xlsx or CSV file. ExportGridAs asks for the file name and
 * fixes its suffix. ExportGrid then fetches all rows, builds one export column per visible column
 * in on-screen order, and streams each row's edit-role values to the writer picked from the file
 * name, under a cancellable progress dialog. A column's type comes from the data set field when
 * the model is the data set model itself, else from the first non-null value.
 */
#include "gridexport.h"

#include "gridutils.h"

#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>

#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>

namespace {

// The data set behind a model, through proxies; nullptr when there is none.
fb::DataSet *dataSetOf(QAbstractItemModel *model)
{
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    auto *dataSetModel = qobject_cast<fb::DataSetModel *>(model);
    return dataSetModel ? dataSetModel->dataSet() : nullptr;
}

TExportType columnType(QAbstractItemModel *model, int column)
{
    // Through a proxy the column number need not be the field's, so only a bare data set model is
    // asked for field types.
    if (!qobject_cast<QAbstractProxyModel *>(model)) {
        fb::DataSet *dataSet = dataSetOf(model);
        if (dataSet && dataSet->isOpen() && column < dataSet->fieldCount())
            return ExportTypeOf(dataSet->field(column));
    }
    // The first value that is not null decides.
    const int rows = model->rowCount();
    // Looks at no more than the first 1000 rows; when all of them are null, the column is exported
    // as text.
    for (int row = 0; row < rows && row < 1000; ++row) {
        const QVariant value = model->data(model->index(row, column), Qt::EditRole);
        if (value.isValid() && !value.isNull())
            return ExportTypeOf(value);
    }
    return TExportType::Text;
}

} // namespace

bool ExportGrid(QTableView *grid,
                const QString &fileName,
                QWidget *parent,
                const QString &sheetName)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return false;
    if (!FetchAllRows(model, parent))
        return false;
    const QHeaderView *header = grid->horizontalHeader();
    // At least 1 so the width division is never by zero; a 210-pixel section with 7-pixel
    // characters becomes width 30.
    const double charWidth = std::max(1, grid->fontMetrics().averageCharWidth());
    QList<int> logical;
    QList<TExportColumn> columns;
    // Walks visual positions so the file keeps the on-screen column order, skipping columns hidden
    // in the header or the view; logical maps each exported cell back to its model column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0 || header->isSectionHidden(column) || grid->isColumnHidden(column))
            continue;
        logical << column;
        TExportColumn exported;
        exported.caption = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        exported.type = columnType(model, column);
        exported.width = header->sectionSize(column) / charWidth;
        columns << exported;
    }
    const int rows = model->rowCount();
    std::unique_ptr<TTableExport> writer
            = TTableExport::Create(TTableExport::FormatOf(fileName), fileName);
    QProgressDialog progress(LxTr("Экспорт в файл \"%1\"...").arg(QFileInfo(fileName).fileName()),
                             LxTr("Отмена"),
                             0,
                             rows,
                             parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The sheet is named by the argument, else by the window title, else by a translated default.
    QString sheet = sheetName.isEmpty() ? grid->windowTitle() : sheetName;
    writer->BeginSheet(sheet.isEmpty() ? LxTr("Список") : sheet, columns);
    QVariantList values;
    values.reserve(logical.size());
    for (int row = 0; row < rows; ++row) {
        values.clear();
        for (int column : logical)
            values << model->data(model->index(row, column), Qt::EditRole);
        writer->AddRow(values);
        // Progress is updated and events processed only every 1000 rows; on cancel the function
        // returns false before Commit is reached.
        if (row % 1000 == 999) {
            progress.setValue(row + 1);
            QCoreApplication::processEvents();
            if (progress.wasCanceled())
                return false;
        }
    }
    writer->Commit();
    progress.setValue(rows);
    return true;
}

bool ExportGridAs(QTableView *grid, const QString &caption, QWidget *parent)
{
    const QString xlsx = LxTr("Книга Excel (*.xlsx)");
    const QString csv = LxTr("Текст CSV, разделитель \";\" (*.csv)");
    QString filter = xlsx;
    const QString suggested = QDir::home().filePath(caption.isEmpty() ? LxTr("Список") : caption);
    QString fileName = QFileDialog::getSaveFileName(parent,
                                                    LxTr("Экспорт"),
                                                    suggested + QStringLiteral(".xlsx"),
                                                    xlsx + QStringLiteral(";;") + csv,
                                                    &filter);
    if (fileName.isEmpty())
        return false;
    // The chosen filter decides the suffix, which is appended when the name lacks it: "report"
    // with the CSV filter becomes report.csv, and a.txt becomes a.txt.csv.
    const QString suffix = filter == csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
    if (QFileInfo(fileName).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        fileName += u'.' + suffix;
    return ExportGrid(grid, fileName, parent, caption);
}
