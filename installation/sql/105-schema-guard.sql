/* Every user holds VELMOR_REPLICATOR, whose ALTER ANY TABLE lets the data exchange's import
   switch a table's triggers off and on again ("ALTER TRIGGER <name> INACTIVE" / "ACTIVE").
   The same privilege would let any user drop or rewrite the triggers that guard users,
   rights, parameters and the journal, alter any table, or add a trigger of his own that runs
   with the privileges of whoever fires it, SYSDBA included. This guard lets a user other than
   SYSDBA, the owner or an RDB$ADMIN run only that switch, and never on the guarded tables. */

SET TERM ^ ;

CREATE TRIGGER SEC_DDL_GUARD
ACTIVE BEFORE ANY DDL STATEMENT POSITION 0
AS
DECLARE TRIGGERNAME VARCHAR(63);
DECLARE STATEMENT VARCHAR(255);
BEGIN
    IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN') THEN
        EXIT;
    IF (EXISTS (SELECT 1 FROM MON$DATABASE WHERE MON$OWNER = CURRENT_USER)) THEN
        EXIT;
    IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'EVENT_TYPE') = 'ALTER'
        AND RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_TYPE') = 'TRIGGER') THEN
    BEGIN
        TRIGGERNAME = RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME');
        STATEMENT = UPPER(TRIM(RDB$GET_CONTEXT('DDL_TRIGGER', 'SQL_TEXT')));
        IF ((STATEMENT = 'ALTER TRIGGER ' || TRIGGERNAME || ' INACTIVE'
             OR STATEMENT = 'ALTER TRIGGER ' || TRIGGERNAME || ' ACTIVE')
            AND EXISTS (SELECT 1
                        FROM RDB$TRIGGERS T
                        WHERE T.RDB$TRIGGER_NAME = :TRIGGERNAME
                          AND T.RDB$RELATION_NAME NOT IN ('SEC_USERSGROUPS',
                              'SEC_USERSTOGROUPS', 'SEC_USERSACCESS', 'SEC_PASSWORDS',
                              'PARAMETERS', 'JOURNAL', 'JOURNAL_ACTIONS'))) THEN
            EXIT;
    END
    EXCEPTION E_SEC_NOT_ALLOWED 'Недостаточно прав для изменения структуры базы данных';
END^

SET TERM ; ^

GRANT USAGE ON EXCEPTION E_SEC_NOT_ALLOWED TO TRIGGER SEC_DDL_GUARD;

COMMIT;
