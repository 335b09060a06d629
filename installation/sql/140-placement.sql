/* Graduate placement plans: for each graduation year a numbered list of places of appointment
   with the places offered to each speciality. The key is made by the client as
   PLANYEAR * 10000 + the number the row was given and never changes afterwards, while moving
   rows exchanges their numbers: so the number is not unique within a year (the two updates of
   a move would collide) and the key need not match the number. Numbers stay within 1 to 9999
   so that every key of a year lies inside that year's range. */

CREATE TABLE PLACEPLAN (
    PLACEPLANID      INTEGER NOT NULL,
    PLANYEAR         SMALLINT NOT NULL,
    PLACEPLANNUM     SMALLINT NOT NULL,
    APPOINTMENTID    SMALLINT,
    MEDICALCRAFT     SMALLINT,
    PEDIATRICS       SMALLINT,
    PROFILACTICCRAFT SMALLINT,
    STOMATOLOGY      SMALLINT,
    PHARMACY         SMALLINT,
    CONSTRAINT PK_PLACEPLAN PRIMARY KEY (PLACEPLANID),
    CONSTRAINT FK_PLACEPLAN_APPOINTMENT FOREIGN KEY (APPOINTMENTID)
        REFERENCES GUIDE_APPOINTMENT (APPOINTMENTID),
    CONSTRAINT CK_PLACEPLAN_NUM CHECK (PLACEPLANNUM BETWEEN 1 AND 9999),
    CONSTRAINT CK_PLACEPLAN_COUNTS CHECK (
        (MEDICALCRAFT IS NULL OR MEDICALCRAFT >= 0)
        AND (PEDIATRICS IS NULL OR PEDIATRICS >= 0)
        AND (PROFILACTICCRAFT IS NULL OR PROFILACTICCRAFT >= 0)
        AND (STOMATOLOGY IS NULL OR STOMATOLOGY >= 0)
        AND (PHARMACY IS NULL OR PHARMACY >= 0))
);
CREATE INDEX IX_PLACEPLAN_PLANYEAR ON PLACEPLAN (PLANYEAR);

COMMIT;

/* Graduates point at a plan row through STUDENTS.PLACEPLANID. That link has no foreign key:
   the data exchange imports students before the plan they point at arrives. A row that
   graduates are assigned to may not be deleted, though. */
CREATE EXCEPTION E_PLACEPLAN_IN_USE 'Удалить нельзя: место распределения используется';

COMMIT;

SET TERM ^ ;

CREATE TRIGGER PLACEPLAN_BD FOR PLACEPLAN
ACTIVE BEFORE DELETE POSITION 0
AS
DECLARE ASSIGNED INTEGER;
BEGIN
    SELECT COUNT(*) FROM STUDENTS WHERE PLACEPLANID = OLD.PLACEPLANID INTO :ASSIGNED;
    IF (ASSIGNED > 0) THEN
        /* The text is made here, in the database's character set: the engine passes an
           exception's stored text to the client untransliterated. */
        EXCEPTION E_PLACEPLAN_IN_USE 'Удалить нельзя: на место № ' || OLD.PLACEPLANNUM
            || ' распределено выпускников: ' || ASSIGNED;
END^

SET TERM ; ^

COMMIT;

/* The plans window edits the plans; the data exchange exports and imports them. */
GRANT SELECT, INSERT, UPDATE, DELETE ON PLACEPLAN TO ROLE VELMOR_OPERATOR;
GRANT SELECT, INSERT, UPDATE, DELETE ON PLACEPLAN TO ROLE VELMOR_REPLICATOR;
GRANT SELECT ON STUDENTS TO TRIGGER PLACEPLAN_BD;
GRANT USAGE ON EXCEPTION E_PLACEPLAN_IN_USE TO TRIGGER PLACEPLAN_BD;
GRANT USAGE ON EXCEPTION E_PLACEPLAN_IN_USE TO ROLE VELMOR_OPERATOR;
GRANT USAGE ON EXCEPTION E_PLACEPLAN_IN_USE TO ROLE VELMOR_REPLICATOR;

COMMIT;
