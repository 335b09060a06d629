/*
 * Maps the codes of a failed status to a Russian user text with an optional hint, using a fixed
 * table of rules scanned in order. findRule picks the first rule whose codes appear in the status
 * and whose listed system error numbers, when there are any, include the status's number. It also
 * collects the text arguments of the code that matched, or of the code named by argsOf. userText
 * translates the rule's text, fills its "%s" markers in order and appends the translated hint on a
 * new line; hint returns the hint alone, and an empty result means no rule matched.
 */
#include "errortexts.h"

#include "error.h"

#include <lxlib/lxnls.h>

#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>

namespace fb {

namespace {

// Hints shared by several rules; each is only marked for translation here and is translated when a
// text is built.
const char PathHint[] = LxTrNoop("Проверьте путь к базе данных в программе настройки подключения.");
const char ServerHint[]
        = LxTrNoop("Проверьте имя сервера в программе настройки подключения, работу сети "
                   "и то, что сервер базы данных запущен.");
const char RightsHint[] = LxTrNoop("Проверьте права на файл базы данных и на его папку.");
const char RetryHint[] = LxTrNoop("Повторите действие позже.");
const char AdminHint[] = LxTrNoop("Обратитесь к администратору системы.");
const char CloseHint[] = LxTrNoop("Закройте программу, которая работает с этой базой данных, "
                                  "и повторите попытку.");

// One common error: found when any of the codes is in the status (and, when osErrors is not
// empty, the system's error number is one of them). The "%s" of the text take the arguments
// at these indexes of the code's own arguments, or of argsOf's when that is given.
struct Rule
{
    // Any one of these gds codes in the status selects the rule.
    std::initializer_list<qint64> codes;
    // When not empty, the status's system error number must be one of these, or the rule is
    // skipped.
    std::initializer_list<int> osErrors;
    const char *text;
    // For each "%s" of text in turn, the index into the chosen argument list; an index past its
    // end gives an empty string.
    std::initializer_list<int> arguments;
    // Null when the user has nothing to do about the error.
    const char *hint;
    // Zero means the arguments come from the matched code; otherwise from this code's position in
    // the status.
    qint64 argsOf = 0;
};

// Order matters because the first matching rule wins: isc_already_opened comes before every
// isc_io_error rule, and the isc_io_error rules with system error numbers come before the generic
// one that catches the rest, so an isc_io_error with ENOENT stops at the "not found" text.
const Rule rules[] = {
        {{isc_already_opened},
         {},
         LxTrNoop("Файл базы данных \"%s\" уже открыт другой программой."),
         {1},
         CloseHint,
         isc_io_error},
        {{isc_io_error},
         {ENOENT, ENOTDIR},
         LxTrNoop("Файл базы данных \"%s\" не найден."),
         {1},
         PathHint},
        {{isc_io_error},
         {EACCES, EPERM},
         LxTrNoop("Нет доступа к файлу базы данных \"%s\": недостаточно прав."),
         {1},
         RightsHint},
        {{isc_io_error},
         {EROFS},
         LxTrNoop("Файл базы данных \"%s\" находится на диске, доступном только для чтения."),
         {1},
         RightsHint},
        {{isc_io_error},
         {ENOSPC},
         LxTrNoop("Нет места на диске для файла базы данных \"%s\"."),
         {1},
         AdminHint},
        {{isc_io_error},
         {},
         LxTrNoop("Ошибка ввода-вывода при работе с файлом базы данных \"%s\"."),
         {1},
         PathHint},
        {{isc_bad_db_format}, {}, LxTrNoop("Файл \"%s\" не является базой данных."), {0}, PathHint},
        {{isc_login}, {}, LxTrNoop("Имя пользователя или пароль введены не верно."), {}, nullptr},
        {{isc_no_priv},
         {},
         LxTrNoop("Нет прав на доступ к объекту базы данных \"%s\"."),
         {2},
         AdminHint},
        {{isc_update_conflict, isc_deadlock, isc_lock_conflict, isc_lock_timeout},
         {},
         LxTrNoop("Данные изменены или заняты другим пользователем."),
         {},
         RetryHint},
        {{isc_read_only_database},
         {},
         LxTrNoop("База данных открыта только для чтения: изменения невозможны."),
         {},
         AdminHint},
        {{isc_shutdown, isc_att_shutdown},
         {},
         LxTrNoop("База данных остановлена администратором."),
         {},
         RetryHint},
        {{isc_network_error, isc_net_connect_err},
         {},
         LxTrNoop("Нет связи с сервером базы данных \"%s\"."),
         {0},
         ServerHint,
         isc_network_error},
        {{isc_connect_reject},
         {},
         LxTrNoop("Сервер базы данных отклонил подключение."),
         {},
         ServerHint},
        {{isc_net_read_err, isc_net_write_err, isc_conn_lost, isc_lost_db_connection},
         {},
         LxTrNoop("Соединение с сервером базы данных потеряно."),
         {},
         nullptr},
        {{isc_unavailable},
         {},
         LxTrNoop("База данных недоступна."),
         {},
         LxTrNoop("Проверьте путь к базе данных в программе настройки подключения и то, что сервер "
                  "базы данных запущен.")},
        {{isc_lock_dir_access},
         {},
         LxTrNoop("Нет доступа к папке блокировок базы данных \"%s\"."),
         {0},
         AdminHint},
        {{isc_virmemexh},
         {},
         LxTrNoop("Недостаточно памяти для работы с базой данных."),
         {},
         nullptr},
        {{isc_db_corrupt}, {}, LxTrNoop("Файл базы данных повреждён."), {}, AdminHint},
        {{isc_unique_key_violation},
         {},
         LxTrNoop("Такая запись уже есть (ограничение \"%s\" таблицы \"%s\")."),
         {0, 1},
         nullptr},
        {{isc_no_dup}, {}, LxTrNoop("Такая запись уже есть (индекс \"%s\")."), {0}, nullptr},
        {{isc_foreign_key},
         {},
         LxTrNoop("Запись связана с другими данными (ограничение \"%s\" таблицы \"%s\")."),
         {0, 1},
         nullptr},
        {{isc_check_constraint},
         {},
         LxTrNoop("Значение не допускается ограничением \"%s\" таблицы \"%s\"."),
         {0, 1},
         nullptr},
};

bool contains(std::initializer_list<qint64> list, qint64 value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The index of the first code of the rule in the status; -1 when the rule does not apply.
int match(const Rule &rule, const ErrorTexts::Details &details)
{
    // The system error filter is checked first; with osError 0, a rule that lists numbers never
    // matches.
    if (rule.osErrors.size() != 0
        && std::find(rule.osErrors.begin(), rule.osErrors.end(), details.osError)
                   == rule.osErrors.end())
        return -1;
    // Status codes are scanned in status order, so the index is that of the earliest status code
    // the rule knows.
    for (size_t i = 0; i < details.codes.size(); ++i)
        if (contains(rule.codes, details.codes[i]))
            return int(i);
    return -1;
}

const Rule *findRule(const ErrorTexts::Details &details, QStringList &arguments)
{
    for (const Rule &rule : rules) {
        int index = match(rule, details);
        if (index < 0)
            continue;
        // For example, isc_already_opened carries no file name itself, so the name is taken from
        // the isc_io_error arguments; if that code is absent, index becomes -1 and the arguments
        // stay empty.
        if (rule.argsOf != 0) {
            const auto at = std::find(details.codes.begin(), details.codes.end(), rule.argsOf);
            index = at == details.codes.end() ? -1 : int(at - details.codes.begin());
        }
        // The arguments are always overwritten, so the caller's list never keeps earlier values.
        arguments = index >= 0 && size_t(index) < details.arguments.size()
                            ? details.arguments[size_t(index)]
                            : QStringList();
        return &rule;
    }
    return nullptr;
}

} // namespace

QString ErrorTexts::userText(const Details &details)
{
    QStringList arguments;
    const Rule *rule = findRule(details, arguments);
    if (!rule)
        return {};
    // The text is translated before the markers are filled, so a translation must keep the same
    // number and order of "%s".
    QString text = Error::translate(QString::fromUtf8(rule->text));
    qsizetype from = 0;
    for (int index : rule->arguments) {
        // Searching from after the last inserted argument keeps a "%s" inside an argument from
        // being replaced again: with indexes {0, 1} and arguments ("PK_A", "T"), the first marker
        // becomes PK_A, the search resumes after it, and the second becomes T.
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        // With fewer markers than indexes, the remaining indexes are ignored.
        if (at < 0)
            break;
        const QString argument = index < arguments.size() ? arguments[index] : QString();
        text.replace(at, 2, argument);
        from = at + argument.size();
    }
    if (rule->hint)
        text += QLatin1Char('\n') + Error::translate(QString::fromUtf8(rule->hint));
    return text;
}

QString ErrorTexts::hint(const Details &details)
{
    QStringList arguments;
    const Rule *rule = findRule(details, arguments);
    return rule && rule->hint ? Error::translate(QString::fromUtf8(rule->hint)) : QString();
}

} // namespace fb
