/*
 * Tests TVelmPlugin and TVelmClassFactory directly, without loading a library, through
 * ProbePlugin. ProbePlugin's std::function members replace DoExecute and DoBeforeApplClose, and it
 * can raise a flag when it is destroyed. The tests check four things: every live object of the
 * library shares one application pointer, the last object to go clears it, the factory hands out
 * exactly one reference, and the final Release deletes the object and logs each step. They also
 * check that any exception from a hook or a creator leaves as LxError with the expected message.
 * LoggedMessages strips the log prefixes so the logged lines can be compared exactly.
 */
#include "errorof.h"
#include "stubapplication.h"

#include <lxlib/lxerror.h>
#include <tempregistry.h>
#include <velmplugin/velmclassfactory.h>
#include <velmplugin/velmplugin.h>
#include <velmtypelib/ilxparams.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

const QUuid probeClass
        = QUuid::fromString(QStringLiteral("{70C4B0DB-5785-4113-9507-05FD7EE421F7}"));

class ProbePlugin : public TVelmPlugin
{
public:
    // destroyed, when given, is set to true by the destructor; null means nobody watches the
    // object's end.
    explicit ProbePlugin(bool *destroyed = nullptr)
        : TVelmPlugin(QStringLiteral("Probe"))
        , m_destroyed(destroyed)
    {}
    ~ProbePlugin() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    std::function<QVariant(ILxParams *)> execute;
    std::function<bool()> beforeClose;

protected:
    // With no hook set, the base answers: false for any command here, true for closing below.
    QVariant DoExecute(ILxParams *params) override
    {
        return execute ? execute(params) : TVelmPlugin::DoExecute(params);
    }
    bool DoBeforeApplClose() override
    {
        return beforeClose ? beforeClose() : TVelmPlugin::DoBeforeApplClose();
    }

private:
    bool *m_destroyed;
};

// The messages of the log, in order, without their time stamp and tags.
QStringList LoggedMessages(const TempRegistry &registry)
{
    // Splits the log on CRLF, skipping empty lines, and keeps what follows the second "] ". For
    // example, "[t] [x] On Probe addref. RefCount = 1" gives "On Probe addref. RefCount = 1".
    QStringList messages;
    for (const QString &line : registry.LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        messages.append(line.section(QStringLiteral("] "), 2));
    return messages;
}

} // namespace

// The application pointer and the live-object count are library-wide, so Init on either object
// changes what both see. When one and two leave scope, the count returns to zero and the pointer
// is cleared again.
TEST(VelmPlugin, InitTwiceReplacesTheApplicationOfEveryObjectOfTheLibrary)
{
    StubApplication first, second;
    ProbePlugin one, two;
    EXPECT_EQ(one.Application(), nullptr);
    one.Init(&first);
    EXPECT_EQ(two.Application(), &first);
    two.Init(&second);
    EXPECT_EQ(one.Application(), &second);
    EXPECT_EQ(TVelmPlugin::GlobalApplication(), &second);
}

TEST(VelmPlugin, TheApplicationStaysUntilTheLibrarysLastObjectIsGone)
{
    StubApplication appl;
    // The heap objects start at zero references. The AddRef calls bring each to 1, so each Release
    // below deletes its object.
    auto one = new ProbePlugin;
    auto two = new ProbePlugin;
    one->AddRef();
    two->AddRef();
    one->Init(&appl);
    one->Release();
    EXPECT_EQ(two->Application(), &appl) << "destroying one object cut off the other";
    two->Release();
    EXPECT_EQ(TVelmPlugin::GlobalApplication(), nullptr);
}

TEST(VelmPlugin, TheFactoryGivesTheCallerOneReferenceAndTheLastReleaseDestroys)
{
    TempRegistry registry;
    bool destroyed = false;
    TVelmClassFactory factory(probeClass, [&] { return new ProbePlugin(&destroyed); });
    EXPECT_EQ(qobject_cast<IVelmClassFactory *>(&factory), &factory);
    EXPECT_EQ(factory.ClassId(), probeClass);

    IVelmUnknown *object = factory.CreateInstance();
    auto plugin = dynamic_cast<IVelmPlugin *>(object);
    ASSERT_NE(plugin, nullptr);
    // CreateInstance already added the caller's reference, so this AddRef answers 2 and the
    // matching Release 1.
    EXPECT_EQ(plugin->AddRef(), 2);
    EXPECT_EQ(plugin->Release(), 1);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(LoggedMessages(registry),
              (QStringList{"On Probe addref. RefCount = 1",
                           "On Probe addref. RefCount = 2",
                           "On Probe release. RefCount = 1",
                           "On Probe release. RefCount = 0",
                           "Start Probe destroying.",
                           "End Probe destroying. RefCount=0"}));
}

TEST(VelmPlugin, EveryFailureOfThePluginLeavesAsLxErrorWithItsMessage)
{
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        QString message;
    };
    // The message an LxError carries is kept, and std::exception gives its what() text. A thrown
    // int matches neither, so it gets the fallback CallFailure builds from the plug-in name
    // "Probe".
    const std::vector<Case> cases = {
            {"LxError", [] { throw LxError(QStringLiteral("Нет данных")); }, "Нет данных"},
            {"std::exception", [] { throw std::runtime_error("bad state"); }, "bad state"},
            {"bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
            {"anything", [] { throw 42; }, "Probe failed"},
    };
    ProbePlugin plugin;
    for (const Case &c : cases) {
        // Both hooks capture c by reference and are reassigned on each pass, so every case runs
        // through Execute and through BeforeApplClose.
        plugin.execute = [&](ILxParams *) -> QVariant {
            c.fail();
            return true;
        };
        plugin.beforeClose = [&] {
            c.fail();
            return true;
        };
        EXPECT_EQ(ErrorOf([&] { plugin.Execute(nullptr); }), c.message) << c.name;
        EXPECT_EQ(ErrorOf([&] { plugin.BeforeApplClose(); }), c.message) << c.name;
    }
}

TEST(VelmPlugin, ExecuteHandsTheCommandAndDefaultsToNotHandled)
{
    ProbePlugin plugin;
    auto params = CoLxParams::Create();
    // The key is lower case, yet the hook below expects Action, which asks for "Action", to read
    // "View" from it.
    params->SetValue(QStringLiteral("action"), QStringLiteral("View"));
    EXPECT_EQ(plugin.Execute(params.get()), QVariant(false));
    EXPECT_TRUE(plugin.BeforeApplClose());

    QString seen = QStringLiteral("<not called>");
    plugin.execute = [&](ILxParams *given) -> QVariant {
        seen = TVelmPlugin::Action(*given);
        return true;
    };
    EXPECT_EQ(plugin.Execute(params.get()), QVariant(true));
    EXPECT_EQ(seen, "View");
    // Without parameters the plug-in still reads an (empty) set.
    EXPECT_EQ(plugin.Execute(nullptr), QVariant(true));
    // A null set is replaced by an empty one inside Execute, so Action finds nothing and gives an
    // empty string.
    EXPECT_EQ(seen, "");
}

TEST(VelmPlugin, AFactoryWhoseCreatorFailsReportsIt)
{
    // A throwing creator is wrapped by SafeCall, so its exception arrives as LxError.
    TVelmClassFactory throwing(probeClass, []() -> TVelmPlugin * { throw std::bad_alloc(); });
    EXPECT_EQ(ErrorOf([&] { throwing.CreateInstance(); }), "std::bad_alloc");
    // A creator that returns null gets the factory's own error, naming the class id in braces and
    // upper case.
    TVelmClassFactory empty(probeClass, []() -> TVelmPlugin * { return nullptr; });
    EXPECT_EQ(ErrorOf([&] { empty.CreateInstance(); }),
              "The class {70C4B0DB-5785-4113-9507-05FD7EE421F7} created no object");
}
