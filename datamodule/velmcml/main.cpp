// velmcml: turns an XML definition file into its encoded ".cml" form and back.

#include <velmdm/security.h>
#include <velmdm/xmlsecurity.h>

#include <lxlib/lxerror.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// File and data failures return 1; bad command lines return 2.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// The file name leads every message, so a caller can tell which file failed.
[[noreturn]] void raiseFileError(const QString &fileName, const QString &message)
{
    throw LxError(QStringLiteral("%1: %2").arg(fileName, message));
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        raiseFileError(fileName, file.errorString());
    QByteArray content = file.readAll();
    // An error while reading after a successful open is reported too, rather than returning
    // partial content.
    if (file.error() != QFileDevice::NoError)
        raiseFileError(fileName, file.errorString());
    return content;
}

// Writes through a temporary file renamed into place, so a failure leaves no partial output.
void writeFile(const QString &fileName, const QByteArray &content)
{
    // A short write also counts as failure; the target is replaced only when commit succeeds, so a
    // missing output folder or a failed write leaves any existing file unchanged.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        raiseFileError(fileName, file.errorString());
}

void encode(const QString &input, const QString &output, quint8 key)
{
    const QByteArray xml = readFile(input);
    // A definition file must load once decoded, so malformed XML is refused before encoding.
    QDomDocument document;
    // The parsed document is only a check and is discarded; the raw input bytes are what get
    // encoded.
    SetXmlContent(document, xml, input);
    // One encoded line is written, followed by CR LF.
    writeFile(output, EncodeString(xml, key) + "\r\n");
}

void decode(const QString &input, const QString &output, quint8 key)
{
    // writeFile is reached only once DecodeFile has returned, so a failed decode creates or
    // changes no output.
    writeFile(output, DecodeFile(input, key));
}

void printError(const QString &message)
{
    QString text = message;
    // CR LF in messages becomes LF so each line prints once on the terminal; the text is converted
    // to the local 8-bit encoding.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fprintf(stderr, "velmcml: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Encodes XML definition files into the .cml form and decodes them."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("encode or decode"));
    parser.addPositionalArgument(QStringLiteral("input"), QStringLiteral("the file to read"));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("the file to write"));
    const QCommandLineOption keyOption(
            QStringLiteral("key"),
            QStringLiteral("Key number 0..255 (default %1).").arg(DefinitionFileKey),
            QStringLiteral("N"),
            QString::number(DefinitionFileKey));
    parser.addOption(keyOption);
    // A parse failure, such as an unknown option, is a usage error with exit code 2.
    if (!parser.parse(application.arguments())) {
        printError(parser.errorText());
        return UsageError;
    }
    // showHelp prints the help and exits the process with code 0 without returning.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Success);

    const QStringList arguments = parser.positionalArguments();
    bool keyValid = false;
    // Base-10 parse of the key: "x" fails and sets keyValid to false, while "256" parses but is
    // rejected below, so the later cast to quint8 never truncates.
    const uint key = parser.value(keyOption).toUInt(&keyValid, 10);
    const bool commandValid = arguments.size() == 3
                              && (arguments[0] == QLatin1String("encode")
                                  || arguments[0] == QLatin1String("decode"));
    // Anything other than exactly three positional arguments, an unknown command, or a bad key
    // prints the usage line and returns 2.
    if (!commandValid || !keyValid || key > 255) {
        printError(QStringLiteral("usage: velmcml [--key N] encode|decode INPUT OUTPUT"));
        return UsageError;
    }

    // Only LxError is caught; file, XML and decode failures are reported this way with exit code
    // 1.
    try {
        if (arguments[0] == QLatin1String("encode"))
            encode(arguments[1], arguments[2], quint8(key));
        else
            decode(arguments[1], arguments[2], quint8(key));
    } catch (const LxError &error) {
        printError(error.message());
        return Failure;
    }
    return Success;
}
