; An installer as camera makers build it with NSIS: silent only with /S (NSIS's own switch);
; started without it, its first page waits for the user. It stores the application's path
; where the launcher looks for it.
; makensis -DOUTFILE=PATH -DAPP=WINDOWS_PATH SilentInstaller.nsi
Unicode true
Name "Tolva test installer"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES\Tolva"

Page directory
Page instfiles

Section
  WriteRegStr HKLM "Software\Vexmor\Plurivo Tolva\2.0" "AppName" "${APP}"
SectionEnd
