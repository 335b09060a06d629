#include "lxerror.h"
#include "lxsafecall.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

class DerivedError : public LxError
{
public:
    using LxError::LxError;
};

} // namespace

TEST(SafeCall, WhateverTheCallThrowsLeavesAsLxErrorWithAMessage)
{
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        QString message;
    };
    const std::vector<Case> cases = {
            {"LxError", [] { throw LxError(QStringLiteral("Нет данных")); }, "Нет данных"},
            {"std::exception", [] { throw std::runtime_error("bad state"); }, "bad state"},
            {"bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
            {"anything", [] { throw 42; }, "Модуль X завершил вызов"},
    };
    for (const Case &c : cases) {
        try {
            SafeCall(c.fail, [] { return QStringLiteral("Модуль X завершил вызов"); });
            ADD_FAILURE() << c.name << ": nothing thrown";
        } catch (const LxError &error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        } catch (...) {
            ADD_FAILURE() << c.name << ": not an LxError";
        }
    }
}

TEST(SafeCall, GivesTheResultAndKeepsTheLxErrorsOwnClass)
{
    int messages = 0;
    const auto unknown = [&] {
        ++messages;
        return QString();
    };
    EXPECT_EQ(SafeCall([] { return 7; }, unknown), 7);
    EXPECT_EQ(messages, 0);
    EXPECT_THROW(SafeCall([]() -> int { throw DerivedError(QStringLiteral("x")); }, unknown),
                 DerivedError);
}
