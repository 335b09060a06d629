// velmscript [--max-steps N] [--max-memory MB] FILE [--call NAME args...]: compiles and runs a
// script, prints its output and errors.

#include <velmscript/engine.h>

#include <QCoreApplication>

#include <cstdio>

using namespace script;

static void err(const QString &s)
{
    // Appends a newline and writes the UTF-8 bytes to stderr.
    QByteArray b = (s + QLatin1Char('\n')).toUtf8();
    fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

static Value argValue(const QString &s)
{
    int64_t i;
    // Integer text wins over float text, and anything else stays a string: "10" is an Int, "1,5" a
    // Float 1.5, "abc" a String.
    if (tryStrToInt(s, i))
        return Value(i);
    double d;
    if (tryStrToFloat(s, d))
        return Value(d);
    return Value(s);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    Limits limits;
    // Option parsing stops at the first unknown option or missing, non-numeric or negative value,
    // leaving that argument first so the usage check below reports it.
    while (args.size() >= 2 && args[0].startsWith(QLatin1String("--max-"))) {
        bool ok = false;
        const qint64 n = args[1].toLongLong(&ok);
        if (!ok || n < 0)
            break;
        // Megabytes are shifted into bytes, and the bound keeps the shift within int64_t.
        if (args[0] == QLatin1String("--max-steps"))
            limits.maxSteps = n;
        else if (args[0] == QLatin1String("--max-memory") && n <= (INT64_MAX >> 20))
            limits.maxMemory = n << 20;
        else
            break;
        args = args.mid(2);
    }
    if (args.isEmpty() || args[0] == QLatin1String("--help")
        || args[0].startsWith(QLatin1String("--"))) {
        err(QStringLiteral("usage: velmscript [--max-steps N] [--max-memory MB] FILE "
                           "[--call NAME [ARGS...]]"));
        return 2;
    }
    Engine engine;
    engine.setLimits(limits);
    engine.setOutput([](const QString &s) {
        QByteArray b = s.toUtf8();
        fwrite(b.constData(), 1, size_t(b.size()), stdout);
        fflush(stdout);
    });
    if (!engine.compileFile(args[0])) {
        err(QStringLiteral("Compile error: ") + engine.compileError().text());
        return 1;
    }
    Status st = engine.runMain();
    Value result;
    // A function is called only after the main program succeeded, and only with --call NAME given
    // right after the file.
    if (st == Status::Ok && args.size() > 2 && args[1] == QLatin1String("--call")) {
        std::vector<Value> callArgs;
        for (int i = 3; i < args.size(); ++i)
            callArgs.push_back(argValue(args[i]));
        st = engine.call(args[2], callArgs, &result);
        if (st == Status::Ok && !result.isEmpty()) {
            // An Empty result prints nothing, and Null prints as "Null".
            QByteArray b = (result.isNull() ? QStringLiteral("Null") : result.toString()).toUtf8();
            printf("%s\n", b.constData());
        }
    }
    // Exit codes: 0 success, 1 compile or runtime error, 2 usage, 3 aborted.
    switch (st) {
    case Status::Ok:
        return 0;
    case Status::Aborted:
        err(QStringLiteral("Aborted"));
        return 3;
    default:
        err(QStringLiteral("Runtime error: ") + engine.runtimeError().exceptionClass
            + QStringLiteral(": ") + engine.runtimeError().text());
        return 1;
    }
}
