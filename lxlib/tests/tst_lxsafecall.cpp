/*
 * Checks how SafeCall treats what its callable throws. An LxError or a subclass of it passes
 * through with its own type. A std::runtime_error becomes an LxError carrying its what() text. Any
 * other thrown value becomes an LxError whose message comes from the second callable. When the
 * call returns normally, its result is passed back and the message callable is never invoked.
 */
#include <lxlib/lxerror.h>
#include <lxlib/lxsafecall.h>

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// A subclass lets the first test prove that the caught object keeps its derived type.
class DerivedError : public LxError
{
public:
    using LxError::LxError;
};

} // namespace

TEST(SafeCall, AnLxErrorLeavesUnchangedWithItsOwnClass)
{
    const auto unknown = [] { return QString(); };
    try {
        SafeCall([] { throw DerivedError(QStringLiteral("Нет данных")); }, unknown);
        ADD_FAILURE() << "nothing thrown";
    } catch (const DerivedError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Нет данных"));
    }
}

TEST(SafeCall, AnyOtherThrowLeavesAsLxErrorWithAMessage)
{
    const auto unknown = [] { return QStringLiteral("Модуль X завершил вызов"); };
    // Returns the caught LxError's message, or a marker when nothing was thrown.
    const auto messageOf = [&](const std::function<void()> &call) {
        try {
            SafeCall(call, unknown);
        } catch (const LxError &error) {
            return error.message();
        }
        return QStringLiteral("nothing thrown");
    };
    EXPECT_EQ(messageOf([] { throw std::runtime_error("bad state"); }), "bad state");
    // An int has no message, so the text comes from the second callable.
    EXPECT_EQ(messageOf([] { throw 42; }), "Модуль X завершил вызов");
}

TEST(SafeCall, GivesTheResultWithoutAskingForAMessage)
{
    int messages = 0;
    const auto unknown = [&] {
        ++messages;
        return QString();
    };
    EXPECT_EQ(SafeCall([] { return 7; }, unknown), 7);
    // The message callable runs only on failure.
    EXPECT_EQ(messages, 0);
}
