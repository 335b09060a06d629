program LangIntConst;
{ Integer operators and comparisons between a variable (local, global, var parameter) and a
  constant, with their overflow and division errors. }
var
  g, n: Int64;

procedure Step(var x: Int64);
begin
  if x >= 10 then
    x := x - 10
  else
    x := x * 3 + 1;
end;

function Describe(a: Int64): string;
begin
  Result := IntToStr(a + 1) + ' ' + IntToStr(a - 1) + ' ' + IntToStr(a * 2) + ' '
    + IntToStr(a div 3) + ' ' + IntToStr(a mod 3) + ' ' + IntToStr(a and 6) + ' '
    + IntToStr(a or 1) + ' ' + IntToStr(a xor 5) + ' ' + IntToStr(a shl 2) + ' '
    + IntToStr(a shr 1);
  if a = 7 then Result := Result + ' =7';
  if a <> 7 then Result := Result + ' <>7';
  if a < 7 then Result := Result + ' <7';
  if a <= 7 then Result := Result + ' <=7';
  if a > 7 then Result := Result + ' >7';
  if a >= 7 then Result := Result + ' >=7';
end;

begin
  WriteLn(Describe(7));
  WriteLn(Describe(-8));
  g := 4;
  for n := 1 to 6 do
    Step(g);
  WriteLn(g, ' ', g mod 4, ' ', g > 3);
  g := 9223372036854775807;
  try
    g := g + 1;
  except
    on E: Exception do WriteLn(E.ClassName, ': ', g);
  end;
  g := -9223372036854775807;
  try
    g := g - 2;
  except
    on E: Exception do WriteLn(E.ClassName, ': ', g);
  end;
  try
    n := g mod 0;
  except
    on E: Exception do WriteLn(E.ClassName);
  end;
  try
    n := g div 0;
  except
    on E: Exception do WriteLn(E.ClassName);
  end;
  g := Low(Int64);
  WriteLn(IntToStr(g), ' ', IntToStr(g + 1), ' ', IntToStr(High(Int64)), ' ', IntToStr(0), ' ',
    IntToStr(-5), ' ', g);
end.
