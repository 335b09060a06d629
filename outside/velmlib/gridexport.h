#pragma once

#include "tableexport.h"

class QTableView;
class QWidget;

// Writes a grid to a file: its visible columns in their visual order with the header captions,
// and all its rows (rows still on the server are fetched first). Each column's type comes from
// the database column behind it (a data set model), else from the type of its values. The
// fetch and the writing run behind a progress window over parent that the user can cancel;
// false when cancelled (then no file is left). Errors raise LxError. sheetName names the
// sheet of an XLSX file (default: the grid's window title, else "Список").
VELMLIB_EXPORT bool ExportGrid(QTableView *grid,
                               const QString &fileName,
                               QWidget *parent,
                               const QString &sheetName = QString());

// Asks for a file (XLSX or CSV) and exports the grid into it; caption names the window's
// contents for the suggested file name. False when the user cancelled.
VELMLIB_EXPORT bool ExportGridAs(QTableView *grid, const QString &caption, QWidget *parent);
