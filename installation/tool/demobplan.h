#pragma once

#include <QtGlobal>

namespace fb {
class Transaction;
} // namespace fb

// The credit curricula of the demo: variants of Лечебное дело's disciplines of the first four
// semesters (30 hours a credit, about 30 credits a semester; some disciplines span two
// semesters or more, one variant is for the extramural stream 2, and Биология's is the
// continuation of an older version), the credit curricula of those semesters — confirmed but
// the fourth, the third with three electives "Е" — and their delivery to the current second
// course of Лечебное дело, one elective each. Those students keep no traditional plans for
// the delivered semesters: the credit system replaces them.
namespace DemoBPlan {

// Whether the database has the credit curricula's tables.
bool available(fb::Transaction &transaction);
// year: the academic year by its autumn, in which the cohort is on its second course.
void make(fb::Transaction &transaction, int year, quint64 seed);

} // namespace DemoBPlan
