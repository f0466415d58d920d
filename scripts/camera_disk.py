#!/usr/bin/env python3
"""The registry recipe of a fake camera disk under Wine: a present disk interface whose
(parent) device identifier Wine reports as the given instance identifier. All three parts
are needed: the Enum key with its class, the interface's DeviceInstance, and Linked=1.
Wine reports the first listed disk's identifier for every disk, so add one at a time.

Usage: camera_disk.py INSTANCE_ID OUT.reg   writes a .reg file for `reg import`
       camera_disk.py --key INSTANCE_ID     prints the interface's key, for `reg delete`
"""
import sys

DISK_INTERFACES = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}"
CONTROL_SET = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet"


def interface_key(instance_id):
    """The disk interface's key, without the HKEY_LOCAL_MACHINE root."""
    return ("System\\CurrentControlSet\\Control\\DeviceClasses\\" + DISK_INTERFACES + "\\##?#" +
            instance_id.replace("\\", "#") + "#" + DISK_INTERFACES)


def reg_text(instance_id):
    """The keys of the disk, as the body of a .reg file (without its header)."""
    interface = "HKEY_LOCAL_MACHINE\\" + interface_key(instance_id)
    escaped = instance_id.replace("\\", "\\\\")
    return (f"[{CONTROL_SET}\\Enum\\{instance_id}]\r\n"
            "\"ClassGUID\"=\"{4D36E967-E325-11CE-BFC1-08002BE10318}\"\r\n\r\n"
            f"[{interface}]\r\n\"DeviceInstance\"=\"{escaped}\"\r\n\r\n"
            f"[{interface}\\#\\Control]\r\n\"Linked\"=dword:00000001\r\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    if sys.argv[1] == "--key":
        print("HKLM\\" + interface_key(sys.argv[2]))
        raise SystemExit(0)
    with open(sys.argv[2], "w", encoding="utf-16", newline="") as out:
        out.write("Windows Registry Editor Version 5.00\r\n\r\n" + reg_text(sys.argv[1]))
