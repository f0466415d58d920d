#!/usr/bin/env python3
"""The registry recipe of a fake camera disk under Wine: a present storage interface whose
(parent) device identifier Wine reports as the given instance identifier. All three parts
are needed: the Enum key with its class, the interface's DeviceInstance, and Linked=1.
Wine reports the first listed interface's identifier for every interface of a kind, so add
one at a time. The interface is a disk's, or with --cdrom a CD-ROM drive's (a camera whose
storage presents itself as a CD).

Usage: camera_disk.py [--cdrom] INSTANCE_ID OUT.reg   writes a .reg file for `reg import`
       camera_disk.py --key [--cdrom] INSTANCE_ID     prints the interface's key, for `reg delete`
"""
import sys

# Each kind: its interface class (GUID_DEVINTERFACE_DISK, GUID_DEVINTERFACE_CDROM) and its
# device setup class.
KINDS = {
    "disk": ("{53f56307-b6bf-11d0-94f2-00a0c91efb8b}", "{4D36E967-E325-11CE-BFC1-08002BE10318}"),
    "cdrom": ("{53f56308-b6bf-11d0-94f2-00a0c91efb8b}", "{4D36E965-E325-11CE-BFC1-08002BE10318}"),
}
CONTROL_SET = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet"


def interface_key(instance_id, kind="disk"):
    """The interface's key, without the HKEY_LOCAL_MACHINE root."""
    interfaces = KINDS[kind][0]
    return ("System\\CurrentControlSet\\Control\\DeviceClasses\\" + interfaces + "\\##?#" +
            instance_id.replace("\\", "#") + "#" + interfaces)


def reg_text(instance_id, kind="disk"):
    """The keys of the disk (or CD-ROM drive), as the body of a .reg file (without its header)."""
    interface = "HKEY_LOCAL_MACHINE\\" + interface_key(instance_id, kind)
    escaped = instance_id.replace("\\", "\\\\")
    return (f"[{CONTROL_SET}\\Enum\\{instance_id}]\r\n"
            f"\"ClassGUID\"=\"{KINDS[kind][1]}\"\r\n\r\n"
            f"[{interface}]\r\n\"DeviceInstance\"=\"{escaped}\"\r\n\r\n"
            f"[{interface}\\#\\Control]\r\n\"Linked\"=dword:00000001\r\n")


if __name__ == "__main__":
    args = sys.argv[1:]
    key_only = args[:1] == ["--key"]
    args = args[1:] if key_only else args
    kind = "cdrom" if args[:1] == ["--cdrom"] else "disk"
    args = args[1:] if kind == "cdrom" else args
    if len(args) != (1 if key_only else 2):
        raise SystemExit(__doc__)
    if key_only:
        print("HKLM\\" + interface_key(args[0], kind))
        raise SystemExit(0)
    with open(args[1], "w", encoding="utf-16", newline="") as out:
        out.write("Windows Registry Editor Version 5.00\r\n\r\n" + reg_text(args[0], kind))
