// Feeds arbitrary bytes to the RTF reader, and what it read to the writer and the reader again:
// errors and warnings, never a crash, a hang or memory without bound.
// Run: fuzz_rtf_reader -dict=rtf.dict -max_len=65536 corpus/

#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_rtf_reader";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
    QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
    // most inputs would stop at the header check; give them one
    if (!rtf::Reader::isRtf(rtf))
        rtf.prepend("{\\rtf1 ");
    QTextDocument doc;
    rtf::Reader reader;
    if (reader.read(rtf, &doc)) {
        QTextDocument again;
        rtf::Reader().read(rtf::Writer().write(&doc), &again);
    }
    return 0;
}
