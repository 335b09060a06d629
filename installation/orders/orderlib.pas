{ What the confirmation scripts of the order types share. A script works on the students of its
  section (PARTITIONSTOSTUDENTS rows of Params['PARTITIONID']) as a whole: every statement
  covers all of them at once. Statements run through Utils.ExecSQL, which fills their
  parameters by name from Params; queries made here run in the confirmation's transaction. }

const
  { The students of the section, as S; the order's date of effect is :BEGINDATE. }
  SectionStudents = 'PARTITIONSTOSTUDENTS P join STUDENTS S on S.STUDENTID = P.STUDENTID ' +
    'where P.PARTITIONID = :PARTITIONID';

{ The date the order takes effect: the section's BEGINDATE, else the order's date. }
procedure PrepareDates;
begin
  if VarIsNull(Params['BEGINDATE']) or VarIsEmpty(Params['BEGINDATE']) or
    (VarToStr(Params['BEGINDATE']) = '') then
    Params['BEGINDATE'] := Params['ORDERDATE'];
  if VarIsType(Params['BEGINDATE'], varString) then
    Params['BEGINDATE'] := StrToDate(Params['BEGINDATE']);
  if VarIsType(Params['ORDERDATE'], varString) then
    Params['ORDERDATE'] := StrToDate(Params['ORDERDATE']);
end;

function DateText: string;
begin
  Result := FormatDateTime('dd.mm.yyyy', Params['BEGINDATE']);
end;

{ The value of a student's field on the order's date: the history row in force then, else the
  student's card. }
function ValueAt(const Table, Column: string): string;
begin
  Result := '(coalesce((select first 1 H.' + Column + ' from ' + Table + ' H ' +
    'where H.STUDENTID = S.STUDENTID and H.BEGINDATE <= :BEGINDATE ' +
    'order by H.BEGINDATE desc), S.' + Column + '))';
end;

{ The full names of the section's students that a condition over S picks, joined by ", ". }
function NamesWhere(const Condition: string): string;
var
  Q: TpFIBQuery;
begin
  Result := '';
  Q := TpFIBQuery.Create(nil);
  try
    Q.SQL.Text := 'select S.FIO from ' + SectionStudents + ' and (' + Condition + ') ' +
      'order by S.FIO';
    Q.PN('PARTITIONID').Value := Params['PARTITIONID'];
    if Q.Params.FindParam('BEGINDATE') <> nil then
      Q.PN('BEGINDATE').Value := Params['BEGINDATE'];
    Q.ExecQuery;
    while not Q.Eof do
    begin
      if Result <> '' then
        Result := Result + ', ';
      Result := Result + Q.FN('FIO').AsString;
      Q.Next;
    end;
    Q.Close;
  finally
    Q.Free;
  end;
end;

{ Refuses the order when a student of the section is not in the state it presupposes on its
  date (Condition over S and :BEGINDATE), naming them. }
procedure RequireState(const Condition, Why: string);
var
  Names: string;
begin
  Names := NamesWhere('not (' + Condition + ')');
  if Names <> '' then
    raise Exception.Create(Why + ' на ' + DateText + ': ' + Names);
end;

{ Refuses the order when a student already has a row of the table at its date. }
procedure RequireFreeDate(const Table: string);
var
  Names: string;
begin
  Names := NamesWhere('exists (select 1 from ' + Table + ' H where H.STUDENTID = S.STUDENTID ' +
    'and H.BEGINDATE = :BEGINDATE)');
  if Names <> '' then
    raise Exception.Create('В истории (' + Table + ') уже есть запись на ' + DateText + ': ' +
      Names);
end;

{ Writes the new values of a field with a history (Columns and NewValues: lists separated by
  ", ", the values SQL expressions over S and the parameters) at the order's date, for the
  students whose value Changed (a condition over S; '' for all). A student without any row of
  the table first gets one of 01.01.1900 with his old values. The card takes the new values
  unless a later row of the table is in force. }
procedure WriteHistory(const Table, Columns, NewValues, Changed: string);
var
  Cols: TStringList;
  Olds, Sets, Cond: string;
  I: Integer;
begin
  RequireFreeDate(Table);
  Cols := TStringList.Create;
  try
    Cols.CommaText := StringReplace(Columns, ' ', '', [rfReplaceAll]);
    Olds := '';
    Sets := '';
    for I := 0 to Cols.Count - 1 do
    begin
      if I > 0 then
      begin
        Olds := Olds + ', ';
        Sets := Sets + ', ';
      end;
      Olds := Olds + 'S.' + Cols[I];
      Sets := Sets + Cols[I] + ' = (select H.' + Cols[I] + ' from ' + Table + ' H ' +
        'where H.STUDENTID = S.STUDENTID and H.BEGINDATE = :BEGINDATE)';
    end;
    Cond := '';
    if Changed <> '' then
      Cond := ' and (' + Changed + ')';
    Utils.ExecSQL('insert into ' + Table + ' (STUDENTID, BEGINDATE, ' + Columns + ') ' +
      'select S.STUDENTID, date ''1900-01-01'', ' + Olds + ' from ' + SectionStudents +
      ' and S.' + Cols[0] + ' is not null' + Cond +
      ' and not exists (select 1 from ' + Table + ' H where H.STUDENTID = S.STUDENTID)');
    Utils.ExecSQL('insert into ' + Table + ' (STUDENTID, BEGINDATE, ORDERID, ' + Columns + ') ' +
      'select S.STUDENTID, cast(:BEGINDATE as date), cast(:ORDERID as bigint), ' + NewValues +
      ' from ' + SectionStudents + Cond);
    Utils.ExecSQL('update STUDENTS S set ' + Sets + ' where S.STUDENTID in ' +
      '(select P.STUDENTID from PARTITIONSTOSTUDENTS P where P.PARTITIONID = :PARTITIONID) ' +
      'and exists (select 1 from ' + Table + ' H where H.STUDENTID = S.STUDENTID ' +
      'and H.BEGINDATE = :BEGINDATE and H.ORDERID = :ORDERID) ' +
      'and not exists (select 1 from ' + Table + ' H where H.STUDENTID = S.STUDENTID ' +
      'and H.BEGINDATE > :BEGINDATE)');
  finally
    Cols.Free;
  end;
end;

{ One HS_MOVEMENT row of the kind and one STUDENTTOORDER row a student, both with the
  section's REASONID. }
procedure WriteMovement(MovementId: Integer);
begin
  RequireFreeDate('HS_MOVEMENT');
  Utils.ExecSQL('insert into HS_MOVEMENT (STUDENTID, BEGINDATE, ORDERID, MOVEMENTID, REASONID) ' +
    'select P.STUDENTID, cast(:BEGINDATE as date), cast(:ORDERID as bigint), ' +
    IntToStr(MovementId) + ', cast(:REASONID as smallint) ' +
    'from PARTITIONSTOSTUDENTS P where P.PARTITIONID = :PARTITIONID');
  Utils.ExecSQL('insert into STUDENTTOORDER (STUDENTID, ORDERID, REASONID) ' +
    'select P.STUDENTID, cast(:ORDERID as bigint), cast(:REASONID as smallint) ' +
    'from PARTITIONSTOSTUDENTS P where P.PARTITIONID = :PARTITIONID');
end;

{ What, whose first word is a verb in the masculine, for a student of that sex. }
function ForStudent(const What, Sex: string): string;
var
  P: Integer;
  Verb, Rest: string;
begin
  Result := What;
  P := Pos(' ', What);
  if (Sex = 'Ж') and (P > 0) then
  begin
    Verb := Copy(What, 1, P - 1);
    Rest := Copy(What, P, Length(What) - P + 1);
    if (Verb = 'зачислен') or (Verb = 'отчислен') or (Verb = 'восстановлен')
       or (Verb = 'окончил') then
      Result := Verb + 'а' + Rest
    else if Verb = 'переведён' then
      Result := 'переведена' + Rest
    else if Verb = 'вышел' then
      Result := 'вышла' + Rest;
  end;
end;

{ One line in the log for each student of the section: the name, then What. }
procedure LogStudents(const What: string);
var
  Q: TpFIBQuery;
  Count: Integer;
begin
  Count := 0;
  Q := TpFIBQuery.Create(nil);
  try
    Q.SQL.Text := 'select S.FIO, S.SEX from ' + SectionStudents + ' order by S.FIO';
    Q.PN('PARTITIONID').Value := Params['PARTITIONID'];
    Q.ExecQuery;
    while not Q.Eof do
    begin
      Utils.MsgOut(Q.FN('FIO').AsString + ': ' + ForStudent(What, Q.FN('SEX').AsString) + #13#10,
        10, clBlack);
      Count := Count + 1;
      Q.Next;
    end;
    Q.Close;
  finally
    Q.Free;
  end;
  if Count = 0 then
    raise Exception.Create('В разделе приказа нет студентов');
end;
