#pragma once

namespace fb {
class Transaction;
} // namespace fb

// The statistical returns' demo rows: the register's foreign students come from Commonwealth
// countries, so every 60th student becomes a citizen of a country outside it; the statistics'
// citizenship filter then finds all three groups.
namespace DemoMinStat {

// Nothing when the database has no statistics procedure (older scripts made none).
void make(fb::Transaction &transaction);

} // namespace DemoMinStat
