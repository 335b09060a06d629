// Hostile scripts: sizes that overflow, memory and step budgets, files that never end. Each
// must end with a compile error or a script error the host can report, never a signal, an
// escaping C++ exception or the process's memory taken.

#include <velmscript/engine.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

using namespace script;

namespace {

// Gathers what one script run produced; status, exceptionClass and message stay default when the
// script fails to compile.
struct Outcome
{
    QString compileError; // empty when the script compiled
    Status status = Status::Ok;
    QString exceptionClass;
    QString message;
    QString output;
};

// Runs a script with a small memory budget (the default one where the case asks for it), so
// that the cases that fill it end quickly.
Outcome run(const QString &text, int64_t memory = int64_t(32) << 20, int64_t steps = 0)
{
    Engine e;
    Limits l;
    l.maxMemory = memory;
    l.maxSteps = steps;
    e.setLimits(l);
    Outcome o;
    e.setOutput([&](const QString &s) { o.output += s; });
    e.addFunction(QStringLiteral("procedure HostBadAlloc"),
                  [](Args &) -> Value { throw std::bad_alloc(); });
    e.addFunction(QStringLiteral("procedure HostLengthError"), [](Args &) -> Value {
        std::vector<int> v;
        // Reserving past max_size throws std::length_error before any memory is allocated.
        v.reserve(v.max_size() + size_t(1)); // std::length_error
        return Value();
    });
    // A compile error ends here with status left Ok; callers tell the two apart by compileError
    // being non-empty.
    if (!e.compile(text, QStringLiteral("hostile.pas"))) {
        o.compileError = e.compileError().text();
        return o;
    }
    o.status = e.runMain();
    o.exceptionClass = e.runtimeError().exceptionClass;
    o.message = e.runtimeError().message;
    return o;
}

struct CompileCase
{
    const char *name;
    const char *script;
    const char *error; // part of the expected compile error
};

// The bounds cases overflow int64 when the element count is worked out:
// -9223372036854775807..9223372036854775807 is more than 2^64-2 elements. The size cases multiply:
// two dimensions of 60000001 elements give about 3.6e15 elements. The uses cases name paths that
// are not regular files.
const CompileCase compileCases[] = {
        {"FullInt64Bounds",
         "var a: array[-9223372036854775807..9223372036854775807] of Integer;\nbegin end.",
         "Invalid array bounds at hostile.pas 1:8"},
        {"FullInt64BoundsLocal",
         "procedure P;\nvar a: array[-9223372036854775807..9223372036854775807] of Integer;\n"
         "begin end;\nbegin P; end.",
         "Invalid array bounds"},
        {"MinToZeroBounds",
         "type T = array[-9223372036854775807 - 1..0] of Byte;\nbegin end.",
         "Invalid array bounds"},
        {"DimensionsMultiplyPastTheLimit",
         "var a: array[0..60000000, 0..60000000] of Integer;\nbegin end.",
         "Data type too large"},
        {"NestedTypesMultiplyPastTheLimit",
         "type T = array[0..50000000] of Integer;\nvar a: array[0..50000000] of T;\nbegin end.",
         "Data type too large"},
        {"RecordOfLargeArrays",
         "type R = record a, b, c, d, e, f: array[0..60000000] of Integer; end;\nbegin end.",
         "Data type too large"},
        {"UsesDevZero",
         "uses '/dev/zero';\nbegin end.",
         "Unit '/dev/zero' cannot be read: not a regular file at hostile.pas 1:6"},
        {"UsesADirectory",
         "uses '/tmp';\nbegin end.",
         "Unit '/tmp' cannot be read: not a regular file"},
};

class HostileCompile : public ::testing::TestWithParam<CompileCase>
{};

TEST_P(HostileCompile, IsACompileError)
{
    const CompileCase &c = GetParam();
    Outcome o = run(QString::fromUtf8(c.script));
    // A substring match, so cases may leave out the position suffix of the error text.
    EXPECT_TRUE(o.compileError.contains(QString::fromUtf8(c.error)))
            << o.compileError.toStdString();
}

// The case's name becomes the test's name in the report.
INSTANTIATE_TEST_SUITE_P(Scripts,
                         HostileCompile,
                         ::testing::ValuesIn(compileCases),
                         [](const ::testing::TestParamInfo<CompileCase> &info) {
                             return std::string(info.param.name);
                         });

// A global variable's initial value is made while compiling: past the budget it is a compile
// error at its declaration.
TEST(HostileCompile, GlobalArrayPastTheDefaultBudget)
{
    // Passing the default budget instead of run's 32 MB; the 60000001-element global still does
    // not fit, and fails at its declaration, 1:8.
    Outcome o = run(QStringLiteral("var a: array[0..60000000] of Integer;\nbegin end."),
                    Limits().maxMemory);
    EXPECT_EQ(o.compileError, QStringLiteral("Out of memory at hostile.pas 1:8"));
}

struct RunCase
{
    const char *name;
    const char *script;
    Status status;
    const char *exceptionClass; // of the error that ended the run, empty for none
    const char *output;         // what the script wrote
};

// ExtremeBounds has 8 elements, from -9223372036854775807 to -9223372036854775800; index 100 is
// past High, so ERangeError comes after the two WriteLns. In LocalArrays the first frame's 1500001
// Integers fit and the second frame's do not. DynamicArray shows a failed SetLength leaves room
// for a later one. StringListAddsItself doubles 2 items three times to 16. The DupeString count
// times 3 characters passes int64 and ends as EOutOfMemory, and the FormatWidths case asks for
// 5000 × 10000 characters.
const RunCase runCases[] = {
        {"ExtremeBoundsIndexed",
         "var a: array[-9223372036854775807..-9223372036854775800] of Integer;\nbegin\n"
         "  a[-9223372036854775807] := 5; WriteLn(a[-9223372036854775807]);\n"
         "  WriteLn(High(a));\n  a[100] := 1;\nend.",
         Status::Error,
         "ERangeError",
         "5\n-9223372036854775800\n"},
        {"LocalArraysPastTheBudgetAreCatchable",
         "procedure P(n: Integer);\nvar a: array[0..1500000] of Integer;\n"
         "begin a[0] := n; WriteLn(n); P(n + 1); end;\n"
         "begin\n  try P(1); except on E: EOutOfMemory do WriteLn('caught: ', E.Message); end;\n"
         "end.",
         Status::Ok,
         "",
         "1\ncaught: Out of memory\n"},
        {"DynamicArrayPastTheBudget",
         "var a: array of Integer;\nbegin\n"
         "  try SetLength(a, 50000000); except on E: EOutOfMemory do WriteLn('caught'); end;\n"
         "  SetLength(a, 1000); WriteLn(Length(a));\nend.",
         Status::Ok,
         "",
         "caught\n1000\n"},
        {"ArrayOfRecordsFillsTheBudget",
         "type R = record a: array[0..1000] of Integer; end;\nvar x: array of R;\n"
         "begin SetLength(x, 1000000); end.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"ManyLargeStrings",
         "var L: array of string; s: string; i: Integer;\nbegin\n  SetLength(L, 1000);\n"
         "  s := StringOfChar('x', 1000000);\n  for i := 0 to 999 do L[i] := s + IntToStr(i);\n"
         "end.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"StringDoubling",
         "var s: string;\nbegin s := 'x'; while True do s := s + s; end.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"StringAppendedInPlace",
         "var s: string;\nbegin while True do s := s + StringOfChar('q', 100000) + '.'; end.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"StringListGrows",
         "var L: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n"
         "  i := 0;\n  while True do begin L.Add(StringOfChar('y', 1000) + IntToStr(i)); "
         "Inc(i); end;\nend.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"StringListAddsItself",
         "var L: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n"
         "  L.Add('a'); L.Add('b');\n  for i := 1 to 3 do L.AddStrings(L);\n"
         "  WriteLn(L.Count); L.Clear; WriteLn(L.Count);\nend.",
         Status::Ok,
         "",
         "16\n0\n"},
        {"ListGrows",
         "var L: TList;\nbegin L := TList.Create; while True do L.Add(nil); end.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"ObjectsLeak",
         "begin while True do TObject.Create; end.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"DupeStringCountOverflows",
         "var s: string;\nbegin s := DupeString('abc', 4611686018427387904); end.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"VarArrayCreateFullRange",
         "var v: Variant;\n"
         "begin v := VarArrayCreate([-9223372036854775807, 9223372036854775807], 12); end.",
         Status::Error,
         "EVariantError",
         ""},
        {"FormatWidthsAddUp",
         "var s, f: string; i: Integer;\nbegin\n  f := '';\n"
         "  for i := 1 to 5000 do f := f + '%0:10000d';\n  s := Format(f, [1]);\nend.",
         Status::Error,
         "EOutOfMemory",
         ""},
        {"HostBadAllocIsCatchable",
         "begin\n  try HostBadAlloc; except on E: EOutOfMemory do WriteLn('caught'); end;\nend.",
         Status::Ok,
         "",
         "caught\n"},
        {"HostLengthErrorIsCatchable",
         "begin\n  try HostLengthError; except on E: EOutOfMemory do WriteLn('caught'); end;\n"
         "  HostLengthError;\nend.",
         Status::Error,
         "EOutOfMemory",
         "caught\n"},
        {"LoadFileToStringDevZero",
         "begin\n  try LoadFileToString('/dev/zero');\n"
         "  except on E: EFOpenError do WriteLn(E.Message); end;\nend.",
         Status::Ok,
         "",
         "Cannot open file \"/dev/zero\": not a regular file\n"},
        {"LoadFromFileDevZero",
         "var L: TStringList;\nbegin\n  L := TStringList.Create;\n"
         "  L.LoadFromFile('/dev/zero');\nend.",
         Status::Error,
         "EFOpenError",
         ""},
};

class Hostile : public ::testing::TestWithParam<RunCase>
{};

TEST_P(Hostile, EndsWithAScriptError)
{
    const RunCase &c = GetParam();
    Outcome o = run(QString::fromUtf8(c.script));
    // ASSERT stops the case at a compile error, since then status and output would mean nothing.
    ASSERT_TRUE(o.compileError.isEmpty()) << o.compileError.toStdString();
    EXPECT_EQ(int(o.status), int(c.status)) << o.message.toStdString();
    // An empty expected class means the run ended without an error.
    EXPECT_EQ(o.exceptionClass.toStdString(), c.exceptionClass) << o.message.toStdString();
    EXPECT_EQ(o.output.toStdString(), c.output);
}

INSTANTIATE_TEST_SUITE_P(Scripts,
                         Hostile,
                         ::testing::ValuesIn(runCases),
                         [](const ::testing::TestParamInfo<RunCase> &info) {
                             return std::string(info.param.name);
                         });

// Whatever a run charged is given back when its values go: a failed run leaves nothing counted
// behind, and the next run of the same engine has its whole budget again.
TEST(Budgets, MemoryIsGivenBackAndTheEngineRunsAgain)
{
    // MemoryMeter::used is read before and after, so anything charged outside this block does not
    // affect the comparison.
    const int64_t before = MemoryMeter::used();
    {
        Engine e;
        Limits l;
        l.maxMemory = int64_t(16) << 20;
        e.setLimits(l);
        QString out;
        e.setOutput([&](const QString &s) { out += s; });
        // The script keeps up to 1000 strings of 100000 or more characters alive in a ring, so the
        // total it holds grows until the 16 MB budget is spent.
        ASSERT_TRUE(e.compile(QStringLiteral(
                "var keep: array of string; n: Integer;\n"
                "begin\n  SetLength(keep, 1000); n := 0;\n"
                "  while True do begin keep[n mod 1000] := StringOfChar('z', 100000 + n);"
                " Inc(n); end;\nend.")));
        EXPECT_EQ(e.runMain(), Status::Error);
        EXPECT_EQ(e.runtimeError().exceptionClass, QStringLiteral("EOutOfMemory"));
        EXPECT_EQ(e.runMain(), Status::Error); // the same ending again: the budget is whole
        EXPECT_EQ(e.runtimeError().exceptionClass, QStringLiteral("EOutOfMemory"));
    }
    // Once the engine is gone, the meter is back where it started, so the failed runs charged
    // nothing that stayed counted.
    EXPECT_EQ(MemoryMeter::used(), before);
}

// A string appended to in place holds more room than its length: the room is what is charged.
TEST(Budgets, StringsGrownInPlaceAreChargedForTheirRoom)
{
    const int64_t before = MemoryMeter::used();
    {
        Engine e;
        QString out;
        e.setOutput([&](const QString &s) { out += s; });
        e.addFunction(QStringLiteral("function ChargedForRoom(const S: string): Boolean"),
                      [](Args &a) {
                          // An empty string has no box, so it has nothing to be charged and
                          // passes.
                          if (a[0].t != VType::String || !a[0].p)
                              return Value(true);
                          auto *b = static_cast<StrBox *>(a[0].p);
                          // The charge must cover the string's capacity, not only its length.
                          return Value(b->charged >= stringCharge(b->s.capacity()));
                      });
        ASSERT_TRUE(e.compile(QStringLiteral("var s: string; i, bad: Integer;\n"
                                             "begin\n  bad := 0;\n  for i := 1 to 20000 do begin\n"
                                             "    s := s + IntToStr(i) + ',';\n"
                                             "    if not ChargedForRoom(s) then Inc(bad);\n  end;\n"
                                             "  WriteLn(Length(s), ' ', bad);\nend.")));
        EXPECT_EQ(e.runMain(), Status::Ok) << e.runtimeError().message.toStdString();
        // The digits of 1 to 20000 come to 9 + 180 + 2700 + 36000 + 50005 = 88894, and 20000
        // commas make 108894.
        EXPECT_EQ(out, QStringLiteral("108894 0\n"));
    }
    EXPECT_EQ(MemoryMeter::used(), before);
}

TEST(Budgets, StepBudgetEndsTheRunAfterTheFinallyBlocks)
{
    // The except block does not catch EStepLimit, so "not an exception" is never written, while
    // the finally block still runs before the run ends with the limit in its message.
    Outcome o = run(QStringLiteral("var n: Integer;\nbegin\n  try\n    try\n"
                                   "      while True do Inc(n);\n"
                                   "    except WriteLn('not an exception'); end;\n"
                                   "  finally\n    WriteLn('finally ran');\n  end;\nend."),
                    int64_t(32) << 20,
                    100000);
    EXPECT_EQ(o.status, Status::Error);
    EXPECT_EQ(o.exceptionClass, QStringLiteral("EStepLimit"));
    EXPECT_TRUE(o.message.contains(QStringLiteral("100000"))) << o.message.toStdString();
    EXPECT_EQ(o.output, QStringLiteral("finally ran\n"));

    // an endless finally block ends all the same
    o = run(QStringLiteral("begin\n  try\n    while True do ;\n  finally\n"
                           "    while True do ;\n  end;\nend."),
            int64_t(32) << 20,
            1000);
    EXPECT_EQ(o.status, Status::Error);
    EXPECT_EQ(o.exceptionClass, QStringLiteral("EStepLimit"));

    // a run within the budget is untouched, and the count starts again with each run
    Engine e;
    Limits l;
    // 50 steps is enough for the 40-pass loop, and the second run also succeeds because the count
    // starts again with each run.
    l.maxSteps = 50;
    e.setLimits(l);
    e.setOutput([](const QString &) {});
    ASSERT_TRUE(e.compile(QStringLiteral("var i: Integer;\nbegin for i := 1 to 40 do ; end.")));
    EXPECT_EQ(e.runMain(), Status::Ok);
    EXPECT_EQ(e.runMain(), Status::Ok);
}

TEST(Budgets, ScriptFilesAreRegularAndOfASaneSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile big(dir.filePath(QStringLiteral("big.pas")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 5120 lines of 1024 bytes make a 5 MB file, past the 4 MB a script file may have.
    QByteArray line(1023, ' ');
    line += '\n';
    for (int i = 0; i < 5 * 1024; ++i)
        big.write(line);
    big.close();
    QFile main(dir.filePath(QStringLiteral("main.pas")));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.write("uses 'big.pas';\nbegin end.\n");
    main.close();

    Engine e;
    // Reached through uses, the error is placed at 1:6 of main.pas, where the unit's name starts.
    EXPECT_FALSE(e.compileFile(main.fileName()));
    EXPECT_EQ(e.compileError().text(),
              QStringLiteral("Unit 'big.pas' cannot be read: larger than 4 MB at %1 1:6")
                      .arg(main.fileName()));
    // Compiled directly, the same file gives a message with no position.
    EXPECT_FALSE(e.compileFile(big.fileName()));
    EXPECT_EQ(
            e.compileError().text(),
            QStringLiteral("Cannot read the script file %1: larger than 4 MB").arg(big.fileName()));
    EXPECT_FALSE(e.compileFile(QStringLiteral("/dev/zero")));
    EXPECT_EQ(e.compileError().text(),
              QStringLiteral("Cannot read the script file /dev/zero: not a regular file"));

    // a host's unit loader is held to the same size
    e.setUnitLoader([](const QString &) -> std::optional<QString> {
        // 5 << 20 characters is over 4 MB of text, so loaded text is held to the same limit as
        // files.
        return QString(5 << 20, QLatin1Char(' '));
    });
    EXPECT_FALSE(e.compile(QStringLiteral("uses 'huge.pas';\nbegin end.")));
    EXPECT_TRUE(e.compileError().message.contains(QStringLiteral("too large")));

    // and a loader that runs out of memory, or fails otherwise, makes a compile error
    e.setUnitLoader([](const QString &) -> std::optional<QString> { throw std::bad_alloc(); });
    EXPECT_FALSE(e.compile(QStringLiteral("uses 'a.pas';\nbegin end.")));
    EXPECT_EQ(e.compileError().message, QStringLiteral("Out of memory"));
    // An exception that is not a std::exception still becomes a compile error rather than escaping
    // to the host.
    e.setUnitLoader([](const QString &) -> std::optional<QString> { throw 42; });
    EXPECT_FALSE(e.compile(QStringLiteral("uses 'a.pas';\nbegin end.")));
    EXPECT_EQ(e.compileError().message, QStringLiteral("Unknown host error"));
}

} // namespace
