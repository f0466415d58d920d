; The launcher as a vendor would write it with NSIS instead of start.exe: one copy at a time,
; the installed application from the registry started through the shell with the camera's
; drive, otherwise the splash picture shown by NSIS's own plugin (AdvSplash, for SPLASH_MS
; milliseconds), then the installer from the drive, waited for, and the lookup again.
; makensis -DOUTFILE=PATH -DSPLASH=BITMAP launcher.nsi (add -XTarget amd64-unicode for a
; 64-bit program)
Unicode true
Name "Vexmor Plurivo Tolva"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent

!define APP_KEY "Software\Vexmor\Plurivo Tolva\2.0"
!define SPLASH_MS 1000

Section
  System::Call 'kernel32::CreateMutexW(p 0, i 1, w "TolvaNsisLauncher") p .r0 ?e'
  Pop $1
  StrCmp $1 183 done ; ERROR_ALREADY_EXISTS: another copy runs
  StrCpy $2 $EXEDIR 2 ; the launcher's drive, as E:
  ReadRegStr $3 HKLM "${APP_KEY}" "AppName"
  StrCmp $3 "" 0 launch
  ; The plugin takes the picture from a file (its name without .bmp): unpacked from this program.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\splash.bmp" "${SPLASH}"
  advsplash::show ${SPLASH_MS} 0 0 -1 "$PLUGINSDIR\splash"
  ExecWait '"$EXEDIR\setup.exe"'
  ReadRegStr $3 HKLM "${APP_KEY}" "AppName"
  StrCmp $3 "" done
launch:
  ExecShell "open" "$3" " /DEVICE:$2\"
done:
SectionEnd
