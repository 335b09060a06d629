// velmrtf FILE.rtf            prints the plain text (UTF-8)
// velmrtf --rewrite IN OUT    reads IN and writes it again as OUT

#include <velmrtf/plaintext.h>
#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>

namespace {

// Exits with 2 for a wrong command line, apart from the 1 used when reading or writing fails.
int usage()
{
    std::fprintf(stderr,
                 "usage: velmrtf FILE.rtf\n"
                 "       velmrtf --rewrite IN.rtf OUT.rtf\n");
    return 2;
}

// Reads the file into the document; an error aborts, while warnings are printed with the file name
// and still count as success.
bool load(const QString &fileName, QTextDocument &document)
{
    rtf::Reader reader;
    if (!reader.readFile(fileName, &document)) {
        std::fprintf(stderr, "velmrtf: %s\n", qPrintable(reader.errorString()));
        return false;
    }
    for (const QString &warning : reader.warnings())
        std::fprintf(stderr, "velmrtf: %s: %s\n", qPrintable(fileName), qPrintable(warning));
    return true;
}

} // namespace

// One argument not starting with "--" prints the plain text; "--rewrite IN OUT" reads and writes
// again; anything else prints the usage.
int main(int argc, char **argv)
{
    // images and fonts need a Gui application; no window is ever shown
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // mid(1) drops the program name.
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && !args[0].startsWith(u"--")) {
        QTextDocument document;
        if (!load(args[0], document))
            return 1;
        const QByteArray text = rtf::PlainText::of(&document).toUtf8();
        // The text is written as raw UTF-8 bytes with no newline added.
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    if (args.size() == 3 && args[0] == u"--rewrite") {
        QTextDocument document;
        if (!load(args[1], document))
            return 1;
        rtf::Writer writer;
        if (!writer.writeFile(args[2], &document)) {
            std::fprintf(stderr, "velmrtf: %s\n", qPrintable(writer.errorString()));
            return 1;
        }
        return 0;
    }
    return usage();
}
