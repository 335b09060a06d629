#pragma once

#include <QString>

namespace fb {
class Transaction;
} // namespace fb

// Deleting a variant as seen in a year (SP_VARIANTDELETE) inside the caller's transaction:
// 1 it was deleted, 2 it stays for the earlier years that use it and ends the year before,
// anything else nothing was done since it is in use. Needs "StudyPlanEdit".
int DeleteVariantInYear(fb::Transaction &transaction, qint64 variantId, int eduYear);
// The message for a result; error is set when nothing was done.
QString VariantDeleteOutcome(int result, bool *error = nullptr);
