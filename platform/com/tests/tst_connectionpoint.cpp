/*
 * Tests ConnectionPoint using RecordingSink, a sink that logs "name:dispid" into a shared vector.
 * It counts AddRef and Release without ever deleting itself, so tests can check call order and
 * reference balance on objects held by the fixture. The cases cover cookie numbering, the
 * references held for connected sinks and refused cookies or null sinks. They also cover a sink
 * disconnected while Fire runs and a throwing sink ending the round.
 */
#include <lxlib/lxerror.h>
#include <velmcom/connectionpoint.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A sink that records its calls and counts its references.
class RecordingSink : public IVelmDispatch
{
public:
    RecordingSink(std::vector<QString> &calls, QString name)
        : m_calls(calls)
        , m_name(std::move(name))
    {}
    // The counts never delete the sink, so refCount can still be read after the point that held it
    // is gone.
    int AddRef() override { return ++refCount; }
    int Release() override { return --refCount; }
    HRESULT Invoke(int dispid, InvokeKind, const QVariantList &, QVariant *) override
    {
        m_calls.push_back(QStringLiteral("%1:%2").arg(m_name).arg(dispid));
        // A hook run inside Invoke, which lets a test disconnect a sink or throw in the middle of
        // a Fire round.
        if (onInvoke)
            onInvoke();
        return S_OK;
    }

    int refCount = 0;
    std::function<void()> onInvoke;

private:
    std::vector<QString> &m_calls;
    QString m_name;
};

const QUuid eventsIid = QUuid::fromString(QStringLiteral("{209627C0-020A-497A-8589-E9E56958B76B}"));

class ConnectionPointTest : public testing::Test
{
protected:
    // Declared before the sinks that hold a reference to it, so it is built before them and
    // destroyed after them.
    std::vector<QString> calls;
    RecordingSink first{calls, QStringLiteral("first")};
    RecordingSink second{calls, QStringLiteral("second")};
    RecordingSink third{calls, QStringLiteral("third")};
};

} // namespace

TEST_F(ConnectionPointTest, CookiesCountFromOneAndSinksKeepConnectionOrder)
{
    ConnectionPoint point(eventsIid);
    EXPECT_EQ(point.GetConnectionInterface(), eventsIid);
    EXPECT_EQ(point.Advise(&second), 1u);
    EXPECT_EQ(point.Advise(&first), 2u);
    EXPECT_EQ(point.Advise(&third), 3u);
    EXPECT_EQ(point.Sinks(), (QList<IVelmDispatch *>{&second, &first, &third}));

    // Cookie 2 belonged to first; when first connects again it goes to the end of the list, as the
    // order of calls below shows.
    point.Unadvise(2);
    // A cookie is never given twice, also after its sink left.
    EXPECT_EQ(point.Advise(&first), 4u);
    point.Fire(2);
    EXPECT_EQ(calls, (std::vector<QString>{"second:2", "third:2", "first:2"}));
}

TEST_F(ConnectionPointTest, ASinkHoldsAReferenceWhileConnected)
{
    {
        ConnectionPoint point(eventsIid);
        const quint32 cookie = point.Advise(&first);
        point.Advise(&second);
        EXPECT_EQ(first.refCount, 1);
        point.Unadvise(cookie);
        EXPECT_EQ(first.refCount, 0);
        EXPECT_EQ(second.refCount, 1);
    }
    // The point's destructor dropped the reference of the sink that was still connected.
    EXPECT_EQ(second.refCount, 0) << "the point released the sink still connected";
}

TEST_F(ConnectionPointTest, UnknownCookiesAndNullSinksAreRefused)
{
    ConnectionPoint point(eventsIid);
    const quint32 cookie = point.Advise(&first);
    point.Unadvise(cookie);
    // An already removed cookie, 0 (numbering starts at 1) and one never issued each raise the
    // same message with their number.
    for (quint32 bad : {cookie, 0u, 99u}) {
        try {
            point.Unadvise(bad);
            ADD_FAILURE() << "cookie " << bad << " was accepted";
        } catch (const LxError &error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("No sink is connected with the cookie %1").arg(bad));
        }
    }
    EXPECT_THROW(point.Advise(nullptr), LxError);
    EXPECT_TRUE(point.Sinks().isEmpty());
}

TEST_F(ConnectionPointTest, ASinkDisconnectedDuringARoundIsNotCalled)
{
    ConnectionPoint point(eventsIid);
    point.Advise(&first);
    const quint32 secondCookie = point.Advise(&second);
    point.Advise(&third);
    // The first sink's handler disconnects the second mid-round; the round skips it and still
    // reaches third.
    first.onInvoke = [&] { point.Unadvise(secondCookie); };
    point.Fire(1);
    EXPECT_EQ(calls, (std::vector<QString>{"first:1", "third:1"}));
}

TEST_F(ConnectionPointTest, AFailingSinkStopsTheRound)
{
    ConnectionPoint point(eventsIid);
    point.Advise(&first);
    point.Advise(&second);
    first.onInvoke = [] { throw LxError(QStringLiteral("handler failed")); };
    EXPECT_THROW(point.Fire(1), LxError);
    // The throw leaves Fire at once, so the second sink is never called.
    EXPECT_EQ(calls, (std::vector<QString>{"first:1"}));
}
