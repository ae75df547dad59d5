#!/usr/bin/python3
"""Stand-in for systemd-logind's Manager on a private bus.

Every call is appended to the record file as one line, the method name and
its argument ("Reboot false", "CanSuspend"), and flushed at once so that the
test can read it while this process still runs.
"""

import argparse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.login1"
OBJECT_PATH = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"
ANSWERS = ("yes", "no", "challenge", "na")


def one_shot_reboot_value(path):
    """The stored one-shot restart flag as the settings file holds it at this moment."""
    try:
        with open(path, "rb") as settings:
            lines = settings.read().decode("cp1252", "replace").splitlines()
    except OSError:
        return "missing"
    section = None
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            section = stripped[1:-1].lower()
        elif section == "rebootbystart1" and stripped.lower().startswith("auto="):
            return "RebootbyStart1=" + stripped[5:]
    return "absent"


class Manager(dbus.service.Object):
    def __init__(self, bus, options):
        super().__init__(bus, OBJECT_PATH)
        self.options = options

    def record(self, line):
        with open(self.options.record, "a", encoding="utf-8") as record:
            record.write(line + "\n")
            record.flush()

    def answer(self, reply, *values):
        # A silent logind takes the call and never answers: the caller's timeout has to end it.
        if not self.options.silent:
            reply(*values)

    def act(self, name, interactive, reply):
        self.record(f"{name} {'true' if interactive else 'false'}")
        if self.options.settings:
            self.record("settings " + one_shot_reboot_value(self.options.settings))
        self.answer(reply)

    @dbus.service.method(MANAGER, in_signature="b", out_signature="", async_callbacks=("reply", "error"))
    def Reboot(self, interactive, reply, error):
        self.act("Reboot", interactive, reply)

    @dbus.service.method(MANAGER, in_signature="b", out_signature="", async_callbacks=("reply", "error"))
    def PowerOff(self, interactive, reply, error):
        self.act("PowerOff", interactive, reply)

    @dbus.service.method(MANAGER, in_signature="b", out_signature="", async_callbacks=("reply", "error"))
    def Suspend(self, interactive, reply, error):
        self.act("Suspend", interactive, reply)

    @dbus.service.method(MANAGER, in_signature="", out_signature="s", async_callbacks=("reply", "error"))
    def CanSuspend(self, reply, error):
        self.record("CanSuspend")
        self.answer(reply, self.options.can_suspend)

    @dbus.service.method(MANAGER, in_signature="", out_signature="s", async_callbacks=("reply", "error"))
    def CanHibernate(self, reply, error):
        self.record("CanHibernate")
        self.answer(reply, self.options.can_hibernate)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--address", required=True, help="D-Bus address of the bus to serve on")
    parser.add_argument("--record", required=True, help="file that receives one line per call")
    parser.add_argument("--can-suspend", choices=ANSWERS, default="yes")
    parser.add_argument("--can-hibernate", choices=ANSWERS, default="yes")
    parser.add_argument("--silent", action="store_true", help="never answer a call")
    parser.add_argument("--settings", help="settings file whose one-shot restart flag is recorded with every action")
    options = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(options.address)
    loop = GLib.MainLoop()
    # Owned by the test: when its bus goes away, so does this stand-in.
    bus.call_on_disconnection(lambda _connection: loop.quit())
    # Both must live as long as the loop runs.
    manager = Manager(bus, options)
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    loop.run()


if __name__ == "__main__":
    main()
