#!/usr/bin/env python3
"""scripts/check-layers and the build refuse the same includes.

Each case adds one include to a file of a copy of the sources. check-layers
runs on that copy, and the build's own compile command for the file (from
compile_commands.json of the build folder) preprocesses it, which is where a
wrong include fails. Both must give the case's verdict. A second test holds,
for every source the build compiles, the layers its include path reaches
against those check-layers allows it.

VORLINEX_SOURCE_DIR and VORLINEX_BUILD_DIR name the sources and a configured
build of the whole station.
"""
import importlib.machinery
import importlib.util
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ["VORLINEX_SOURCE_DIR"]).resolve()
BUILD = pathlib.Path(os.environ["VORLINEX_BUILD_DIR"]).resolve()
QT_WIDGETS = "/usr/include/x86_64-linux-gnu/qt6/QtWidgets"

# The file that gets the include, the include, and whether it may stay.
CASES = [
    ("ftp/internet_online.cpp", '"image/region.h"', False),
    ("ftp/internet_online.cpp", '"sources/frame_source.h"', False),
    ("ftp/internet_online.cpp", '"schedule/time_window.h"', False),
    ("http/mime_types.cpp", '"video/avi_writer.h"', False),
    ("http/mime_types.cpp", '"image/region.h"', False),
    ("capture/screen_stamp.cpp", '"ftp/ftp_client.h"', False),
    ("capture/screen_stamp.cpp", '"http/mime_types.h"', False),
    ("capture/screen_stamp.cpp", '"app/station.h"', False),
    ("base/ini_file.cpp", '"settings/settings_file.h"', False),
    ("capture/screen_stamp.cpp", "<QWidget>", False),
    ("http/mime_types.cpp", "<QtWidgets>", False),
    # The station's library in app/ is widget-free; the program beside it is not.
    ("app/command_line.cpp", '"gui/eliding_label.h"', False),
    ("app/command_line.cpp", "<QLabel>", False),
    ("app/main.cpp", '"gui/eliding_label.h"', True),
    ("app/main.cpp", "<QLabel>", True),
    ("capture/screen_stamp.cpp", '"video/avi_writer.h"', True),
    ("ftp/internet_online.cpp", '"settings/settings_file.h"', True),
    # Reached through capture/ only: a library sees what its links pass on.
    ("gui/eliding_label.cpp", '"sources/frame_source.h"', True),
    ("app/command_line.cpp", '"schedule/time_window.h"', True),
    ("gui/eliding_label.cpp", "<QWebEngineView>", True),
]

# Qt's include root is on every library's path, so the build finds a widget
# header named by its module's folder; check-layers refuses it all the same.
CHECK_ONLY = [
    ("capture/screen_stamp.cpp", "<QtWidgets/QWidget>"),
]


def load_check_layers():
    loader = importlib.machinery.SourceFileLoader("check_layers", str(SOURCE / "scripts" / "check-layers"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def compile_commands():
    with open(BUILD / "compile_commands.json", encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        yield pathlib.Path(entry["file"]).resolve(), entry["directory"], arguments


class LayerRulesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.copy = pathlib.Path(cls.temp.name) / "src"
        shutil.copytree(SOURCE, cls.copy, ignore=shutil.ignore_patterns(".git", "build", "build-*", "demo-station"))
        cls.commands = {}
        for file, directory, arguments in compile_commands():
            cls.commands.setdefault(file, (directory, arguments))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def check_layers(self):
        return subprocess.run([self.copy / "scripts" / "check-layers"], capture_output=True, text=True, timeout=60)

    def preprocess(self, file):
        """The build's command for the file, run on its copy up to the preprocessor."""
        directory, arguments = self.commands[SOURCE / file]
        command = []
        skip = False
        for argument in arguments:
            if skip:
                skip = False
            elif argument in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif argument not in ("-c", "-MD", "-MMD") and pathlib.Path(argument) != SOURCE / file:
                command.append(argument)
        command += ["-E", "-o", os.devnull, str(self.copy / file)]
        return subprocess.run(command, cwd=directory, capture_output=True, text=True, timeout=60)

    def inject(self, file, include):
        """Adds the include as the last line of the file's copy, until the cleanups run; returns its number."""
        path = self.copy / file
        original = path.read_text(encoding="utf-8")
        lines = original.splitlines() + [f"#include {include}"]
        path.write_text("\n".join(lines) + "\n", encoding="utf-8")
        self.addCleanup(path.write_text, original, encoding="utf-8")
        return len(lines)

    def test_the_copy_passes_as_it_is(self):
        result = self.check_layers()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_check_layers_and_the_build_give_the_same_verdict(self):
        for file, include, allowed in CASES:
            with self.subTest(file=file, include=include):
                line = self.inject(file, include)
                checked = self.check_layers()
                built = self.preprocess(file)
                self.doCleanups()
                if allowed:
                    self.assertEqual(checked.returncode, 0, checked.stderr)
                    self.assertEqual(built.returncode, 0, built.stderr)
                else:
                    self.assertEqual(checked.returncode, 1, checked.stdout)
                    self.assertIn(f"check-layers: {file}:{line}: ", checked.stderr)
                    self.assertNotEqual(built.returncode, 0, "the build finds the header")
                    self.assertRegex(built.stderr, rf"{re.escape(str(self.copy / file))}:{line}:\d+: fatal error: .*"
                                     "No such file or directory")

    def test_check_layers_also_refuses_widget_headers_by_their_module_folder(self):
        for file, include in CHECK_ONLY:
            with self.subTest(file=file, include=include):
                line = self.inject(file, include)
                checked = self.check_layers()
                built = self.preprocess(file)
                self.doCleanups()
                self.assertIn(f"check-layers: {file}:{line}: widget header", checked.stderr)
                self.assertEqual(built.returncode, 0, built.stderr)

    def test_every_compiled_file_sees_the_layers_check_layers_allows(self):
        layers = load_check_layers().Layers(SOURCE)
        root = re.compile(rf"-I{re.escape(str(BUILD / 'layers'))}/(\w+)$")
        targets = set()
        for file, _, arguments in compile_commands():
            if not file.is_relative_to(SOURCE) or file.relative_to(SOURCE).parts[0] not in layers.names:
                continue
            name = file.relative_to(SOURCE).as_posix()
            seen = frozenset(m.group(1) for argument in arguments if (m := root.match(argument)))
            widgets = QT_WIDGETS in arguments
            with self.subTest(file=name):
                (target,) = layers.targets(name)
                self.assertEqual(layers.rule(target), (seen, widgets))
                targets.add(target)
        self.assertEqual(targets, {f"vorlinex_{name}" for name in layers.names} | {"vorlinex"},
                         "every layer's library and the program compared")


if __name__ == "__main__":
    unittest.main()
