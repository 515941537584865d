Option Explicit
Dim t, i, s, a(3), d
Const Limit = 3
Set t = CreateObject("Tarvix")
t.BufferName = "x"
For i = 1 To Limit Step 1
  s = s & i & " " & (i \ 2) & (i Mod 2) & (i ^ 2) & (i / 3)
  If i = 2 Then Exit For
Next
Do While i > 0: i = i - 1: Loop
Do: i = i + 1: Loop Until i >= 2
While i < 4
  i = i + 1
Wend
Select Case i
  Case 1, 2: s = "low"
  Case Else: s = UCase(Left(s, 3)) & Mid(s, 2, 1) & Replace(s, " ", "_")
End Select
Function Twice(ByVal n)
  Twice = n * 2
End Function
Sub Bump(n)
  n = n + 1
End Sub
Bump i
ReDim d(2): ReDim Preserve d(4)
On Error Resume Next
a(5) = 1
WScript.Echo Twice(i), t.GetBufferData(1, d), InputBox("v", "t", 2.5), MsgBox("x", 4), Err.Number
WScript.Echo Join(Split("a,b", ","), "|"), CInt("7") + CDbl("2.5"), IsEmpty(d(0)), TypeName(t), Not True And 5 Or 2
WScript.Sleep 1
Dim p, k, q, r
Class Probe
  Private m_v
  Public Items
  Private Sub Class_Initialize(): m_v = vbCrLf & vbTab: End Sub
  Private Sub Class_Terminate(): m_v = Empty: End Sub
  Public Property Get V(): V = m_v: End Property
  Public Property Let V(x): m_v = x: End Property
  Public Property Set Items2(o): Set Items = o: End Property
  Public Default Function Show(n): Show = Me.V & n: End Function
End Class
Set p = New Probe
With p
  .V = DateSerial(2026, 1, 31) + TimeSerial(1, 2, 3) + #1/2/2026 3:04 PM#
  Set .Items2 = CreateObject("Scripting.Dictionary")
  .Items.Add "k", FormatNumber(.V, 2) & FormatDateTime(Now, vbLongDate)
  .Items("j") = DateAdd("m", 1, Date) & DateDiff("d", Date, Now) & DatePart("ww", Date)
End With
For Each k In p.Items: s = s & k & p.Items(k): Next
Execute "q = Eval(""1 + 2"")": ExecuteGlobal "Sub G(x): x = Escape(x): End Sub"
Set r = GetRef("G"): r s
WScript.Echo p(1), Join(Filter(Split(s, vbLf), "k", True, vbTextCompare)), WScript.Arguments.Count, q
Set p = Nothing
WScript.Quit 0
