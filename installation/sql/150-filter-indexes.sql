/* The register's filter compares names with case ignored: UPPER(column) STARTING WITH
   UPPER(:value). An expression index on the same UPPER lets the engine read only the matching
   range instead of every student. */

CREATE INDEX IX_STUDENTS_UPPER_FIO ON STUDENTS COMPUTED BY (UPPER(FIO));
CREATE INDEX IX_STUDENTS_UPPER_LASTNAME ON STUDENTS COMPUTED BY (UPPER(LASTNAME));

COMMIT;
