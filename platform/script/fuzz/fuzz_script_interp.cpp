// Compiles and runs arbitrary scripts under a step and a memory budget: every ending must be a
// status (errors included), never a crash, a hang or a sanitizer report, and all the memory
// the values were charged is given back with the engine.

#include "fuzzhost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static void runScript(const uint8_t *data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int64_t before = script::MemoryMeter::used();
    runScript(data, size);
    if (script::MemoryMeter::used() != before)
        std::abort();
    return 0;
}

static void runScript(const uint8_t *data, size_t size)
{
    script::Engine engine;
    prepareFuzzEngine(engine);
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!engine.compile(text, QStringLiteral("fuzz.pas")))
        return;
    engine.runMain();
    for (const char *fn : {"Main", "Run", "F", "P"})
        if (engine.hasFunction(QString::fromLatin1(fn)))
            engine.call(QString::fromLatin1(fn), {script::Value(int64_t(1))});
}
