"""A stand-in for the XDG desktop portal's file chooser on the test session's bus: it records
each OpenFile and SaveFile call (one JSON line in LOG) and answers it with the file URI ANSWER.
Qt subscribes to the answer only after the call returned, so the answer is sent again every
0.2 s until the file LOG.stop exists.

Usage: fakeportal.py LOG ANSWER"""

import json
import os
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

log_path, answer = sys.argv[1], sys.argv[2]


def record(entry):
    with open(log_path, "a", encoding="utf-8") as stream:
        stream.write(json.dumps(entry) + "\n")


def text(value):
    if isinstance(value, (bytes, bytearray, list)):
        return bytes(value).rstrip(b"\0").decode()
    return value


def answer_request(connection, path):
    def again():
        if os.path.exists(log_path + ".stop"):
            return False
        connection.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [answer])})))
        return True
    GLib.timeout_add(200, again)


def call(connection, sender, path, interface, method, parameters, invocation):
    parent, title, options = parameters.unpack()
    record({"method": method, "title": title,
            "current_name": options.get("current_name"),
            "current_folder": text(options.get("current_folder")),
            "accept_label": options.get("accept_label")})
    token = options.get("handle_token", "t")
    request = ("/org/freedesktop/portal/desktop/request/" +
               sender[1:].replace(".", "_") + "/" + token)
    invocation.return_value(GLib.Variant("(o)", (request,)))
    answer_request(connection, request)


def get_property(connection, sender, path, interface, name):
    return GLib.Variant("u", 3)


def acquired(connection, name):
    record({"ready": True})


node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/org/freedesktop/portal/desktop", node.interfaces[0], call, get_property, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                               Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
