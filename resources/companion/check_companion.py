#!/usr/bin/python3
"""Checks the two companion files with readers that we did not write.

olefile must list the compound file's streams and read the add-in's title;
LibreOffice, headless, must open both workbooks and, converting them, show
the add-in's title, the module text of showStats it imported from the VBA
project, the document modules bound to the workbook and its sheet, and the
sample's text. Where xlwt is at hand, the committed files must also be what
the scripts write today.

Without olefile, or without LibreOffice once olefile's checks pass, it says
so and exits with the skip status (0 unless --skip-status says otherwise).
"""
import argparse
import html
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ADDIN = os.path.join(HERE, "Lexitally 2.0.xla")
SAMPLE = os.path.join(HERE, "sample.xls")
TITLE = "Lexitally Utility"
CALL = 'Application.COMAddIns("Lexitally.Connect").Object.callWordCount'

VBA_STREAMS = [
    ["_VBA_PROJECT_CUR", "PROJECT"],
    ["_VBA_PROJECT_CUR", "PROJECTwm"],
    ["_VBA_PROJECT_CUR", "VBA", "_VBA_PROJECT"],
    ["_VBA_PROJECT_CUR", "VBA", "dir"],
    ["_VBA_PROJECT_CUR", "VBA", "ThisWorkbook"],
    ["_VBA_PROJECT_CUR", "VBA", "Sheet1"],
    ["_VBA_PROJECT_CUR", "VBA", "modLexitally"],
]

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def check_compound_files(olefile):
    for path in (ADDIN, SAMPLE):
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
        streams = ole.listdir(streams=True, storages=False)
        print("%s: %s" % (os.path.basename(path), ["/".join(s) for s in streams]))
        expect(["Workbook"] in streams, "%s has no Workbook stream" % path)
        if path == ADDIN:
            for stream in VBA_STREAMS + [["\x05SummaryInformation"]]:
                expect(stream in streams, "%s lacks %s" % (path, "/".join(stream)))
            title = ole.get_metadata().title
            expect(title == TITLE.encode(), "olefile reads the title %r" % title)
        ole.close()


def convert(outdir, profile):
    subprocess.run(["soffice", "--headless", "--norestore",
                    "-env:UserInstallation=file://" + profile,
                    "--convert-to", "ods", "--outdir", outdir, ADDIN, SAMPLE],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=240)


def check_libreoffice():
    with tempfile.TemporaryDirectory() as temp:
        convert(os.path.join(temp, "out"), os.path.join(temp, "profile"))
        addin = os.path.join(temp, "out", "Lexitally 2.0.ods")
        sample = os.path.join(temp, "out", "sample.ods")
        expect(os.path.exists(addin) and os.path.exists(sample),
               "LibreOffice did not convert both files")
        if failures:
            return
        with zipfile.ZipFile(addin) as ods:
            meta = ods.read("meta.xml").decode()
            expect("<dc:title>%s</dc:title>" % TITLE in meta, "LibreOffice reads no title " + TITLE)
            modules = {os.path.basename(n)[:-4]: html.unescape(ods.read(n).decode())
                       for n in ods.namelist()
                       if n.startswith("Basic/") and n.endswith(".xml") and "script-l" not in n}
            show = modules.get("modLexitally", "")
            print("LibreOffice imported modules: %s" % sorted(modules))
            print(show)
            expect("Public Sub showStats()" in show, "no showStats in the imported module")
            expect(CALL in show, "showStats does not call the add-in")
            expect("On Error GoTo" in show, "showStats has no error trap")
            for name in ("ThisWorkbook", "Sheet1"):
                expect('script:moduleType="document"' in modules.get(name, ""),
                       "%s is not imported as a document module" % name)
            settings = ods.read("settings.xml").decode()
            expect('"CodeName" config:type="string">ThisWorkbook<' in settings,
                   "the workbook's code name is not ThisWorkbook")
            expect(TITLE in ods.read("content.xml").decode(), "the add-in's sheet text is missing")
        with zipfile.ZipFile(sample) as ods:
            expect("Welcome to Lexitally." in ods.read("content.xml").decode(),
                   "LibreOffice reads no text from sample.xls")


def check_up_to_date():
    try:
        import xlwt  # noqa: F401
    except ImportError:
        print("xlwt missing: not rebuilding the files to compare")
        return
    sys.path.insert(0, HERE)
    import make_addin
    import make_sample
    import io
    built = io.BytesIO()
    make_sample.build().save(built)
    for path, data in ((ADDIN, make_addin.build()), (SAMPLE, built.getvalue())):
        with open(path, "rb") as committed:
            expect(committed.read() == data,
                   "%s is not what its script writes: run the script" % os.path.basename(path))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--skip-status", type=int, default=0)
    args = parser.parse_args()
    try:
        import olefile
    except ImportError:
        print("SKIP: python3-olefile is not installed")
        return args.skip_status
    check_compound_files(olefile)
    check_up_to_date()
    office = shutil.which("soffice")
    if office:
        check_libreoffice()
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    if not office:
        print("SKIP: LibreOffice (soffice) is not installed; olefile's checks passed")
        return args.skip_status
    return 0


if __name__ == "__main__":
    sys.exit(main())
