/* The register lists students by name in the order of the interface's language: the database's
   own order of WIN1251 puts Ё before А and capitals before small letters. PXW_CYRL orders
   Russian names (ё beside е, case ignored); WIN1251_UA orders Ukrainian ones (ґ after г,
   є after е, і and ї after и). An index on each lets the first screen come from the index. */

CREATE INDEX IX_STUDENTS_FIO_RU ON STUDENTS COMPUTED BY (FIO COLLATE PXW_CYRL);
CREATE INDEX IX_STUDENTS_FIO_UA ON STUDENTS COMPUTED BY (FIO COLLATE WIN1251_UA);

COMMIT;
