{ Перевод на другой факультет или форму обучения: a student studying on the order's date
  moves to the faculty and the form of study the order gives; only what changes gets a
  history row. }
uses 'orderlib.pas';

begin
  PrepareDates;
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' = 1', 'Не обучаются');
  WriteHistory('HS_DEPARTMENT', 'DEPARTMENTID', 'cast(:NewDepartment_DEPARTMENTID as smallint)',
    'cast(:NewDepartment_DEPARTMENTID as smallint) is distinct from ' +
    ValueAt('HS_DEPARTMENT', 'DEPARTMENTID'));
  WriteHistory('HS_EDUFORM', 'EDUFORMID', 'cast(:NewEduform_EDUFORMID as char(2))',
    'cast(:NewEduform_EDUFORMID as char(2)) is distinct from ' +
    ValueAt('HS_EDUFORM', 'EDUFORMID'));
  WriteMovement(5);
  LogStudents('переведён с ' + DateText);
end.
