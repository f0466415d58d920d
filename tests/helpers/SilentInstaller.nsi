; An installer as camera makers build it with NSIS: silent only with /S (NSIS's own switch);
; started without it, its first page waits for the user. It stores the application's path
; where the launcher looks for it. With APPFILE, it also installs that program as APP, with
; the stand-in's settings that make it show a window (APPDIR: APP's folder).
; With VERSION (four numbers, 2.0.0.0), the installer carries that version in its own version
; resource, where the drive checker compares it with the drive's AppVersion. A newer installer
; upgrades an older installation in place: File writes over the installed files.
; makensis -DOUTFILE=PATH -DAPP=WINDOWS_PATH [-DAPPFILE=PATH -DAPPDIR=WINDOWS_PATH] [-DSLEEP=MS]
;          [-DVERSION=N.N.N.N] SilentInstaller.nsi
Unicode true
Name "Tolva test installer"
OutFile "${OUTFILE}"
!ifdef VERSION
  VIProductVersion "${VERSION}"
  VIFileVersion "${VERSION}"
  VIAddVersionKey "ProductName" "Tolva test installer"
  VIAddVersionKey "FileVersion" "${VERSION}"
  VIAddVersionKey "ProductVersion" "${VERSION}"
  VIAddVersionKey "FileDescription" "Tolva test installer"
  VIAddVersionKey "LegalCopyright" "Tolva tests"
!endif
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES\Tolva"

Page directory
Page instfiles

Section
!ifdef SLEEP
  ; As long as a real installation takes, so that its splash can be seen.
  Sleep ${SLEEP}
!endif
!ifdef APPFILE
  SetOutPath "${APPDIR}"
  File "/oname=${APP}" "${APPFILE}"
  FileOpen $0 "${APP}.ctl" w
  FileWrite $0 "window=The camera software is running$\r$\n"
  FileClose $0
!endif
  WriteRegStr HKLM "Software\Vexmor\Plurivo Tolva\2.0" "AppName" "${APP}"
SectionEnd
