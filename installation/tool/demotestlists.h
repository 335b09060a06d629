#pragma once

namespace fb {
class Transaction;
} // namespace fb

// The exam sheets of the demo: the lines of the last finished session of every student in the
// main register (the spring semester before his course's autumn one) go onto sheets, one per
// faculty, group, discipline, kind and form, numbered "D/g" as the wizard's template would
// (D counting the disciplines of a faculty's semester). The retake lines of that session go
// onto retake sheets numbered "П-D/g".
namespace DemoTestLists {

// Whether the database has the sheets' procedures (older scripts made none).
bool available(fb::Transaction &transaction);
// Writes the sheets of the record cards already inserted.
void make(fb::Transaction &transaction);

} // namespace DemoTestLists
