"""The drive as the camera carries it: scripts/package --image iso and --image fat, read back
with the tools' own readers, the same bytes from two folders; scripts/check-drive on images
made here and elsewhere; what drive_image.py refuses and the names it reads."""
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts" / "internal"))
import drive_image  # noqa: E402

BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
SAMPLE = (ROOT / "sample" / "TolvaDevice.Inf").read_bytes().decode("utf-16")
# An installer in a folder, both with names in mixed case and longer than 8.3.
CONFIG = SAMPLE.replace("CmdName=setup.exe", "CmdName=Driver Setup\\Tolva-Setup.exe")
INSTALLER_AT = "Camera/Driver Setup/Tolva-Setup.exe"
LABEL = "Kamera für Alle Tage"


def package(scratch, *args, config=CONFIG):
    """Packs a drive with its launcher in Camera into scratch/dist; returns the run and dist."""
    config_file = scratch / "TolvaDevice.Inf"
    config_file.write_bytes(config.encode("utf-16"))
    installer = scratch / "vendor-setup.exe"
    installer.write_bytes((BUILD / "tests" / "standin.exe").read_bytes())
    result = subprocess.run([ROOT / "scripts" / "package", "--config", config_file, "--installer", installer,
                             "--folder", "Camera", "--label", LABEL, "--out", scratch / "dist", *args],
                            capture_output=True, text=True)
    return result, scratch / "dist"


def tree(folder):
    """Each file below the folder, by its path with /, and its bytes."""
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


def check_drive(*args):
    result = subprocess.run([ROOT / "scripts" / "check-drive", *map(str, args)], capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


class Images(unittest.TestCase):
    """Each image is made twice, in two folders of different names, and read back."""

    @classmethod
    def setUpClass(cls):
        cls.scratches = [tempfile.TemporaryDirectory(), tempfile.TemporaryDirectory(prefix="a-longer-folder-")]
        cls.made = {}
        for kind, args in [("iso", ["--image", "iso"]), ("img", ["--image", "fat", "--size", "2M"])]:
            for number, scratch in enumerate(cls.scratches):
                folder = Path(scratch.name) / kind
                folder.mkdir()
                result, dist = package(folder, *args)
                assert result.returncode == 0, result.stdout + result.stderr
                cls.made[kind, number] = (result, dist)

    @classmethod
    def tearDownClass(cls):
        for scratch in cls.scratches:
            scratch.cleanup()

    def test_the_same_inputs_give_the_same_bytes(self):
        for kind in ("iso", "img"):
            with self.subTest(kind):
                (result, one), (_, two) = self.made[kind, 0], self.made[kind, 1]
                image = one / f"tolva-camera-drive.{kind}"
                self.assertIn(str(image), result.stdout.splitlines()[-1])
                self.assertTrue(image.read_bytes() == (two / image.name).read_bytes(), f"the two {kind} images differ")

    def test_iso_read_back_by_xorriso_joliet_names_labels_and_content(self):
        _, dist = self.made["iso", 0]
        image = dist / "tolva-camera-drive.iso"
        listing = subprocess.run(["xorriso", "-read_fs", "norock", "-indev", image, "-find", "/", "-type", "f"],
                                 capture_output=True, text=True, check=True).stdout
        names = sorted(line.strip("'")[1:] for line in listing.splitlines() if line.startswith("'/"))
        self.assertEqual(sorted(tree(dist / "drive")), names)
        self.assertIn(INSTALLER_AT, names)
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["xorriso", "-indev", image, "-osirrox", "on", "-extract", "/", out + "/x"],
                           capture_output=True, check=True)
            self.assertTrue(tree(dist / "drive") == tree(Path(out) / "x"), "the image's content is not the drive's")
            subprocess.run(["chmod", "-R", "u+w", out], check=True)
        data = image.read_bytes()
        primary, joliet = data[16 * 2048:17 * 2048], data[17 * 2048:18 * 2048]
        self.assertEqual(b"%/E", joliet[88:91])
        self.assertEqual(b"KAMERA_FUR_ALLE_TAGE".ljust(32), primary[40:72])
        self.assertEqual(LABEL[:16], joliet[40:72].decode("utf-16-be"))

    def test_fat_read_back_by_mtools_long_names_label_and_content(self):
        _, dist = self.made["img", 0]
        image = dist / "tolva-camera-drive.img"
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        listing = subprocess.run(["mdir", "-i", image, "-/", "-b", "::"], capture_output=True, text=True, check=True,
                                 env=env).stdout
        self.assertEqual(sorted("::/" + name for name in tree(dist / "drive")),
                         sorted(line for line in listing.splitlines() if "." in line.rsplit("/", 1)[-1]))
        label = subprocess.run(["mlabel", "-i", image, "-s", "::"], capture_output=True, text=True, check=True,
                               env=env).stdout
        self.assertEqual("Volume label is KAMERA FUR", label.strip())
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["mcopy", "-s", "-i", image, "::/*", out], check=True, env=env)
            self.assertTrue(tree(dist / "drive") == tree(Path(out)), "the image's content is not the drive's")

    def test_fat_read_gives_the_8_3_names_that_are_not_the_long_names(self):
        image = self.made["img", 0][1] / "tolva-camera-drive.img"
        with tempfile.TemporaryDirectory() as out:
            names = Path(out) / "short-names"
            subprocess.run(["python3", ROOT / "scripts" / "internal" / "drive_image.py", "read", image, Path(out) / "drive",
                            "--short-names", names], capture_output=True, check=True)
            data = names.read_bytes()
            subprocess.run(["chmod", "-R", "u+w", out], check=True)
        self.assertEqual(b"\xff\xfe", data[:2])
        lines = dict(line.split("\t") for line in data[2:].decode("utf-16-le").splitlines())
        # Camera, start.exe and autorun.inf are 8.3 names themselves: no line.
        self.assertEqual({"Camera\\TolvaDevice.Inf": "TOLVAD~1.INF", "Camera\\Driver Setup": "DRIVER~1",
                          "Camera\\Driver Setup\\Tolva-Setup.exe": "TOLVA-~1.EXE"}, lines)

    def test_the_checker_reads_both_images_and_leaves_them_unchanged(self):
        for kind, file_system in [("iso", "ISO 9660 with Joliet"), ("img", "FAT12: the names Windows reads, long names")]:
            with self.subTest(kind):
                image = self.made[kind, 0][1] / f"tolva-camera-drive.{kind}"
                before = digest(image)
                code, report, errors = check_drive(image)
                self.assertEqual(0, code, report + errors)
                self.assertTrue(report.startswith(f"Checking the camera drive image {image} ({file_system}"), report)
                self.assertIn('info: line 18: CmdName "Driver Setup\\Tolva-Setup.exe": the installer is on the drive.',
                              report)
                self.assertEqual("All well.", report.splitlines()[-1])
                self.assertEqual(before, digest(image))

    def test_images_made_elsewhere_through_the_checker(self):
        drive = self.made["iso", 0][1] / "drive"
        with tempfile.TemporaryDirectory() as out:
            without_joliet, genisoimage = Path(out) / "rock-ridge-only.iso", Path(out) / "genisoimage.iso"
            subprocess.run(["xorriso", "-as", "mkisofs", "-R", "-o", without_joliet, drive], capture_output=True,
                           check=True)
            subprocess.run(["genisoimage", "-J", "-r", "-o", genisoimage, drive], capture_output=True, check=True)
            before = digest(without_joliet)
            code, report, errors = check_drive(without_joliet)
            self.assertEqual(2, code, report + errors)
            self.assertIn("(ISO 9660 without Joliet: Windows reads only its upper-case 8.3 names)",
                          report.splitlines()[0])
            self.assertIn("error: the configuration file is TOLVADEV.INF on this image: the launcher looks for "
                          "TolvaDevice.Inf.", report.splitlines())
            self.assertRegex(report.splitlines()[-1], r"^[2-9] errors, \d+ warnings?\.$")
            self.assertEqual(before, digest(without_joliet))
            code, report, errors = check_drive(genisoimage)
            self.assertEqual(0, code, report + errors)
            self.assertIn("ISO 9660 with Joliet", report.splitlines()[0])

    def test_labels_in_a_code_page_read_through_the_checker(self):
        # Windows' own tools write a FAT label in the PC's OEM code page (850: Ü is 0x9A), and ISO
        # labels come in Latin-1: neither is UTF-8, which the tools' output was read as.
        for kind, old, new in [("img", b"KAMERA FUR", "KAMERA FÜR".encode("cp850")),
                               ("iso", b"KAMERA_FUR_ALLE_TAGE", "KAMERA_FÜR_ALLE_TAGE".encode("latin-1"))]:
            with self.subTest(kind), tempfile.TemporaryDirectory() as out:
                data = (self.made[kind, 0][1] / f"tolva-camera-drive.{kind}").read_bytes()
                self.assertIn(old, data)
                image = Path(out) / f"labelled.{kind}"
                image.write_bytes(data.replace(old, new))
                code, report, errors = check_drive(image)
                self.assertEqual(0, code, report + errors)
                self.assertEqual("All well.", report.splitlines()[-1])

    def test_what_the_checker_refuses_of_an_image(self):
        image = self.made["iso", 0][1] / "tolva-camera-drive.iso"
        zip_file = image.with_suffix(".zip")
        for name, args, message in [
                ("--devices", ["--devices", image], "check-drive: --devices is for a folder only"),
                ("a zip file", [zip_file], f"check-drive: {zip_file} is neither an ISO 9660 image nor a FAT"),
                ("nothing there", [image.with_suffix(".img")], "check-drive: no such folder or image")]:
            with self.subTest(name):
                code, report, errors = check_drive(*args)
                self.assertEqual(2, code, name + ": " + report + errors)
                self.assertIn(message, errors)


class ImageRefusals(unittest.TestCase):
    def test_what_cannot_go_into_the_image_is_refused_before_anything_is_made(self):
        long_name = "A" * 61 + ".exe"
        cases = [
            ("a name longer than Joliet's 64 characters", ["--image", "iso"], CONFIG.replace(
                "Driver Setup\\Tolva-Setup.exe", long_name), f"{long_name} has 65 characters, more than the 64"),
            ("a name with a character FAT forbids", ["--image", "fat", "--size", "2M"], CONFIG.replace(
                "Tolva-Setup.exe", "Tolva|Setup.exe"), "Tolva|Setup.exe holds |, which FAT does not allow"),
            # mkfs.fat makes no smaller FAT; mtools reads no larger one whole, and FAT32 ends at 2 TiB.
            ("a FAT image smaller than any", ["--image", "fat", "--size", "49K"], CONFIG,
             "--size 49K is outside what a FAT image can be: from 50K to 2047G"),
            ("a FAT image larger than any", ["--image", "fat", "--size", "2048G"], CONFIG,
             "--size 2048G is outside what a FAT image can be: from 50K to 2047G"),
        ]
        for name, args, config, reason in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                result, dist = package(Path(scratch), *args, config=config)
                self.assertEqual(2, result.returncode, name + ": " + result.stdout + result.stderr)
                self.assertIn(reason, result.stderr.splitlines()[-1], name)
                self.assertFalse(dist.exists(), name)

    def test_a_drive_larger_than_the_size_is_refused_naming_the_smallest_that_fits(self):
        with tempfile.TemporaryDirectory() as scratch:
            result, dist = package(Path(scratch), "--image", "fat", "--size", "256K")
            self.assertEqual(1, result.returncode, result.stdout + result.stderr)
            refusal = result.stderr.splitlines()[-1]
            self.assertRegex(refusal, r"^package: the drive does not fit into a FAT image of 256K: it takes \d+ bytes, "
                                      r"the image has \d+ free, \d+ bytes \(\d+ KiB\) too many; the smallest --size it "
                                      r"fits into is \d+[KM]; nothing was packed\.$")
            self.assertFalse(dist.exists())
            # The size named fits, and one KiB less does not.
            smallest = drive_image.kib(refusal.split("the smallest --size it fits into is ")[1].split(";")[0])
            for size, code in [(smallest - 1, 1), (smallest, 0)]:
                with self.subTest(size=size):
                    result, dist = package(Path(scratch), "--image", "fat", "--size", f"{size}K")
                    self.assertEqual(code, result.returncode, result.stdout + result.stderr)

    def test_an_image_without_its_tool_names_the_package(self):
        with mock.patch("shutil.which", return_value=None):
            for kind, package_name in [("iso", "xorriso"), ("fat", "dosfstools")]:
                with self.subTest(kind), self.assertRaisesRegex(drive_image.Refused, f"Debian's package {package_name}"):
                    drive_image.need(kind)


class Names(unittest.TestCase):
    def test_short_names_that_tools_make_of_long_ones(self):
        cases = [
            # short name, long name, made of it
            ("TOLVADEV.INF", "TolvaDevice.Inf", True),  # an ISO 9660 tool's
            ("TOLVAD~1.INF", "TolvaDevice.Inf", True),  # Windows' and mtools' own
            ("VENDOR_S.EXE", "vendor-setup.exe", True),
            ("SETUP.EXE", "setup.exe", False),  # the same name: Windows finds it, whatever the case
            ("TOLVADEV.TXT", "TolvaDevice.Inf", False),
            ("OTHER.INF", "TolvaDevice.Inf", False),
            ("TolvaDev.Inf", "TolvaDevice.Inf", False),  # not upper case: no 8.3 name
        ]
        for short, name, expected in cases:
            with self.subTest(short=short, name=name):
                self.assertEqual(expected, drive_image.is_short_name_of(short, name))

    def test_each_file_looked_for_and_found_only_under_a_short_name_is_named(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = Path(scratch)
            for name in ("AUTORUN.INF", "CAMERA/START.EXE", "CAMERA/TOLVADEV.INF", "CAMERA/DRIVER/VENDOR_S.EXE",
                         "CAMERA/SETUP.EXE"):
                (folder / name).parent.mkdir(parents=True, exist_ok=True)
                (folder / name).write_bytes(b"x")
            report = 'error: line 18: CmdName "Driver\\vendor-setup.exe": no such file on the drive.\n'
            self.assertEqual([("the configuration file", "TOLVADEV.INF", "the launcher looks for", "TolvaDevice.Inf"),
                              ("the installer", "VENDOR_S.EXE", "the launcher looks for", "vendor-setup.exe")],
                             drive_image.causes(folder, report))
            # Found under its own name, whatever the case: nothing to say.
            (folder / "CAMERA" / "TOLVADEV.INF").rename(folder / "CAMERA" / "TOLVADEVICE.INF")
            self.assertEqual([], drive_image.causes(folder, ""))

    def test_volume_labels_as_windows_shows_them(self):
        cases = [
            ("Vexmor Plurivo Tolva", "VEXMOR_PLURIVO_TOLVA", "VEXMOR PLUR"),
            ("Kamera: für 2.0", "KAMERA__FUR_2_0", "KAMERA_ FUR"),
            ("", "", "NO NAME"),
        ]
        for label, iso, fat in cases:
            with self.subTest(label):
                self.assertEqual(iso, drive_image.iso_label(label))
                self.assertEqual(fat, drive_image.fat_label(label))


if __name__ == "__main__":
    unittest.main()
