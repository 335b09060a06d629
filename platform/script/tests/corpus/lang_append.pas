program LangAppend;
{ s := s + x grows the string in place when no one else holds it; whoever shares it keeps the
  value it had. The parts are evaluated before the variable is read. }
const
  Start = 'ab';
var
  s, t: string;
  i: Integer;
  L: array of string;

function Bump: string;
begin
  s := s + '!';
  Result := 'r';
end;

procedure AddTwice(var x: string; const y: string);
begin
  x := x + y + y;
end;

begin
  s := Start;
  s := s + 'c';
  WriteLn(Start, ' ', s);
  s := s + s;
  WriteLn(s);
  t := s;
  s := s + 'x';
  WriteLn(t, ' ', s);
  s := Start;
  s := s + Bump;
  WriteLn(s);
  s := '';
  for i := 1 to 12 do
    s := s + IntToStr(i) + ',' + Chr(64 + i);
  WriteLn(s);
  t := s;
  AddTwice(s, 'z');
  AddTwice(t, t);
  WriteLn(Length(t), ' ', s);
  SetLength(L, 2);
  L[0] := '';
  L[1] := 'y';
  for i := 1 to 3 do
  begin
    L[0] := L[0] + L[1];
    L[1] := L[0] + '.';
  end;
  WriteLn(L[0], ' ', L[1]);
  s := s + '';
  s := '';
  for i := 1 to 100000 do
    s := s + 'Я';
  t := s + s;
  s := s + 'end';
  WriteLn(Length(s), ' ', Length(t), ' ', Copy(s, 99999, 5));
end.
