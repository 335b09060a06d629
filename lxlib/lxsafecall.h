#pragma once

#include "lxerror.h"

#include <QString>

#include <exception>
#include <utility>

// Runs call() so that whatever it throws leaves as LxError with a message: an LxError
// unchanged, another std::exception with its text, anything else with the message
// unknownFailure() returns. Calls into code the caller does not control (a plug-in, an event
// sink) go through it, so that their faults arrive as messages and nothing else unwinds.
template<class Call, class Message>
auto SafeCall(Call &&call, Message &&unknownFailure) -> decltype(call())
{
    try {
        return std::forward<Call>(call)();
    } catch (const LxError &) {
        throw;
    } catch (const std::exception &error) {
        throw LxError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        throw LxError(unknownFailure());
    }
}
