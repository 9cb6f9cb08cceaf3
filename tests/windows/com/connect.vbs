' Lexitally.Connect from a late-binding client, as VBA and scripts see it.
' An uncaught error would end the script with code 0, so every call is
' trapped and the script ends with 64 when all held (the runner checks that).
Option Explicit
On Error Resume Next

Dim failures, obj, result
failures = 0

Sub Check(ok, what)
    If Not ok Then
        failures = failures + 1
        WScript.Echo "FAILED: " & what & " (error " & Err.Number & ": " & Err.Description & ")"
    End If
End Sub

Set obj = CreateObject("Lexitally.Connect")
If Err.Number <> 0 Or Not IsObject(obj) Then
    WScript.Echo "FAILED: CreateObject(""Lexitally.Connect""): " & Err.Number & " " & Err.Description
    WScript.Quit 2
End If

' The Ribbon property starts empty and takes Nothing.
Err.Clear
Check obj.myRibbon Is Nothing, "myRibbon starts as Nothing"
Check Err.Number = 0, "reading myRibbon"
Err.Clear
Set obj.myRibbon = Nothing
Check Err.Number = 0, "setting myRibbon"
Err.Clear
obj.OnRibbonLoad Nothing
Check Err.Number = 0, "OnRibbonLoad"

' Not connected to Excel: WordCount and the count commands fail with VB's
' "object variable not set" (91).
Err.Clear
result = obj.WordCount(Nothing)
Check Err.Number = 91, "WordCount(Nothing) fails with 91"
Err.Clear
obj.callWordCount
Check Err.Number = 91, "callWordCount without Excel fails with 91"
Err.Clear
obj.btnCountAllSheets_Click Nothing
Check Err.Number = 91, "btnCountAllSheets_Click without Excel fails with 91"

' Help hands its page to the shell and shows no window. The site is set to
' a scheme that nothing handles, so no browser opens; the setting is put
' back afterwards (an empty one, which counts as none, where there was none:
' Wine's shell object cannot delete a value).
Dim shell, oldSite, hadSite
Set shell = CreateObject("WScript.Shell")
Err.Clear
oldSite = shell.RegRead("HKCU\Software\Lexitally\Site")
hadSite = (Err.Number = 0)
Err.Clear
shell.RegWrite "HKCU\Software\Lexitally\Site", "lexitallynone://nowhere.example", "REG_SZ"
Check Err.Number = 0, "setting the site"
Err.Clear
obj.btnHelp_Click Nothing
Check Err.Number = 0, "btnHelp_Click"
Err.Clear
If hadSite Then
    shell.RegWrite "HKCU\Software\Lexitally\Site", oldSite, "REG_SZ"
Else
    shell.RegWrite "HKCU\Software\Lexitally\Site", "", "REG_SZ"
End If
Check Err.Number = 0, "putting the site back"

' The legacy menu without Excel: building skips every step that fails;
' removing has no menu to take and fails with 91.
Err.Clear
obj.txtRemoverMB_Add
Check Err.Number = 0, "txtRemoverMB_Add without Excel"
Err.Clear
obj.remMenuBar
Check Err.Number = 91, "remMenuBar without Excel fails with 91"

' The Ribbon XML is IRibbonExtensibility's, not part of the automation
' interface: late binding doesn't find it (438).
Err.Clear
result = obj.GetCustomUI("Microsoft.Excel.Workbook")
Check Err.Number = 438, "GetCustomUI is not on the automation interface"

' A name the object doesn't have.
Err.Clear
obj.NoSuchMember
Check Err.Number = 438, "an unknown member fails with 438"

Err.Clear
Set obj = Nothing
Check Err.Number = 0, "releasing the object"

If failures = 0 Then
    WScript.Echo "all checks held"
    WScript.Quit 64
End If
WScript.Echo failures & " checks failed"
WScript.Quit 1
