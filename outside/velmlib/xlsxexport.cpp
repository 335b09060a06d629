/*
 * Writes a table export as an XLSX file through libxlsxwriter, which is opened with dlopen on
 * first use and reached through a table of bound functions. The constructor creates a temporary
 * file beside the target, opens a workbook on it and prepares the header and date formats. Then
 * BeginSheet starts each sheet with its header row, and AddRow writes typed cells under the
 * current sheet's columns. Commit closes the workbook and renames the temporary file over the
 * target. If Commit is never reached or fails, the destructor removes the temporary file, so the
 * target stays as it was.
 */
#include "xlsxexport.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <xlsxwriter.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>
#include <dlfcn.h>

namespace {

// libxlsxwriter is loaded when the first XLSX file is written, into a scope of its own:
// it writes the zip through the system's minizip, and QuaZip exports a changed minizip under
// the same names. Linked in the ordinary way, whichever of the two is loaded first would
// serve both, and the other crashes (an exchange plug-in with QuaZip and an export in one
// process). Bound deeply, libxlsxwriter uses its own minizip and leaves the global names alone.
// The address sanitizer refuses deep binding; under it the library binds as usual.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDeepBind = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kDeepBind = 0;
#else
constexpr int kDeepBind = RTLD_DEEPBIND;
#endif
#else
constexpr int kDeepBind = RTLD_DEEPBIND;
#endif

// One function pointer per libxlsxwriter entry point used here, plus the reason the library is
// unusable; an empty error means every pointer was bound.
struct XlsxApi
{
// decltype(&::name) takes the exact signature from xlsxwriter.h, so each pointer is called like
// the library function it names.
#define VELM_XLSX_FUNCTION(name) decltype(&::name) name = nullptr;
    VELM_XLSX_FUNCTION(workbook_new_opt)
    VELM_XLSX_FUNCTION(workbook_add_format)
    VELM_XLSX_FUNCTION(workbook_add_worksheet)
    VELM_XLSX_FUNCTION(workbook_close)
    VELM_XLSX_FUNCTION(format_set_bold)
    VELM_XLSX_FUNCTION(format_set_text_wrap)
    VELM_XLSX_FUNCTION(format_set_align)
    VELM_XLSX_FUNCTION(format_set_num_format)
    VELM_XLSX_FUNCTION(lxw_strerror)
    VELM_XLSX_FUNCTION(worksheet_set_column)
    VELM_XLSX_FUNCTION(worksheet_freeze_panes)
    VELM_XLSX_FUNCTION(worksheet_write_string)
    VELM_XLSX_FUNCTION(worksheet_write_number)
    VELM_XLSX_FUNCTION(worksheet_write_datetime)
    VELM_XLSX_FUNCTION(worksheet_write_boolean)
#undef VELM_XLSX_FUNCTION
    QString error;
};

const XlsxApi &xlsx()
{
    // The static lambda runs once per process. A failed load is kept in error, and every later
    // call throws again without retrying dlopen.
    static const XlsxApi api = [] {
        XlsxApi result;
        void *handle = nullptr;
        // The versioned soname is tried first, then the unversioned development name.
        for (const char *name : {"libxlsxwriter.so.4", "libxlsxwriter.so"}) {
            handle = dlopen(name, RTLD_NOW | RTLD_LOCAL | kDeepBind);
            if (handle)
                break;
        }
        if (!handle) {
            // dlerror reports the failure of the last dlopen tried.
            result.error = QString::fromLocal8Bit(dlerror());
            return result;
        }
        bool complete = true;
        // Binds each symbol by name and clears complete when any symbol is missing, so a partial
        // library is reported as unusable.
        auto bind = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                    dlsym(handle, name));
            complete = complete && function;
        };
#define VELM_XLSX_BIND(name) bind(result.name, #name);
        VELM_XLSX_BIND(workbook_new_opt)
        VELM_XLSX_BIND(workbook_add_format)
        VELM_XLSX_BIND(workbook_add_worksheet)
        VELM_XLSX_BIND(workbook_close)
        VELM_XLSX_BIND(format_set_bold)
        VELM_XLSX_BIND(format_set_text_wrap)
        VELM_XLSX_BIND(format_set_align)
        VELM_XLSX_BIND(format_set_num_format)
        VELM_XLSX_BIND(lxw_strerror)
        VELM_XLSX_BIND(worksheet_set_column)
        VELM_XLSX_BIND(worksheet_freeze_panes)
        VELM_XLSX_BIND(worksheet_write_string)
        VELM_XLSX_BIND(worksheet_write_number)
        VELM_XLSX_BIND(worksheet_write_datetime)
        VELM_XLSX_BIND(worksheet_write_boolean)
#undef VELM_XLSX_BIND
        if (!complete)
            result.error = QStringLiteral("libxlsxwriter: missing functions");
        return result;
    }();
    // The throw happens on every call, not just the first, so each export fails at its own
    // construction.
    if (!api.error.isEmpty())
        throw LxError(LxTr("Экспорт в XLSX недоступен: %1").arg(api.error));
    return api;
}

// Converts a Qt date and time into libxlsxwriter's broken-down form; a date alone becomes
// midnight.
lxw_datetime toLxw(const QDate &date, const QTime &time = QTime(0, 0))
{
    lxw_datetime result{};
    result.year = date.year();
    result.month = date.month();
    result.day = date.day();
    result.hour = time.hour();
    result.min = time.minute();
    // Milliseconds go into the fractional seconds, e.g. 12:30:45.250 gives sec = 45.25.
    result.sec = time.second() + time.msec() / 1000.0;
    return result;
}

} // namespace

TXlsxExport::TXlsxExport(const QString &fileName)
    : TTableExport(fileName)
{
    // Calling the loader first means a missing library throws before any temporary file exists.
    xlsx(); // refuses before any file is made when the library is missing
    // A unique name beside the target, so the rename stays on one file system.
    const QFileInfo target(fileName);
    // The pattern gives a hidden name such as .report.xlsx.AB12cd.part in the target's directory;
    // QTemporaryFile fills in the XXXXXX.
    QTemporaryFile temp(target.absoluteDir().filePath(
            QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    // Without this, the QTemporaryFile would delete the file when it goes out of scope at the end
    // of the constructor.
    temp.setAutoRemove(false);
    if (!temp.open())
        throw LxError(LxTr("Не удалось создать файл \"%1\": %2").arg(fileName, temp.errorString()));
    m_tempName = temp.fileName();
    // Only the unique name is needed; libxlsxwriter opens and writes the file itself.
    temp.close();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // ZIP64 lifts the classic zip limits on size, so very large exports still close.
    options.use_zip64 = LXW_TRUE;
    const QByteArray name = QFile::encodeName(m_tempName);
    m_workbook = xlsx().workbook_new_opt(name.constData(), &options);
    if (!m_workbook) {
        // A constructor that throws runs no destructor, so the temporary file has to be removed
        // here.
        QFile::remove(m_tempName);
        throw LxError(LxTr("Не удалось создать файл \"%1\"").arg(fileName));
    }
    // The header, date and date-time formats are made once per workbook and shared by every sheet.
    m_header = xlsx().workbook_add_format(m_workbook);
    xlsx().format_set_bold(m_header);
    xlsx().format_set_text_wrap(m_header);
    xlsx().format_set_align(m_header, LXW_ALIGN_VERTICAL_TOP);
    m_date = xlsx().workbook_add_format(m_workbook);
    xlsx().format_set_num_format(m_date, "dd.mm.yyyy");
    m_dateTime = xlsx().workbook_add_format(m_workbook);
    xlsx().format_set_num_format(m_dateTime, "dd.mm.yyyy hh:mm");
}

TXlsxExport::~TXlsxExport()
{
    // m_workbook is still set only when Commit did not close it.
    if (m_workbook) {
        // Closing writes the file; without a Commit it is removed again.
        xlsx().workbook_close(m_workbook);
        m_workbook = nullptr;
    }
    // m_tempName is cleared only after a successful rename; otherwise the leftover temporary file
    // is deleted here.
    if (!m_tempName.isEmpty())
        QFile::remove(m_tempName);
}

// Turns a libxlsxwriter error code into an LxError that names the file, the step in what and the
// library's message.
void TXlsxExport::check(int error, const char *what) const
{
    if (error != LXW_NO_ERROR)
        throw LxError(LxTr("Ошибка записи файла \"%1\" (%2): %3")
                              .arg(m_fileName,
                                   QString::fromLatin1(what),
                                   QString::fromUtf8(xlsx().lxw_strerror(lxw_error(error)))));
}

QString TXlsxExport::uniqueSheetName(const QString &name)
{
    // Excel refuses : \ / ? * [ ] in sheet names and more than 31 characters.
    QString base = name.trimmed();
    for (QChar &c : base)
        if (QStringView(u":\\/?*[]").contains(c))
            c = u'_';
    if (base.isEmpty())
        base = LxTr("Лист");
    base = base.left(31);
    QString candidate = base;
    // Names are compared in lower case, since Excel treats sheet names without regard to case. For
    // example, a second "Data" becomes "Data (2)". A 31-character base is cut to 27 before " (2)"
    // is added, so the name stays at 31 characters.
    for (int n = 2; m_sheetNames.contains(candidate.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        candidate = base.left(31 - suffix.size()) + suffix;
    }
    m_sheetNames.insert(candidate.toLower());
    return candidate;
}

// Returns one shared format per number of decimals, created on first request. A negative count
// gives nullptr, which leaves the cell in the default format.
lxw_format *TXlsxExport::numberFormat(int decimals)
{
    if (decimals < 0)
        return nullptr;
    // More than nine decimals are capped at nine, so m_numbers never grows past ten slots.
    decimals = std::min(decimals, 9);
    while (m_numbers.size() <= decimals)
        m_numbers << nullptr;
    if (!m_numbers[decimals]) {
        lxw_format *format = xlsx().workbook_add_format(m_workbook);
        const QByteArray pattern
                = decimals == 0 ? QByteArray("0") : QByteArray("0.") + QByteArray(decimals, '0');
        xlsx().format_set_num_format(format, pattern.constData());
        m_numbers[decimals] = format;
    }
    return m_numbers[decimals];
}

void TXlsxExport::BeginSheet(const QString &name, const QList<TExportColumn> &columns)
{
    const QByteArray sheetName = uniqueSheetName(name).toUtf8();
    m_sheet = xlsx().workbook_add_worksheet(m_workbook, sheetName.constData());
    if (!m_sheet)
        throw LxError(LxTr("Ошибка записи файла \"%1\": лист \"%2\"").arg(m_fileName, name));
    // The columns and their formats are kept for AddRow, which works against the sheet begun last.
    m_columns = columns;
    m_columnFormats.clear();
    for (int c = 0; c < columns.size(); ++c) {
        const TExportColumn &column = columns[c];
        lxw_format *format = nullptr;
        if (column.type == TExportType::Date)
            format = m_date;
        else if (column.type == TExportType::DateTime)
            format = m_dateTime;
        else if (column.type == TExportType::Number)
            format = numberFormat(column.decimals);
        m_columnFormats << format;
        // A width over 100 is capped at 100. With no width given, text columns get 20 and other
        // columns 12.
        const double width = column.width > 0 ? std::min(column.width, 100.0)
                                              : (column.type == TExportType::Text ? 20.0 : 12.0);
        check(xlsx().worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr),
              "column");
        const QByteArray caption = column.caption.toUtf8();
        check(xlsx().worksheet_write_string(
                      m_sheet, 0, lxw_col_t(c), caption.constData(), m_header),
              "header");
    }
    // Freezing the first row keeps the header visible while scrolling; an empty column list writes
    // no header, so no pane is frozen.
    if (!columns.isEmpty())
        xlsx().worksheet_freeze_panes(m_sheet, 1, 0);
    // Data starts on the row below the header; libxlsxwriter rows are zero-based.
    m_row = 1;
}

void TXlsxExport::AddRow(const QVariantList &values)
{
    // A row that arrives without a sheet gets an unnamed sheet with no columns, so its values are
    // dropped and only the row counter moves on.
    if (!m_sheet)
        BeginSheet(QString(), {});
    // Values beyond the declared columns are ignored, and missing trailing values leave their
    // cells empty.
    const int count = std::min(int(values.size()), int(m_columns.size()));
    for (int c = 0; c < count; ++c) {
        const QVariant &value = values[c];
        // A null or invalid value leaves the cell unwritten, so it stays empty.
        if (value.isNull() || !value.isValid())
            continue;
        const lxw_col_t col = lxw_col_t(c);
        const lxw_row_t row = lxw_row_t(m_row);
        lxw_format *format = m_columnFormats[c];
        int error = LXW_NO_ERROR;
        switch (m_columns[c].type) {
        case TExportType::Integer:
        case TExportType::Number: {
            bool ok = false;
            const double number = value.toDouble(&ok);
            // A value that does not convert to a number, or gives NaN or infinity, is written
            // below as its text and without the number format.
            if (ok && std::isfinite(number)) {
                error = xlsx().worksheet_write_number(m_sheet, row, col, number, format);
                break;
            }
            m_utf8 = value.toString().toUtf8();
            error = xlsx().worksheet_write_string(m_sheet, row, col, m_utf8.constData(), nullptr);
            break;
        }
        case TExportType::Date:
        case TExportType::DateTime: {
            // A plain QDate is taken at midnight; any other value goes through toDateTime. If the
            // result is invalid, the original text is written instead.
            const QDateTime stamp = value.metaType().id() == QMetaType::QDate
                                            ? QDateTime(value.toDate(), QTime(0, 0))
                                            : value.toDateTime();
            if (stamp.isValid()) {
                lxw_datetime when = toLxw(stamp.date(), stamp.time());
                error = xlsx().worksheet_write_datetime(m_sheet, row, col, &when, format);
                break;
            }
            m_utf8 = value.toString().toUtf8();
            error = xlsx().worksheet_write_string(m_sheet, row, col, m_utf8.constData(), nullptr);
            break;
        }
        case TExportType::Boolean:
            error = xlsx().worksheet_write_boolean(
                    m_sheet, row, col, value.toBool() ? 1 : 0, nullptr);
            break;
        case TExportType::Text:
            // Always a string cell: never a number, a date or a formula.
            m_utf8 = value.toString().toUtf8();
            // An empty string writes no cell, so the cell stays blank.
            if (!m_utf8.isEmpty())
                error = xlsx().worksheet_write_string(
                        m_sheet, row, col, m_utf8.constData(), nullptr);
            break;
        }
        // Any failed write throws here, which stops the row and leaves the file to be discarded.
        check(error, "cell");
    }
    // The row advances even when every value was skipped, so the output keeps one row per AddRow
    // call.
    ++m_row;
}

void TXlsxExport::Commit()
{
    // A second Commit lands here, because the first one cleared m_workbook.
    if (!m_workbook)
        throw LxError(LxTr("Файл \"%1\" уже записан").arg(m_fileName));
    // m_sheetNames stays empty until BeginSheet is called, so this ensures the file holds at least
    // one sheet.
    if (m_sheetNames.isEmpty())
        BeginSheet(QString(), {});
    const lxw_error error = xlsx().workbook_close(m_workbook);
    // The pointer is cleared before check can throw, so the destructor never closes the workbook a
    // second time.
    m_workbook = nullptr;
    check(error, "close");
    // The temporary file was made for the owner only; the result gets the old file's
    // permissions, or those of a new file.
    const QFileDevice::Permissions permissions
            = QFile::exists(m_fileName) ? QFile::permissions(m_fileName)
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(m_tempName, permissions);
    const QByteArray from = QFile::encodeName(m_tempName);
    const QByteArray to = QFile::encodeName(m_fileName);
    // std::rename replaces an existing target in one step within the directory. On failure
    // m_tempName is still set, so the destructor deletes the temporary file.
    if (std::rename(from.constData(), to.constData()) != 0)
        throw LxError(LxTr("Не удалось записать файл \"%1\"").arg(m_fileName));
    // Clearing the name keeps the destructor from removing the file that now sits at the target
    // path.
    m_tempName.clear();
}
