/*
 * Writes tables as CSV through a save file: each line is encoded to UTF-8 and gathered in a buffer
 * that is flushed once it passes 64 KiB and again at Commit, which then replaces the target.
 * BeginSheet must come before AddRow, because it sets the columns whose types shape each cell.
 */
#include "csvexport.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QDateTime>
#include <QLocale>

TCsvExport::TCsvExport(const QString &fileName)
    : TTableExport(fileName)
    , m_file(fileName)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw LxError(
                LxTr("Не удалось создать файл \"%1\": %2").arg(fileName, m_file.errorString()));
    // Seeded before any row, so these bytes lead the file.
    m_buffer = QByteArray("\xEF\xBB\xBF");
}

QString TCsvExport::Quote(const QString &text)
{
    const bool needs = text.contains(u';') || text.contains(u'"') || text.contains(u'\n')
                       || text.contains(u'\r')
                       || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!needs)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

QString TCsvExport::CellText(const QVariant &value, const TExportColumn &column)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (column.type) {
    case TExportType::Integer:
        return value.toString();
    case TExportType::Number: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        // Negative decimals mean no fixed scale, up to 15 significant digits: 2.50 gives 2,5,
        // while decimals 2 turn 3.14159 into 3,14.
        QString text = column.decimals >= 0 ? QString::number(number, 'f', column.decimals)
                                            : QString::number(number, 'g', 15);
        return text.replace(u'.', u',');
    }
    case TExportType::Date:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case TExportType::DateTime: {
        const QDateTime stamp = value.toDateTime();
        // A stamp at exactly midnight is written as a date alone.
        return stamp.time() == QTime(0, 0) ? stamp.toString(QStringLiteral("dd.MM.yyyy"))
                                           : stamp.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    }
    case TExportType::Boolean:
        return value.toBool() ? LxTr("Да") : LxTr("Нет");
    case TExportType::Text:
        break;
    }
    return value.toString();
}

void TCsvExport::write(const QString &line)
{
    m_buffer += line.toUtf8();
    m_buffer += "\r\n";
    if (m_buffer.size() > 1 << 16) {
        // A short write throws, so a full disk stops the export rather than losing rows.
        if (m_file.write(m_buffer) != m_buffer.size())
            throw LxError(
                    LxTr("Ошибка записи файла \"%1\": %2").arg(m_fileName, m_file.errorString()));
        m_buffer.clear();
    }
}

void TCsvExport::BeginSheet(const QString &, const QList<TExportColumn> &columns)
{
    // An empty line separates a later table from the previous one; the sheet name has no use in
    // CSV.
    if (m_anySheet)
        write(QString());
    m_anySheet = true;
    m_columns = columns;
    QStringList cells;
    for (const TExportColumn &column : columns)
        cells << Quote(column.caption);
    write(cells.join(u';'));
}

void TCsvExport::AddRow(const QVariantList &values)
{
    QString line;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (c)
            line += u';';
        // Missing values leave empty cells and extra ones are dropped, so every line has the same
        // number of cells as the caption row.
        if (c < values.size())
            line += Quote(CellText(values[c], m_columns[c]));
    }
    write(line);
}

void TCsvExport::Commit()
{
    if (m_file.write(m_buffer) != m_buffer.size() || !m_file.commit())
        throw LxError(LxTr("Ошибка записи файла \"%1\": %2").arg(m_fileName, m_file.errorString()));
    m_buffer.clear();
}
