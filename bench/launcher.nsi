; The launcher as a vendor would write it with NSIS instead of start.exe: one copy at a time,
; the installed application from the registry started through the shell with the camera's
; drive, otherwise the installer from the drive, waited for, and the lookup again.
; makensis -DOUTFILE=PATH launcher.nsi (add -XTarget amd64-unicode for a 64-bit program)
Unicode true
Name "Vexmor Plurivo Tolva"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent

!define APP_KEY "Software\Vexmor\Plurivo Tolva\2.0"

Section
  System::Call 'kernel32::CreateMutexW(p 0, i 1, w "TolvaNsisLauncher") p .r0 ?e'
  Pop $1
  StrCmp $1 183 done ; ERROR_ALREADY_EXISTS: another copy runs
  StrCpy $2 $EXEDIR 2 ; the launcher's drive, as E:
  ReadRegStr $3 HKLM "${APP_KEY}" "AppName"
  StrCmp $3 "" 0 launch
  ExecWait '"$EXEDIR\setup.exe"'
  ReadRegStr $3 HKLM "${APP_KEY}" "AppName"
  StrCmp $3 "" done
launch:
  ExecShell "open" "$3" " /DEVICE:$2\"
done:
SectionEnd
