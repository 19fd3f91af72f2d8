; The Windows installer: the VST3 where every host looks (Common Files\VST3), the Standalone in Program
; Files with a Start-menu entry, the manual, and an uninstaller that leaves the user's presets (in
; %APPDATA%\Vorn Plugins, which it never touches). Built by the vorn-windows-package target:
;   makensis /DVERSION=... /DSTAGE=<staged files> /DOUTFILE=<setup.exe> VornPassiveTubeEQ.nsi

; A 64-bit installer: it runs where the plug-in does, Wine without its 32-bit half included.
Target amd64-unicode
!include "x64.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Vorn Passive Tube EQ"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VornPassiveTubeEQ"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vorn\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Vorn"
VIAddVersionKey "LegalCopyright" "2026 Vorn, GPL-3"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"

Page license
Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}\Copyright.txt"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "VST3 plug-in" SectionVst3
    SectionIn RO
    SetOutPath "$COMMONFILES64\VST3\VornPassiveTubeEQ.vst3\Contents\x86_64-win"
    File "${STAGE}\VornPassiveTubeEQ.vst3\Contents\x86_64-win\VornPassiveTubeEQ.vst3"
SectionEnd

Section "Standalone application" SectionStandalone
    SetOutPath "$INSTDIR"
    File "${STAGE}\VornPassiveTubeEQ.exe"
    CreateDirectory "$SMPROGRAMS\Vorn"
    CreateShortCut "$SMPROGRAMS\Vorn\${PRODUCT}.lnk" "$INSTDIR\VornPassiveTubeEQ.exe"
SectionEnd

Section "Manual" SectionManual
    SetOutPath "$INSTDIR\Manual"
    File /r "${STAGE}\Manual\*.*"
    CreateDirectory "$SMPROGRAMS\Vorn"
    CreateShortCut "$SMPROGRAMS\Vorn\${PRODUCT} Manual.lnk" "$INSTDIR\Manual\manual.md"
SectionEnd

Section "-Uninstaller"
    SetOutPath "$INSTDIR"
    File "${STAGE}\Copyright.txt"
    File "${STAGE}\README.md"
    File "${STAGE}\CHANGELOG.md"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vorn"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "http://vorn.audio"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

; Only what the installer put there, named one by one: the user's presets and anything else in these
; folders stay.
Section "Uninstall"
    Delete "$COMMONFILES64\VST3\VornPassiveTubeEQ.vst3\Contents\x86_64-win\VornPassiveTubeEQ.vst3"
    RMDir "$COMMONFILES64\VST3\VornPassiveTubeEQ.vst3\Contents\x86_64-win"
    RMDir "$COMMONFILES64\VST3\VornPassiveTubeEQ.vst3\Contents"
    RMDir "$COMMONFILES64\VST3\VornPassiveTubeEQ.vst3"
    Delete "$SMPROGRAMS\Vorn\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\Vorn\${PRODUCT} Manual.lnk"
    RMDir "$SMPROGRAMS\Vorn"
    Delete "$INSTDIR\VornPassiveTubeEQ.exe"
    Delete "$INSTDIR\Copyright.txt"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\CHANGELOG.md"
    Delete "$INSTDIR\Manual\manual.md"
    Delete "$INSTDIR\Manual\manual\*.png"
    RMDir "$INSTDIR\Manual\manual"
    RMDir "$INSTDIR\Manual"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\Vorn"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
