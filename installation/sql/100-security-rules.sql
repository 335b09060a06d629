/* The database's own guard over users, groups, rights and parameters, and the program
   passwords kept out of every operator's reach.

   Every login holds VELMOR_OPERATOR, which may write the security tables and PARAMETERS
   because the options window works through that role. The client offers those changes only
   to whoever holds the right RightsEdit; the triggers below refuse them to anyone else, so
   an operator cannot grant himself rights from isql. An operator may still store his own
   SETTINGS, COLORSETTINGS and OPTIONS.

   The right is evaluated from the same rights texts the program reads: the "ID=0|1|2" lines
   of the user's row and of his groups' rows. A group line ID=1 grants; the user's own last
   line ID=0 or ID=1 decides over the groups. The right ID checked here is the ID of the right
   in rights.xml that opens the actions actOptionsView and RightsEdit.

   Program passwords: PASSWD is the only password check of personal mode (a local file opened
   by the embedded engine checks none). It moves to SEC_PASSWORDS, which no role may read;
   SEC_USERSGROUPS.PASSWD stays as a column the client writes, but always reads as NULL. The
   login compares through SP_CHECK_PASSWORD, which looks only at the caller's own row. A
   password written over the network (a server database, where the server checks the
   password) is not kept at all. This script clears the column of an existing database; run
   through a server (host:path) it also drops the passwords instead of keeping them. */

CREATE EXCEPTION E_SEC_NOT_ALLOWED 'Недостаточно прав';

/* Base64 of the program password per user; read only by the login check. No foreign key:
   the row is written before the new user's row exists; the user's triggers keep it. */
CREATE TABLE SEC_PASSWORDS (
    UGID   INTEGER NOT NULL,
    PASSWD VARCHAR(100) NOT NULL,
    CONSTRAINT PK_SEC_PASSWORDS PRIMARY KEY (UGID)
);

SET TERM ^ ;

/* What one rights text says about one right: GRANTED 1 when a line ID=1 exists (how a group
   grants), LASTVALUE the value of the last line ID=0 or ID=1 (how a user's own row decides),
   NULL when there is none. Lines end with CR LF, LF or CR; the value is read as an integer
   after blanks are trimmed, the ID must match exactly. Only the first 32000 characters
   count: the texts the options window writes are a small fraction of that. */
CREATE PROCEDURE SP_RIGHT_IN_TEXT (RIGHTS BLOB SUB_TYPE TEXT, RIGHTID VARCHAR(100))
RETURNS (GRANTED SMALLINT, LASTVALUE SMALLINT)
AS
DECLARE TXT VARCHAR(32002);
DECLARE LINE VARCHAR(32002);
DECLARE VAL VARCHAR(32002);
DECLARE P INTEGER;
DECLARE EQ INTEGER;
DECLARE NEGATIVE SMALLINT;
BEGIN
    GRANTED = 0;
    LASTVALUE = NULL;
    IF (RIGHTS IS NOT NULL AND RIGHTID IS NOT NULL) THEN
    BEGIN
        TXT = SUBSTRING(RIGHTS FROM 1 FOR 32000);
        TXT = REPLACE(TXT, ASCII_CHAR(13) || ASCII_CHAR(10), ASCII_CHAR(10));
        TXT = REPLACE(TXT, ASCII_CHAR(13), ASCII_CHAR(10)) || ASCII_CHAR(10);
        WHILE (CHAR_LENGTH(TXT) > 0) DO
        BEGIN
            P = POSITION(ASCII_CHAR(10) IN TXT);
            LINE = SUBSTRING(TXT FROM 1 FOR P - 1);
            TXT = SUBSTRING(TXT FROM P + 1);
            EQ = POSITION('=' IN LINE);
            /* "||" keeps trailing blanks significant, as they are to the program. */
            IF (EQ > 0 AND SUBSTRING(LINE FROM 1 FOR EQ - 1) || '|' = RIGHTID || '|') THEN
            BEGIN
                VAL = TRIM(SUBSTRING(LINE FROM EQ + 1));
                NEGATIVE = 0;
                IF (VAL STARTING WITH '+') THEN
                    VAL = SUBSTRING(VAL FROM 2);
                ELSE IF (VAL STARTING WITH '-') THEN
                BEGIN
                    VAL = SUBSTRING(VAL FROM 2);
                    NEGATIVE = 1;
                END
                IF (VAL SIMILAR TO '[0-9]+') THEN
                BEGIN
                    VAL = TRIM(LEADING '0' FROM VAL);
                    IF (VAL = '1' AND NEGATIVE = 0) THEN
                    BEGIN
                        GRANTED = 1;
                        LASTVALUE = 1;
                    END
                    ELSE IF (VAL = '') THEN
                        LASTVALUE = 0;
                END
            END
        END
    END
    SUSPEND;
END^

/* GRANTED 1 when the connected user holds the right: granted by one of his groups and not
   denied by his own row, or granted by his own row. */
CREATE PROCEDURE SP_HAS_RIGHT (RIGHTID VARCHAR(100))
RETURNS (GRANTED SMALLINT)
AS
DECLARE RIGHTS BLOB SUB_TYPE TEXT;
DECLARE G SMALLINT;
DECLARE L SMALLINT;
BEGIN
    GRANTED = 0;
    FOR SELECT G.RIGHTS
        FROM SEC_USERSGROUPS U
        JOIN SEC_USERSTOGROUPS UG ON UG.USERID = U.UGID
        JOIN SEC_USERSGROUPS G ON G.UGID = UG.GROUPID AND G.RTYPE = 'G'
        WHERE U.RTYPE = 'U' AND U.UGNAME = CURRENT_USER
        INTO :RIGHTS
    DO
    BEGIN
        SELECT GRANTED FROM SP_RIGHT_IN_TEXT(:RIGHTS, :RIGHTID) INTO :G;
        IF (G = 1) THEN
            GRANTED = 1;
    END
    RIGHTS = NULL;
    SELECT U.RIGHTS FROM SEC_USERSGROUPS U
    WHERE U.RTYPE = 'U' AND U.UGNAME = CURRENT_USER
    INTO :RIGHTS;
    SELECT LASTVALUE FROM SP_RIGHT_IN_TEXT(:RIGHTS, :RIGHTID) INTO :L;
    IF (L IS NOT NULL) THEN
        GRANTED = L;
    SUSPEND;
END^

/* Returns when the connected user may make a change the right governs: SYSDBA, a user
   attached with the role RDB$ADMIN, the database's owner, or a holder of the right. Raises
   E_SEC_NOT_ALLOWED naming WHAT otherwise. */
CREATE PROCEDURE SP_DEMAND_RIGHT (RIGHTID VARCHAR(100), WHAT VARCHAR(100))
AS
DECLARE MESSAGE VARCHAR(200);
BEGIN
    IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN') THEN
        EXIT;
    IF (EXISTS (SELECT 1 FROM SP_HAS_RIGHT(:RIGHTID) WHERE GRANTED = 1)) THEN
        EXIT;
    IF (EXISTS (SELECT 1 FROM MON$DATABASE WHERE MON$OWNER = CURRENT_USER)) THEN
        EXIT;
    /* The text is made here, in the database's character set: the engine passes an
       exception's stored text to the client untransliterated, in UTF-8. */
    MESSAGE = 'Недостаточно прав для изменения ' || WHAT;
    EXCEPTION E_SEC_NOT_ALLOWED MESSAGE;
END^

/* The personal-mode login check: MATCHED 1 when the stored password of the connected user
   is one of the two texts (the Base64 of the typed password's windows-1251 and of its
   UTF-8 bytes; both are the same for an ASCII password). */
CREATE PROCEDURE SP_CHECK_PASSWORD (PASSWORD1 VARCHAR(100), PASSWORD2 VARCHAR(100))
RETURNS (MATCHED SMALLINT)
AS
BEGIN
    MATCHED = 0;
    IF (EXISTS (SELECT 1
                FROM SEC_USERSGROUPS U
                JOIN SEC_PASSWORDS P ON P.UGID = U.UGID
                WHERE U.RTYPE = 'U' AND U.UGNAME = CURRENT_USER
                  AND (P.PASSWD = :PASSWORD1 OR P.PASSWD = :PASSWORD2))) THEN
        MATCHED = 1;
    SUSPEND;
END^

SET TERM ; ^

COMMIT;

/* Passwords already stored move out of the readable column; a server keeps none. */
INSERT INTO SEC_PASSWORDS (UGID, PASSWD)
    SELECT UGID, PASSWD FROM SEC_USERSGROUPS
    WHERE PASSWD IS NOT NULL AND RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') IS NULL;
UPDATE SEC_USERSGROUPS SET PASSWD = NULL WHERE PASSWD IS NOT NULL;

COMMIT;

SET TERM ^ ;

/* A user may change only SETTINGS, COLORSETTINGS and OPTIONS of his own row; every other
   insert, update or delete is administration. */
CREATE TRIGGER SEC_USERSGROUPS_CHECK FOR SEC_USERSGROUPS
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 5
AS
BEGIN
    IF (UPDATING) THEN
        IF (OLD.RTYPE = 'U' AND OLD.UGNAME = CURRENT_USER
            AND NEW.UGID = OLD.UGID
            AND NEW.UGNAME IS NOT DISTINCT FROM OLD.UGNAME
            AND NEW.RTYPE IS NOT DISTINCT FROM OLD.RTYPE
            AND NEW.DESCRIPTION IS NOT DISTINCT FROM OLD.DESCRIPTION
            AND NEW.FIO IS NOT DISTINCT FROM OLD.FIO
            AND NEW.PASSWD IS NOT DISTINCT FROM OLD.PASSWD
            AND NEW.RIGHTS IS NOT DISTINCT FROM OLD.RIGHTS) THEN
            EXIT;
    EXECUTE PROCEDURE SP_DEMAND_RIGHT('RightsEdit', 'пользователей и групп');
END^

/* A password written to the row goes to SEC_PASSWORDS when the database is a local file,
   and nowhere on a server; the row itself never keeps it. */
CREATE TRIGGER SEC_USERSGROUPS_PASSWD FOR SEC_USERSGROUPS
ACTIVE BEFORE INSERT OR UPDATE POSITION 10
AS
BEGIN
    IF (UPDATING) THEN
        IF (NEW.UGID <> OLD.UGID) THEN
            UPDATE SEC_PASSWORDS SET UGID = NEW.UGID WHERE UGID = OLD.UGID;
    IF (NEW.PASSWD IS NOT NULL) THEN
    BEGIN
        IF (RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') IS NULL) THEN
            UPDATE OR INSERT INTO SEC_PASSWORDS (UGID, PASSWD)
            VALUES (NEW.UGID, NEW.PASSWD)
            MATCHING (UGID);
        ELSE
            DELETE FROM SEC_PASSWORDS WHERE UGID = NEW.UGID;
        NEW.PASSWD = NULL;
    END
END^

CREATE TRIGGER SEC_USERSGROUPS_AD FOR SEC_USERSGROUPS
ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
    DELETE FROM SEC_PASSWORDS WHERE UGID = OLD.UGID;
END^

/* Memberships and access lists are administration. A row that goes because its user or
   group was deleted passed with that delete. */
CREATE TRIGGER SEC_USERSTOGROUPS_CHECK FOR SEC_USERSTOGROUPS
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    IF (DELETING) THEN
        IF (NOT EXISTS (SELECT 1 FROM SEC_USERSGROUPS WHERE UGID = OLD.USERID)
            OR NOT EXISTS (SELECT 1 FROM SEC_USERSGROUPS WHERE UGID = OLD.GROUPID)) THEN
            EXIT;
    EXECUTE PROCEDURE SP_DEMAND_RIGHT('RightsEdit', 'членства в группах');
END^

CREATE TRIGGER SEC_USERSACCESS_CHECK FOR SEC_USERSACCESS
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    IF (DELETING) THEN
        IF (NOT EXISTS (SELECT 1 FROM SEC_USERSGROUPS WHERE UGID = OLD.USERID)
            OR NOT EXISTS (SELECT 1 FROM SEC_USERSGROUPS WHERE UGID = OLD.UGID)) THEN
            EXIT;
    EXECUTE PROCEDURE SP_DEMAND_RIGHT('RightsEdit', 'доступа к студентам');
END^

CREATE TRIGGER PARAMETERS_CHECK FOR PARAMETERS
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 5
AS
BEGIN
    EXECUTE PROCEDURE SP_DEMAND_RIGHT('RightsEdit', 'параметров организации');
END^

SET TERM ; ^

COMMIT;

/* The login reads no table for the password any more: the view's PASSWD stays NULL. */
GRANT EXECUTE ON PROCEDURE SP_CHECK_PASSWORD TO ROLE VELMOR_OPERATOR;
GRANT EXECUTE ON PROCEDURE SP_CHECK_PASSWORD TO ROLE VELMOR_REPLICATOR;
GRANT SELECT ON SEC_USERSGROUPS TO PROCEDURE SP_CHECK_PASSWORD;
GRANT SELECT ON SEC_PASSWORDS TO PROCEDURE SP_CHECK_PASSWORD;

GRANT EXECUTE ON PROCEDURE SP_HAS_RIGHT TO ROLE VELMOR_OPERATOR;
GRANT EXECUTE ON PROCEDURE SP_RIGHT_IN_TEXT TO PROCEDURE SP_HAS_RIGHT;
GRANT SELECT ON SEC_USERSGROUPS TO PROCEDURE SP_HAS_RIGHT;
GRANT SELECT ON SEC_USERSTOGROUPS TO PROCEDURE SP_HAS_RIGHT;
GRANT EXECUTE ON PROCEDURE SP_HAS_RIGHT TO PROCEDURE SP_DEMAND_RIGHT;

/* Raising an exception needs USAGE on it, in whatever runs the raise. */
GRANT USAGE ON EXCEPTION E_SEC_NOT_ALLOWED TO PROCEDURE SP_DEMAND_RIGHT;
GRANT USAGE ON EXCEPTION E_SEC_NOT_ALLOWED TO ROLE VELMOR_OPERATOR;
GRANT USAGE ON EXCEPTION E_SEC_NOT_ALLOWED TO ROLE VELMOR_REPLICATOR;

GRANT EXECUTE ON PROCEDURE SP_DEMAND_RIGHT TO TRIGGER SEC_USERSGROUPS_CHECK;
GRANT EXECUTE ON PROCEDURE SP_DEMAND_RIGHT TO TRIGGER SEC_USERSTOGROUPS_CHECK;
GRANT EXECUTE ON PROCEDURE SP_DEMAND_RIGHT TO TRIGGER SEC_USERSACCESS_CHECK;
GRANT EXECUTE ON PROCEDURE SP_DEMAND_RIGHT TO TRIGGER PARAMETERS_CHECK;
GRANT USAGE ON EXCEPTION E_SEC_NOT_ALLOWED TO TRIGGER SEC_USERSGROUPS_CHECK;
GRANT USAGE ON EXCEPTION E_SEC_NOT_ALLOWED TO TRIGGER SEC_USERSTOGROUPS_CHECK;
GRANT USAGE ON EXCEPTION E_SEC_NOT_ALLOWED TO TRIGGER SEC_USERSACCESS_CHECK;
GRANT USAGE ON EXCEPTION E_SEC_NOT_ALLOWED TO TRIGGER PARAMETERS_CHECK;
GRANT SELECT ON SEC_USERSGROUPS TO TRIGGER SEC_USERSTOGROUPS_CHECK;
GRANT SELECT ON SEC_USERSGROUPS TO TRIGGER SEC_USERSACCESS_CHECK;

GRANT SELECT, INSERT, UPDATE, DELETE ON SEC_PASSWORDS TO TRIGGER SEC_USERSGROUPS_PASSWD;
GRANT SELECT, DELETE ON SEC_PASSWORDS TO TRIGGER SEC_USERSGROUPS_AD;

COMMIT;
