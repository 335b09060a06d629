#pragma once

namespace fb {
class Transaction;
} // namespace fb

// The record cards of the demo: for every student a plan for each semester he has studied or
// studies now (the autumn semester of his course), with the lines of his speciality's
// curriculum of that semester, a practice row for each practice line, and for graduates a
// diploma line with its theme in the last semester. Finished semesters have marks the card
// offers for each line on the plan's scale (5-point, or 12-point for the specialities taught
// so); a few exams were failed and passed at a retake line.
namespace DemoMarkBook {

// Whether the database has the grade book's tables (older scripts made none).
bool available(fb::Transaction &transaction);
// Writes the record cards of the students already inserted.
void make(fb::Transaction &transaction, int year, quint64 seed);

} // namespace DemoMarkBook
