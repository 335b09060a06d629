/* Data exchange between databases.
   Students and other rows keyed by SP_GEN_UID travel between databases with their keys, so
   two databases must never make the same key: once the database has its two-digit DBCode
   (velmor-install --db-code, or the organisation parameters), a new key is
   DBCode * 10^15 + the next value of GEN_UID. Keys made before DBCode was set stay below
   10^15 and so meet no prefixed key. */

CREATE EXCEPTION E_UID_RANGE 'Счётчик ключей базы исчерпан: новый ключ совпал бы с ключом другой базы';

SET TERM ^ ;
ALTER PROCEDURE SP_GEN_UID
RETURNS (ID BIGINT)
AS
DECLARE VARIABLE CODE VARCHAR(100);
BEGIN
    ID = GEN_ID(GEN_UID, 1);
    SELECT PARAMETERVALUE FROM PARAMETERS WHERE PARAMETERNAME = 'DBCode' INTO :CODE;
    IF (CODE IS NOT NULL) THEN
    BEGIN
        IF (ID >= 1000000000000000) THEN
            EXCEPTION E_UID_RANGE;
        ID = CAST(CODE AS BIGINT) * 1000000000000000 + ID;
    END
    SUSPEND;
END^
SET TERM ; ^

GRANT SELECT ON PARAMETERS TO PROCEDURE SP_GEN_UID;
GRANT USAGE ON EXCEPTION E_UID_RANGE TO PROCEDURE SP_GEN_UID;

COMMIT;
