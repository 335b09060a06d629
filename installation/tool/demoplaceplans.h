#pragma once

namespace fb {
class Transaction;
} // namespace fb

// The graduate placement plans of the demo: for each of the last five graduation years of the
// demo's graduates a plan with one row per place of appointment, whose counts per speciality
// cover that year's graduates with a few places to spare; every graduate of the five planned
// specialities points at a row of his year that has a place for his speciality, graduates of
// other specialities at none.
namespace DemoPlacePlans {

// Whether the database has the plans' table (older scripts made none).
bool available(fb::Transaction &transaction);
// Writes the plans and the graduates' rows from the students already inserted.
void make(fb::Transaction &transaction);

} // namespace DemoPlacePlans
