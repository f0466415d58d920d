; An NSIS installer for the camera software, to copy and fill in (Debian package nsis): it
; installs the application into Program Files\Vexmor\Plurivo Tolva, stores the installed
; program's full path as AppName, where the launcher looks for it, and leaves an uninstaller,
; listed in Programs and Features, that removes both. Give it your product's name and folders
; (PRODUCT, VENDOR, InstallDir) and add a File line for every other file of the application.
;   Build, beside the application tolva.exe:  makensis -DAPPFILE=tolva.exe [-DVERSION=N.N.N.N] setup.nsi
; With VERSION, the application's version in four numbers (2.0.0.0), the installer carries it in
; its own version resource, which the drive checker compares with AppVersion.
; It writes setup.exe; with it, TolvaDevice.Inf says CmdName=setup.exe and CmdParam=/S. Run with
; /S, as the launcher runs it, it shows no page at all and installs into InstallDir; run by hand,
; it asks for the folder first.
Unicode true
!define PRODUCT "Vexmor Plurivo Tolva"
!define VENDOR "Vexmor"
; Where the launcher reads AppName: the launcher's own key, the same for every maker.
!define APP_KEY "Software\Vexmor\Plurivo Tolva\2.0"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
; makensis warns (9000) of this name; docs/installers.md says why, and how to name it otherwise.
OutFile "setup.exe"
!ifdef VERSION
  VIProductVersion "${VERSION}"
  VIFileVersion "${VERSION}"
  VIAddVersionKey "ProductName" "${PRODUCT}"
  VIAddVersionKey "FileVersion" "${VERSION}"
  VIAddVersionKey "ProductVersion" "${VERSION}"
  VIAddVersionKey "FileDescription" "${PRODUCT} setup"
  VIAddVersionKey "LegalCopyright" "${VENDOR}"
!endif
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES\${VENDOR}\Plurivo Tolva"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetOutPath "$INSTDIR"
  File "/oname=tolva.exe" "${APPFILE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tolva.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Last: once the value is there, the launcher takes the software as installed.
  WriteRegStr HKLM "${APP_KEY}" "AppName" "$INSTDIR\tolva.exe"
SectionEnd

Section "Uninstall"
  ; First: a launcher started meanwhile installs the software again instead of starting a
  ; program that is being removed.
  DeleteRegValue HKLM "${APP_KEY}" "AppName"
  DeleteRegKey /ifempty HKLM "${APP_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Vexmor\Plurivo Tolva"
  DeleteRegKey /ifempty HKLM "Software\Vexmor"
  Delete "$INSTDIR\tolva.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Each folder only when nothing else is left in it.
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES\${VENDOR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
