#pragma once

#include <QtGlobal>

namespace fb {
class Transaction;
} // namespace fb

// The module sheets of the demo's credit cohort: every module whose semester is over (a year
// before the demo's) gets a sheet per faculty and group, numbered "D/g" as the wizard's
// template would (D counting the modules of a faculty's semester), dated in its session. The
// scores keep current and individual work within 120 and the final within 80, 50 passing; a
// few students fail or do not come, and most of them pass on a retake sheet of their faculty
// that gathers all groups (numbered "П-D"), two weeks later.
namespace DemoBCard {

// Whether the database has the credit grade book and students with modules.
bool available(fb::Transaction &transaction);
void make(fb::Transaction &transaction, int year, quint64 seed);

} // namespace DemoBCard
