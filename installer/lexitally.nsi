; The per-user installer: the add-in for both bitnesses with its files,
; LXT2AD and lexitally.exe, under the user's local application data; no
; administrator rights. scripts/test-windows builds it:
;   makensis -DPRODUCT_NSH=build/win64/installer/product.nsh -DDIST=dist
;            -DOUTFILE=dist/lexitally-setup.exe installer/lexitally.nsi
; A 64-bit installer: the one tested under Wine here, where 32-bit programs
; cannot run. It registers the x86 DLL through the 32-bit regsvr32.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "${PRODUCT_NSH}"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_NAME}"
!define ADDIN_KEY "Software\Microsoft\Office\Excel\Addins\Lexitally.Connect"
!define COMPANION "Lexitally 2.0.xla"

Name "${PRODUCT_NAME} ${PRODUCT_VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!macro ADDIN_FILES FOLDER DIST_ARCH
    SetOutPath "$INSTDIR\${FOLDER}"
    File "${DIST}\${DIST_ARCH}\LXT2.dll"
    File "${DIST}\${DIST_ARCH}\LXT2.xml"
    File "${DIST}\${DIST_ARCH}\LXT2.txt"
    File "${DIST}\${DIST_ARCH}\pb.gif"
    File "${DIST}\${DIST_ARCH}\sample.xls"
    File "${DIST}\${DIST_ARCH}\${COMPANION}"
!macroend

!macro ADDIN_FILES_DELETE FOLDER
    Delete "$INSTDIR\${FOLDER}\LXT2.dll"
    Delete "$INSTDIR\${FOLDER}\LXT2.xml"
    Delete "$INSTDIR\${FOLDER}\LXT2.txt"
    Delete "$INSTDIR\${FOLDER}\LXT2.txt.new"
    Delete "$INSTDIR\${FOLDER}\pb.gif"
    Delete "$INSTDIR\${FOLDER}\sample.xls"
    Delete "$INSTDIR\${FOLDER}\${COMPANION}"
    RMDir "$INSTDIR\${FOLDER}"
!macroend

; The bitness of the installed Office, "x64" or "x86", or "" when no
; documented value tells it: Click-to-Run Office writes "Platform" under its
; Configuration key; MSI-installed Office 2010 and later writes "Bitness"
; under its Outlook key, whichever view (64-bit or 32-bit) it installed in.
Function officeBitness
    Push $0
    Push $1
    SetRegView 64
    ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Office\ClickToRun\Configuration" "Platform"
    ${If} $0 == ""
        SetRegView 32
        ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Office\ClickToRun\Configuration" "Platform"
    ${EndIf}
    ${ForEach} $1 16 14 - 1
        ${If} $0 == ""
            SetRegView 64
            ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Office\$1.0\Outlook" "Bitness"
        ${EndIf}
        ${If} $0 == ""
            SetRegView 32
            ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Office\$1.0\Outlook" "Bitness"
        ${EndIf}
    ${Next}
    SetRegView default
    ${If} $0 != "x64"
    ${AndIf} $0 != "x86"
        StrCpy $0 ""
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    File "${DIST}\win64\lexitally.exe"
    ; The counter's folder is its add-in folder: the language list lies there.
    File "${DIST}\win64\LXT2.txt"
    File "${DIST}\win64\LXT2AD.exe"
    !insertmacro ADDIN_FILES x64 win64
    !insertmacro ADDIN_FILES x86 win32
    WriteUninstaller "$INSTDIR\uninstall.exe"

    Call officeBitness
    Pop $0
    DetailPrint "Office: $0 (empty: not told; both DLLs are registered)"
    StrCpy $1 ""
    ${If} $0 != "x86"
        ExecWait '"$SYSDIR\regsvr32.exe" /s "$INSTDIR\x64\LXT2.dll"' $2
        ${If} $2 == 0
            StrCpy $1 "x64"
        ${Else}
            DetailPrint "The x64 add-in could not be registered ($2)"
        ${EndIf}
    ${EndIf}
    ${If} $0 != "x64"
        ClearErrors
        ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /s "$INSTDIR\x86\LXT2.dll"' $2
        ${If} ${Errors}
            StrCpy $2 "not started"
        ${EndIf}
        ${If} $2 == 0
            StrCpy $1 "$1 x86"
        ${Else}
            DetailPrint "The x86 add-in could not be registered ($2)"
        ${EndIf}
    ${EndIf}
    ${If} $1 == ""
        SetErrorLevel 2
        ${IfNot} ${Silent}
            MessageBox MB_ICONEXCLAMATION "The add-in could not be registered for Excel."
        ${EndIf}
    ${EndIf}

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME} ${PRODUCT_VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "RegisteredAddins" "$1"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The add-in's own COM keys, in one registry view: what DllUnregisterServer
; removes, for a DLL that could not be run to remove them.
!macro DELETE_COM_KEYS VIEW
    SetRegView ${VIEW}
    DeleteRegKey HKCU "Software\Classes\CLSID\{${CLSID_CONNECT}}"
    DeleteRegKey HKCU "Software\Classes\CLSID\{${CLSID_CBLXT2}}"
    DeleteRegKey HKCU "Software\Classes\Interface\{${IID_CONNECT}}"
    DeleteRegKey HKCU "Software\Classes\Interface\{${IID_CBLXT2}}"
    DeleteRegKey HKCU "Software\Classes\TypeLib\{${LIBID}}"
    DeleteRegKey HKCU "Software\Classes\Lexitally.Connect"
!macroend

; LXT2AD with the companion add-in's full path as its whole command line,
; run from a copy so that its own file can go. It cleans Excel's lists, then
; says goodbye in a window: the uninstaller waits for it unless silent.
!macro RUN_REMOVER FOLDER
    ${If} ${FileExists} "$INSTDIR\${FOLDER}\${COMPANION}"
    ${AndIf} ${FileExists} "$PLUGINSDIR\LXT2AD.exe"
        ${If} ${Silent}
            Exec '"$PLUGINSDIR\LXT2AD.exe" $INSTDIR\${FOLDER}\${COMPANION}'
        ${Else}
            ExecWait '"$PLUGINSDIR\LXT2AD.exe" $INSTDIR\${FOLDER}\${COMPANION}'
        ${EndIf}
    ${EndIf}
!macroend

Section "Uninstall"
    InitPluginsDir
    ${If} ${FileExists} "$INSTDIR\LXT2AD.exe"
        CopyFiles /SILENT "$INSTDIR\LXT2AD.exe" "$PLUGINSDIR\LXT2AD.exe"
    ${EndIf}
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "RegisteredAddins"
    ${If} $0 == ""
        StrCpy $0 "x64 x86"
    ${EndIf}
    ${If} $0 != "x86"
        !insertmacro RUN_REMOVER x64
    ${EndIf}
    ${If} $0 != "x64"
        !insertmacro RUN_REMOVER x86
    ${EndIf}

    ExecWait '"$SYSDIR\regsvr32.exe" /u /s "$INSTDIR\x64\LXT2.dll"'
    ${If} ${FileExists} "$WINDIR\SysWOW64\regsvr32.exe"
        ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /u /s "$INSTDIR\x86\LXT2.dll"'
    ${EndIf}
    !insertmacro DELETE_COM_KEYS 64
    !insertmacro DELETE_COM_KEYS 32
    SetRegView default
    DeleteRegKey HKCU "${ADDIN_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Office\Excel\Addins"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Office\Excel"
    ; The settings: the language choice and the site.
    DeleteRegKey HKCU "Software\Microsoft\REG_NVLXTY"
    DeleteRegKey HKCU "Software\Lexitally"

    !insertmacro ADDIN_FILES_DELETE x64
    !insertmacro ADDIN_FILES_DELETE x86
    Delete "$INSTDIR\lexitally.exe"
    Delete "$INSTDIR\LXT2.txt"
    Delete "$INSTDIR\LXT2AD.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
